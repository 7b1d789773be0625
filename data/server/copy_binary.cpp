/*
 * Appends PostgreSQL COPY binary data to a buffer. Call `appendHeader` once, then for each row
 * `appendRowStart` with its column count followed by one append per column, then `appendTrailer`
 * once at the end.
 */
#include "data/server/copy_binary.h"

#include <QtEndian>

namespace kv::server::copybinary {
namespace {

template <typename T> void appendBigEndian(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToBigEndian(value, bytes);
    out.append(bytes, static_cast<qsizetype>(sizeof bytes));
}

} // namespace

void appendHeader(QByteArray& out)
{
    // The signature, then no flags and no header extension.
    static constexpr char kSignature[] = "PGCOPY\n\377\r\n";
    out.append(kSignature, sizeof kSignature); // with its closing zero byte
    appendBigEndian<std::int32_t>(out, 0);
    appendBigEndian<std::int32_t>(out, 0);
}

void appendRowStart(QByteArray& out, int columns)
{
    appendBigEndian(out, static_cast<std::int16_t>(columns));
}

void appendInteger(QByteArray& out, std::int64_t value)
{
    // A bigint column is its length, 8, then the value as eight big-endian bytes.
    appendBigEndian<std::int32_t>(out, 8);
    appendBigEndian(out, value);
}

void appendText(QByteArray& out, std::string_view text)
{
    // The length counts bytes, not characters, so a UTF-8 "é" counts as 2.
    appendBigEndian(out, static_cast<std::int32_t>(text.size()));
    out.append(text.data(), static_cast<qsizetype>(text.size()));
}

void appendTrailer(QByteArray& out)
{
    // A column count of -1 marks the end of the data.
    appendBigEndian<std::int16_t>(out, -1);
}

} // namespace kv::server::copybinary
