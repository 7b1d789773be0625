/*
 * Implements the Date helpers and the byte codecs of field_codec.h: little-endian integers, a
 * four-byte date, packed decimals counted in hundredths, and the text forms of dates and
 * hundredths. Each write routine lays out exactly what its read counterpart expects, and Record
 * calls them on a field's place in its buffer.
 */
#include "data/record/field_codec.h"

#include <QStringList>
#include <cstring>

namespace kv {

// Invalid dates still get a number from their fields, (year*16+month)*32+day, so with month below
// 16 and day below 32 they order by year, month and day among themselves; day 30 of month 2 takes
// this path.
std::int64_t Date::dayNumber() const
{
    if (isNull()) {
        return 0;
    }
    const QDate d(year, month, day);
    if (d.isValid()) {
        return d.toJulianDay();
    }
    // Not a calendar day; keep an order consistent with the fields.
    return (static_cast<std::int64_t>(year) * 16 + month) * 32 + day;
}

Date Date::fromQDate(const QDate& d)
{
    if (!d.isValid()) {
        return {};
    }
    return {d.day(), d.month(), d.year()};
}

QString Date::toIso() const
{
    if (isNull()) {
        return {};
    }
    return QStringLiteral("%1-%2-%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

// Empty text gives a null Date rather than nothing, which keeps "no date" apart from a bad date.
// Any text that is not exactly ten characters is refused, and the year stays within a positive
// 16-bit value.
std::optional<Date> Date::fromIso(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return Date {};
    }
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid() || d.year() < 1 || d.year() > 32767 || t.size() != 10) {
        return std::nullopt;
    }
    return Date::fromQDate(d);
}

// Parts are day, month and year, so "7/3/" followed by a four-digit year gives day 7 and month 3.
// Signs, spaces inside a part and a short year are refused, and QDate rejects day 31 of month 2.
std::optional<Date> Date::fromDayMonthYear(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() != 3 || parts[0].size() > 2 || parts[1].size() > 2 || parts[2].size() != 4) {
        return std::nullopt;
    }
    int numbers[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (parts[i].isEmpty()) {
            return std::nullopt;
        }
        for (const QChar c : parts[i]) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return std::nullopt;
            }
        }
        numbers[i] = parts[i].toInt();
    }
    const QDate d(numbers[2], numbers[1], numbers[0]);
    if (!d.isValid() || d.year() < 1) {
        return std::nullopt;
    }
    return Date::fromQDate(d);
}

namespace codec {

// Assembled byte by byte, so the result does not depend on host byte order or alignment.
std::int32_t readI32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const std::uint32_t v = std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16
        | std::uint32_t(u[3]) << 24;
    return static_cast<std::int32_t>(v);
}

void writeI32(char* p, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    }
}

std::int16_t readI16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::int16_t>(std::uint16_t(u[0] | (u[1] << 8)));
}

void writeI16(char* p, std::int16_t v)
{
    const auto u = static_cast<std::uint16_t>(v);
    p[0] = static_cast<char>(u & 0xFF);
    p[1] = static_cast<char>(u >> 8);
}

Date readDate(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return {u[0], u[1], static_cast<std::uint16_t>(u[2] | (u[3] << 8))};
}

void writeDate(char* p, const Date& d)
{
    p[0] = static_cast<char>(d.day);
    p[1] = static_cast<char>(d.month);
    writeI16(p + 2, static_cast<std::int16_t>(static_cast<std::uint16_t>(d.year)));
}

// One nibble holds the sign, leaving 2*size-1 digits: size 4 gives 10^7-1 = 9999999 hundredths,
// that is 99999.99.
std::int64_t packedLimit(int size)
{
    std::int64_t limit = 1;
    for (int i = 0; i < 2 * size - 1; ++i) {
        limit *= 10;
    }
    return limit - 1;
}

