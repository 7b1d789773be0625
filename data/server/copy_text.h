#pragma once

// COPY's text format: a backslash starts an escape; tabs and line ends
// separate columns and rows.

#include <QByteArray>
#include <string_view>

namespace kv::server {

// `text` (UTF-8) as one column of a COPY text row.
void appendCopyEscaped(QByteArray& out, std::string_view text);

} // namespace kv::server
