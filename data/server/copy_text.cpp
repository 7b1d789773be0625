#include "data/server/copy_text.h"

namespace kv::server {

void appendCopyEscaped(QByteArray& out, std::string_view text)
{
    // Runs of ordinary bytes go in whole: every record of an import passes
    // here, memos and the history's texts among them.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' && c != '\t' && c != '\n' && c != '\r') {
            continue;
        }
        out.append(text.data() + plain, static_cast<qsizetype>(i - plain));
        plain = i + 1;
        const char escaped[2] = {'\\', c == '\\' ? '\\' : c == '\t' ? 't' : c == '\n' ? 'n' : 'r'};
        out.append(escaped, 2);
    }
    out.append(text.data() + plain, static_cast<qsizetype>(text.size() - plain));
}

} // namespace kv::server