// Nibble 0 is the sign, and only 0xD means minus; even nibbles are high halves. Example with size
// 2 and bytes 01 23: the digits are 1, 2 and 3, so 123 hundredths. A digit nibble above 9 reads as
// 9.
std::int64_t readPacked(const char* p, int size)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const bool negative = (u[0] >> 4) == 0xD;
    std::int64_t value = 0;
    for (int nibble = 1; nibble < 2 * size; ++nibble) {
        const unsigned char byte = u[nibble / 2];
        const int digit = (nibble % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
        value = value * 10 + (digit > 9 ? 9 : digit);
    }
    return negative ? -value : value;
}

// The magnitude is negated in unsigned arithmetic so that the most negative int64 does not
// overflow, and the digits go in from the last nibble back. Example: -123 in size 2 gives D1 23.
bool writePacked(char* p, int size, std::int64_t hundredths)
{
    const bool negative = hundredths < 0;
    std::uint64_t magnitude
        = negative ? std::uint64_t(0) - std::uint64_t(hundredths) : std::uint64_t(hundredths);
    if (magnitude > static_cast<std::uint64_t>(packedLimit(size))) {
        return false;
    }
    std::memset(p, 0, size);
    for (int nibble = 2 * size - 1; nibble >= 1; --nibble) {
        const auto digit = static_cast<unsigned char>(magnitude % 10);
        magnitude /= 10;
        auto& byte = reinterpret_cast<unsigned char&>(p[nibble / 2]);
        byte = static_cast<unsigned char>((nibble % 2 == 0) ? (byte | (digit << 4)) : (byte | digit));
    }
    if (negative && hundredths != 0) {
        auto& first = reinterpret_cast<unsigned char&>(p[0]);
        first = static_cast<unsigned char>(first | 0xD0);
    }
    return true;
}

// Example: -1250 gives "-12.50" and 5 gives "0.05".
QString formatHundredths(std::int64_t hundredths)
{
    const bool negative = hundredths < 0;
    const std::uint64_t m
        = negative ? std::uint64_t(0) - std::uint64_t(hundredths) : std::uint64_t(hundredths);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(m / 100)
        .arg(m % 100, 2, 10, QLatin1Char('0'));
}

// Empty text parses as zero; "12.5" gives 1250 and ".5" gives 50. Fifteen whole digits times 100
// stay inside int64, and the '9' test refuses digits of other scripts that isDigit accepts.
std::optional<std::int64_t> parseHundredths(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty()) {
        return 0;
    }
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t = t.mid(1);
    }
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? t : t.left(point);
    const QString frac = point < 0 ? QString() : t.mid(point + 1);
    if ((whole.isEmpty() && frac.isEmpty()) || frac.size() > 2 || whole.size() > 15) {
        return std::nullopt;
    }
    for (const QChar c : whole + frac) {
        if (!c.isDigit() || c.unicode() > '9') {
            return std::nullopt;
        }
    }
    std::int64_t value = whole.isEmpty() ? 0 : whole.toLongLong() * 100;
    if (!frac.isEmpty()) {
        value += frac.size() == 1 ? frac.toLongLong() * 10 : frac.toLongLong();
    }
    return negative ? -value : value;
}

// Parts need no zero padding; an empty text, a third '-' or any other character gives no date. The
// caps fit the one-byte day and month and the 16-bit year that writeDate stores.
Date readStoredDate(std::string_view text)
{
    // Lenient: "YYYY-MM-DD" as written by the program, whatever the values.
    int parts[3] = {0, 0, 0};
    int part = 0;
    for (char c : text) {
        if (c == '-' && part < 2) {
            ++part;
        } else if (c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10 + (c - '0');
            if (parts[part] > 65535) {
                return {};
            }
        } else {
            return {};
        }
    }
    if (part != 2 || parts[1] > 255 || parts[2] > 255) {
        return {};
    }
    return {parts[2], parts[1], parts[0]};
}

} // namespace codec
} // namespace kv
