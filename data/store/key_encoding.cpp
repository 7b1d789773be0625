#include "data/store/key_encoding.h"

#include "data/store/collation.h"

#include <QCryptographicHash>
#include <array>
#include <string>
#include <string_view>

namespace kv {
namespace {

// Raise when the encoding below changes.
constexpr int kEncodingRevision = 3;

void appendBigEndian(std::string& out, std::uint64_t v, int bytes)
{
    char buffer[8] = {};
    for (int i = 0; i < bytes; ++i) {
        buffer[i] = static_cast<char>((v >> (8 * (bytes - 1 - i))) & 0xFF);
    }
    out.append(buffer, static_cast<std::size_t>(bytes));
}

// A whole number in as few bytes as its size needs, memcmp-ordered: the
// first byte tells the length (longer codes for larger magnitudes), so no
// code is a prefix of another. A number m >= 0 takes 1 byte below 64, 2 below
// 64 + 2^13, 3 below that + 2^20, 4 below that + 2^27, else 5; a negative
// number is the code of -1 - m with every byte inverted, so it sorts below
// every other number and the more negative the lower.
void appendCompactInteger(std::string& out, std::int64_t value)
{
    struct Band {
        int bytes;
        unsigned char tag; // the first byte's fixed high bits
        std::uint64_t size; // how many numbers the band holds
    };
    static constexpr Band bands[] = {{1, 0x80, 1ull << 6}, {2, 0xC0, 1ull << 13}, {3, 0xE0, 1ull << 20},
        {4, 0xF0, 1ull << 27}, {5, 0xF8, 1ull << 32}};
    const bool negative = value < 0;
    std::uint64_t m = negative ? static_cast<std::uint64_t>(-1 - value) : static_cast<std::uint64_t>(value);
    for (const Band& b : bands) {
        if (m < b.size) {
            unsigned char code[5] = {};
            for (int i = 0; i < b.bytes; ++i) {
                code[i] = static_cast<unsigned char>((m >> (8 * (b.bytes - 1 - i))) & 0xFF);
            }
            code[0] |= b.tag;
            for (int i = 0; negative && i < b.bytes; ++i) {
                code[i] = static_cast<unsigned char>(~code[i]);
            }
            out.append(reinterpret_cast<const char*>(code), static_cast<std::size_t>(b.bytes));
            return;
        }
        m -= b.size;
    }
}

// 16 bytes that only the same text gives, trailing spaces aside. The
// digests made lately are kept by the text's hash: records written together
// often carry the same long texts.
void appendDigest(std::string& out, QByteArrayView text)
{
    while (!text.isEmpty() && text.back() == ' ') {
        text.chop(1);
    }
    struct Slot {
        std::string text;
        QByteArray digest;
    };
    constexpr std::size_t kSlots = 64;
    thread_local std::array<Slot, kSlots> recent;
    const std::string_view bytes(text.data(), static_cast<std::size_t>(text.size()));
    Slot& slot = recent[std::hash<std::string_view> {}(bytes) % kSlots];
    if (slot.digest.isNull() || slot.text != bytes) {
        slot.digest = QCryptographicHash::hash(text, QCryptographicHash::Blake2s_128);
        slot.text.assign(bytes);
    }
    out.append(slot.digest.constData(), static_cast<std::size_t>(slot.digest.size()));
}

void appendValue(std::string& out, const Record& record, const KeyDef& key, const KeyComponent& c)
{
    if (c.memo || c.digest) {
        appendDigest(out, c.memo ? record.rawMemo(c.field) : record.rawText(c.field));
        return;
    }
    switch (record.def().fields[c.field].type) {
    case FieldType::Long:
        if (key.autoNumber) {
            // The numbering reads the highest number back from these four bytes.
            appendBigEndian(out, static_cast<std::uint32_t>(record.integer(c.field)) ^ 0x80000000u, 4);
        } else {
            appendCompactInteger(out, record.integer(c.field));
        }
        break;
    case FieldType::Short:
        appendCompactInteger(out, static_cast<std::int16_t>(record.integer(c.field)));
        break;
    case FieldType::Date: {
        const Date d = record.date(c.field);
        appendBigEndian(out, static_cast<std::uint16_t>(d.year), 2);
        out.push_back(static_cast<char>(d.month));
        out.push_back(static_cast<char>(d.day));
        break;
    }
    case FieldType::Decimal:
        appendBigEndian(out, static_cast<std::uint64_t>(record.decimal(c.field)) ^ 0x8000000000000000ull, 8);
        break;
    case FieldType::Text:
        collation::appendSortKey(out, record.rawText(c.field),
            key.caseInsensitive ? collation::Level::Accents : collation::Level::AccentsAndCase);
        break;
    }
}

void appendComponent(std::string& out, const Record& record, const KeyDef& key, const KeyComponent& c)
{
    const std::size_t start = out.size();
    appendValue(out, record, key, c);
    if (c.descending) {
        for (std::size_t i = start; i < out.size(); ++i) {
            out[i] = static_cast<char>(~static_cast<unsigned char>(out[i]));
        }
    }
}

void appendPrefix(std::string& out, const Record& record, const KeyDef& key, int components)
{
    const int n = components < 0 ? static_cast<int>(key.components.size()) : components;
    for (int i = 0; i < n; ++i) {
        appendComponent(out, record, key, key.components[i]);
    }
}

// The values are made in one buffer per thread and copied out once.
std::string& scratch()
{
    thread_local std::string buffer;
    buffer.clear();
    return buffer;
}

// No bytes (no component) stays a null array, as it always was.
QByteArray copied(const std::string& bytes)
{
    return bytes.empty() ? QByteArray() : QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

QByteArray keyPrefix(const Record& record, const KeyDef& key, int components)
{
    std::string& out = scratch();
    appendPrefix(out, record, key, components);
    return copied(out);
}

bool appendKeyValue(std::string& out, const Record& record, const KeyDef& key)
{
    if (key.optional) {
        bool allEmpty = true;
        for (const KeyComponent& c : key.components) {
            if (c.memo ? !record.memoBytes()[static_cast<std::size_t>(c.field)].isEmpty()
                       : !record.isFieldEmpty(c.field)) {
                allEmpty = false;
                break;
            }
        }
        if (allEmpty) {
            return false;
        }
    }
    appendPrefix(out, record, key, -1);
    return true;
}

QByteArray keyValue(const Record& record, const KeyDef& key)
{
    std::string& out = scratch();
    return appendKeyValue(out, record, key) ? copied(out) : QByteArray();
}

bool sameKeyFields(const Record& a, const Record& b, const KeyDef& key)
{
    for (const KeyComponent& c : key.components) {
        if (c.memo) {
            if (a.memoBytes()[static_cast<std::size_t>(c.field)]
                != b.memoBytes()[static_cast<std::size_t>(c.field)]) {
                return false;
            }
            continue;
        }
        const FieldDef& f = a.def().fields[static_cast<std::size_t>(c.field)];
        if (QByteArrayView(a.bytes()).sliced(f.offset, f.size)
            != QByteArrayView(b.bytes()).sliced(f.offset, f.size)) {
            return false;
        }
    }
    return true;
}

QByteArray prefixUpperBound(const QByteArray& prefix)
{
    QByteArray bound = prefix;
    while (!bound.isEmpty()) {
        auto last = static_cast<unsigned char>(bound.back());
        if (last != 0xFF) {
            bound.back() = static_cast<char>(last + 1);
            return bound;
        }
        bound.chop(1);
    }
    return {};
}

QByteArray valueAfter(const QByteArray& value)
{
    return value + '\0';
}

QByteArray sortValueVersion()
{
    return QByteArray::number(kEncodingRevision) + ' ' + collation::version();
}

} // namespace kv
