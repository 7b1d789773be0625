#include "data/server/copy_text.h"

namespace kv::server {

void appendCopyEscaped(QByteArray& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '\\':
            out.append("\\\\");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        default:
            out.append(c);
        }
    }
}

} // namespace kv::server
