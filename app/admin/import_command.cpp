/*
 * Implements the import command. parseArgs collects a file label, a CSV path, an encoding and the
 * spreadsheet flag. runImport finds the data file the label names, opens the CSV file read-only
 * and hands both to csv::importCsv with those options, then reports the count or the error.
 * Parsing failures return kUsage before any Session exists; an unreadable CSV file or a failed
 * import returns kFailed.
 */
#include "app/admin/transfer_commands.h"
#include "data/csv/csv_import.h"

#include <QFile>

namespace kv::admin {
namespace {

// Options gathered by parseArgs: the encoding is UTF-8 and spreadsheet is off unless given on the
// command line.
struct ImportArgs {
    QString label;
    QString input;
    csv::Encoding encoding = csv::Encoding::Utf8;
    bool spreadsheet = false; // written by export --excel
};

std::optional<ImportArgs> parseArgs(const Context& ctx, const QStringList& args)
{
    ImportArgs parsed;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--encoding")) {
            // The name is lowered first, so "UTF-8" and "Cp1252" are both taken. With "--encoding"
            // as the last word, the name stays empty, matches no encoding and gives the usage
            // error.
            const QString name = ++i < args.size() ? args[i].toLower() : QString();
            if (name == QLatin1String("utf-8") || name == QLatin1String("utf8")) {
                parsed.encoding = csv::Encoding::Utf8;
            } else if (name == QLatin1String("windows-1252") || name == QLatin1String("cp1252")) {
                parsed.encoding = csv::Encoding::Windows1252;
            } else {
                usageError(ctx, QStringLiteral("--encoding needs utf-8 or windows-1252"));
                return std::nullopt;
            }
        } else if (args[i] == QLatin1String("--excel")) {
            parsed.spreadsheet = true;
        } else if (args[i].startsWith(QLatin1String("--"))) {
            usageError(ctx, QStringLiteral("unknown option '%1' for import").arg(args[i]));
            return std::nullopt;
        } else {
            positional << args[i];
        }
    }
    // Options may stand anywhere; the two other words are, in order, the label and the CSV path.
    // For example, "import LABEL --excel rows.csv" gives label LABEL and input rows.csv.
    if (positional.size() != 2) {
        usageError(ctx,
            QStringLiteral("import needs a file label and a CSV file: "
                           "import LABEL [--encoding utf-8|windows-1252] [--excel] FILE.csv"));
        return std::nullopt;
    }
    parsed.label = positional[0];
    parsed.input = positional[1];
    return parsed;
}

} // namespace

int runImport(const Context& ctx, const QStringList& args)
{
    const auto parsed = parseArgs(ctx, args);
    if (!parsed) {
        return kUsage;
    }
    Session session(ctx);
    DataFile* target = findFile(session, ctx, parsed->label);
    if (!target) {
        return kUsage;
    }
    QFile csvFile(parsed->input);
    if (!csvFile.open(QIODevice::ReadOnly)) {
        print(ctx.err,
            QStringLiteral("kvadmin: cannot read %1: %2\n").arg(parsed->input, csvFile.errorString()));
        return kFailed;
    }

    // The messages name the file by its definition's label, not by the word the user typed.
    const QString label = labelText(target->access.def().label);
    csv::ImportOptions options;
    options.encoding = parsed->encoding;
    options.spreadsheet = parsed->spreadsheet;
    const auto result = csv::importCsv(target->access, csvFile, options);
    // notUtf8 only adds the hint about --encoding; the error text itself comes from importCsv.
    if (result.error) {
        const QString hint = result.notUtf8
            ? QStringLiteral(" (a file saved as Windows-1252 is read with --encoding windows-1252)")
            : QString();
        print(ctx.err,
            QStringLiteral("kvadmin: %1: %2%3\nNothing was imported into %4.\n")
                .arg(parsed->input, *result.error, hint, label));
        return kFailed;
    }
    print(ctx.out,
        QStringLiteral("Imported %1 %2 into %3.\n")
            .arg(result.imported)
            .arg(result.imported == 1 ? QStringLiteral("record") : QStringLiteral("records"))
            .arg(label));
    // This line is printed only when importCsv removed at least one leading apostrophe; "text" is
    // used for exactly one and "texts" otherwise.
    if (result.apostrophesTaken > 0) {
        print(ctx.out,
            QStringLiteral("%1 %2 began with the apostrophe that export --excel puts before a text a "
                           "spreadsheet would take for a formula; it was taken off.\n")
                .arg(result.apostrophesTaken)
                .arg(result.apostrophesTaken == 1 ? QStringLiteral("text") : QStringLiteral("texts")));
    }
    return kSucceeded;
}

} // namespace kv::admin
