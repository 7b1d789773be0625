#include "reporting/numbered_insert.h"

namespace kv {

Status insertAskingToRenumber(FileManager& file)
{
    for (;;) {
        const Status s = file.insert();
        if (!file.numberingFailed()) {
            return s;
        }
        const auto label = file.def().keys[file.autoNumberKey()].label;
        const Answer again = file.errors().throwMessage(Msg::AutoIncrementFailed,
            {file.name(), QString::fromLatin1(label.data(), label.size()), file.lastErrorText()});
        if (again != Answer::Yes) {
            return s;
        }
    }
}

} // namespace kv
