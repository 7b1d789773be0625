/*
 * Maps bytes to Unicode and back with one table for 0x80–0x9F, every other byte standing for the
 * code point of the same value. Each byte gives exactly one UTF-16 unit, so lengths and indexes
 * carry over unchanged between bytes and QString. The UTF-8 paths convert directly for storage,
 * copying ASCII runs whole and mapping only the other bytes, and toUpper folds letters byte by
 * byte for case-insensitive keys.
 */
#include "data/record/cp1252.h"

#include <array>

namespace kv::cp1252 {
namespace {

// 0x80..0x9F; 0 marks the bytes the code page leaves undefined.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC,
    0,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0,
    0x017D,
    0,
    0,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0,
    0x017E,
    0x0178,
};

} // namespace

// A zero entry falls back to the byte itself, which is what lets fromUnicode map it back.
char16_t toUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F) {
        const char16_t mapped = kHigh[byte - 0x80];
        return mapped != 0 ? mapped : char16_t(byte);
    }
    return char16_t(byte);
}

// Outside the two direct ranges it searches the 32 entries; a zero entry at index i matches the
// character 0x80+i, so those bytes also round-trip.
std::optional<unsigned char> fromUnicode(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
        return static_cast<unsigned char>(ch);
    }
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == ch || (kHigh[i] == 0 && ch == 0x80 + i)) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

QString decode(const char* bytes, qsizetype length)
{
    QString out(length, Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < length; ++i) {
        dst[i] = QChar(toUnicode(static_cast<unsigned char>(bytes[i])));
    }
    return out;
}

// Stops at the first character without a byte; because the output has one byte per character,
// badIndex is also the position in the text.
std::optional<QByteArray> encode(QStringView text, qsizetype* badIndex)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = fromUnicode(text[i].unicode());
        if (!byte) {
            if (badIndex) {
                *badIndex = i;
            }
            return std::nullopt;
        }
        out[i] = static_cast<char>(*byte);
    }
    return out;
}

QByteArray encodeLossy(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out[i] = static_cast<char>(fromUnicode(text[i].unicode()).value_or('?'));
    }
    return out;
}

// Lower-case letters sit 0x20 above their capitals in both direct ranges: 0x61 becomes 0x41 and
// 0xE9 becomes 0xC9, while 0xF7 is left as it is.
unsigned char toUpper(unsigned char byte)
{
    if (byte >= 'a' && byte <= 'z') {
        return static_cast<unsigned char>(byte - 0x20);
    }
    if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7) {
        return static_cast<unsigned char>(byte - 0x20);
    }
    switch (byte) {
    case 0x9A:
        return 0x8A; // š
    case 0x9C:
        return 0x8C; // œ
    case 0x9E:
        return 0x8E; // ž
    case 0xFF:
        return 0x9F; // ÿ
    default:
        return byte;
    }
}

} // namespace kv::cp1252

namespace kv::cp1252 {

// A char16_t never exceeds 0xFFFF, so a non-ASCII byte needs two or three UTF-8 bytes: 0xE9 gives
// U+00E9, written C3 A9.
void appendUtf8(std::string_view bytes, std::string& out)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Runs of ASCII are copied as they are.
        std::size_t run = i;
        while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) {
            ++run;
        }
        out.append(bytes.data() + i, run - i);
        if (run == bytes.size()) {
            return;
        }
        const char16_t u = toUnicode(static_cast<unsigned char>(bytes[run]));
        if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
        i = run + 1;
    }
}

// out is cleared first, so it receives only this text; reserving twice the length is a first
// guess, and the appends grow past it when needed.
void toUtf8(const char* bytes, qsizetype length, std::string& out, bool trimTrailingSpaces)
{
    if (trimTrailingSpaces) {
        while (length > 0 && bytes[length - 1] == ' ') {
            --length;
        }
    }
    out.clear();
    out.reserve(static_cast<size_t>(length) * 2);
    appendUtf8(std::string_view(bytes, static_cast<std::size_t>(length)), out);
}

// Relies on well-formed input: the lead byte alone picks the length, and continuation bytes are
// not checked. badOffset is written without a null test, so it must point somewhere. Example: for
// C3 A9, cp starts as 0x03 and then becomes 0x03<<6|0x29 = 0xE9. Four-byte characters exceed
// 0xFFFF and stop it with false, with out holding what came before.
bool fromWellFormedUtf8(std::string_view utf8, QByteArray& out, qsizetype* badOffset)
{
    out.resize(0);
    out.reserve(static_cast<qsizetype>(utf8.size()));
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = i;
        while (run < n && s[run] < 0x80) {
            ++run;
        }
        out.append(utf8.data() + i, static_cast<qsizetype>(run - i));
        if (run == n) {
            return true;
        }
        i = run;
        const unsigned char b = s[i];
        const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        char32_t cp = b & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < n; ++k) {
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        const auto byte = cp <= 0xFFFF ? fromUnicode(static_cast<char16_t>(cp)) : std::nullopt;
        if (!byte) {
            *badOffset = static_cast<qsizetype>(i);
            return false;
        }
        out.append(static_cast<char>(*byte));
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

QByteArray fromUtf8(const char* utf8, qsizetype length)
{
    QByteArray out;
    out.reserve(length);
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    qsizetype i = 0;
    while (i < length) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            // Most text is plain ASCII: a run of it is copied whole.
            qsizetype end = i + 1;
            while (end < length && s[end] < 0x80) {
                ++end;
            }
            out.append(utf8 + i, end - i);
            i = end;
            continue;
        }
        char32_t cp = 0;
        int extra = 0;
        if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            out.append('?');
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= length || (s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) {
            out.append('?');
            ++i;
            continue;
        }
        i += extra + 1;
        const auto byte = cp <= 0xFFFF ? fromUnicode(static_cast<char16_t>(cp)) : std::nullopt;
        out.append(static_cast<char>(byte.value_or('?')));
    }
    return out;
}

} // namespace kv::cp1252
