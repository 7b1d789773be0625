#pragma once

// COPY's binary format: a header, then each row as its count of columns and
// every column as its length and its bytes (numbers in network order), then
// a trailer. The server takes the bytes as they are, with nothing to unescape
// or to read as digits.

#include <QByteArray>
#include <cstdint>
#include <string_view>

namespace kv::server::copybinary {

void appendHeader(QByteArray& out);
void appendRowStart(QByteArray& out, int columns);
// A bigint column.
void appendInteger(QByteArray& out, std::int64_t value);
// A text column, `text` in UTF-8.
void appendText(QByteArray& out, std::string_view text);
void appendTrailer(QByteArray& out);

} // namespace kv::server::copybinary
