#pragma once

// kvadmin print: a subject's progress or contents sheet as a PDF file.

#include "app/admin/admin_commands.h"
#include "app/admin/admin_context.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <variant>

namespace kv::sheets {
struct SheetDefinition;
}

namespace kv::admin {

// What `print` was asked for.
struct PrintRequest {
    const sheets::SheetDefinition* sheet = nullptr; // the progress or the contents sheet
    QString sheetName; // "progress" or "contents", as typed
    std::int32_t subject = 0; // KVM:NRO_REGISTRO
    QString output; // the PDF file
};

// Reads `progress|contents SUBJECT OUT.pdf`: the request, or the text saying
// what is wrong with the arguments.
std::variant<PrintRequest, QString> parsePrintArguments(const QStringList& args);

// Writes the sheet of the request; kvadmin's exit status.
int printSheet(const Context& ctx, const PrintRequest& request);

// The sheet "Resumen del curso" of a subject as a PDF file.
int printSummary(const Context& ctx, std::int32_t subject, const QString& output);

// print progress|contents|summary SUBJECT OUT.pdf
int runPrint(const Context& ctx, const QStringList& args);

// The commands that draw the sheets, for run().
inline constexpr NamedCommand kSheetCommands[] = {{"print", runPrint}};

} // namespace kv::admin
