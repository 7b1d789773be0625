#include "reporting/numbered_insert.h"

#include "reporting/error_service.h"

namespace kv {

Status insertAskingToRenumber(FileManager& file, Record& record)
{
    // The question goes to whoever tells the user about this file; a file
    // heard by anything else has nobody to ask, and nothing is retried.
    auto* errors = dynamic_cast<ErrorService*>(&file.outcomes());
    for (;;) {
        const Status s = file.insert(record);
        if (!file.numberingFailed() || errors == nullptr) {
            return s;
        }
        const auto label = file.def().keys[file.autoNumberKey()].label;
        const Answer again = errors->showMessage(Msg::AutoIncrementFailed,
            {file.name(), QString::fromLatin1(label.data(), label.size()), file.lastErrorText()});
        if (again != Answer::Yes) {
            return s;
        }
    }
}

} // namespace kv
