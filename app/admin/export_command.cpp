/*
 * Exports one data file as CSV. runExport parses the arguments, opens a read session, resolves the
 * file label and optional key label, and streams csv::exportCsv output to stdout or to a
 * QSaveFile. The QSaveFile replaces its target only on commit, so a failed export leaves any
 * existing file as it was. Usage faults return kUsage, other failures kFailed.
 */
#include "app/admin/transfer_commands.h"
#include "data/csv/csv_export.h"

#include <QSaveFile>

namespace kv::admin {
namespace {

struct ExportArgs {
    QString label;
    QString key;
    // Without a file name the CSV goes to ctx.out and no closing message is printed, so the stream
    // holds only CSV.
    QString output; // empty: the output stream
    bool spreadsheet = false;
};

// Options may come anywhere, and --key takes the next argument. "export KVALUAP --excel out.csv"
// gives label KVALUAP, output out.csv and the spreadsheet format. One or two positionals are
// accepted.
std::optional<ExportArgs> parseArgs(const Context& ctx, const QStringList& args)
{
    ExportArgs parsed;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--key")) {
            if (++i == args.size()) {
                usageError(ctx, QStringLiteral("--key needs a key label"));
                return std::nullopt;
            }
            parsed.key = args[i];
        } else if (args[i] == QLatin1String("--excel")) {
            parsed.spreadsheet = true;
        } else if (args[i].startsWith(QLatin1String("--"))) {
            usageError(ctx, QStringLiteral("unknown option '%1' for export").arg(args[i]));
            return std::nullopt;
        } else {
            positional << args[i];
        }
    }
    if (positional.isEmpty() || positional.size() > 2) {
        usageError(ctx,
            QStringLiteral("export needs a file label: export LABEL [--key KEYLABEL] [--excel] [FILE.csv]"));
        return std::nullopt;
    }
    parsed.label = positional[0];
    parsed.output = positional.value(1);
    return parsed;
}

// The key named by its label, with or without the file's prefix, capitals or not.
std::optional<int> findKey(const FileDef& def, const QString& name)
{
    // The first key whose full label or bare name matches wins, so the order of def.keys decides
    // between two keys with the same bare name.
    for (int k = 0; k < static_cast<int>(def.keys.size()); ++k) {
        const QString label = labelText(def.keys[k].label);
        if (name.compare(label, Qt::CaseInsensitive) == 0
            || name.compare(labelText(bareName(def.keys[k].label)), Qt::CaseInsensitive) == 0) {
            return k;
        }
    }
    return std::nullopt;
}

} // namespace

int runExport(const Context& ctx, const QStringList& args)
{
    const auto parsed = parseArgs(ctx, args);
    if (!parsed) {
        return kUsage;
    }
    Session session(ctx);
    session.openToRead();
    DataFile* source = findFile(session, ctx, parsed->label);
    if (!source) {
        return kUsage;
    }
    const FileDef& def = source->access.def();
    std::optional<int> key;
    if (!parsed->key.isEmpty()) {
        key = findKey(def, parsed->key);
        if (!key) {
            return usageError(
                ctx, QStringLiteral("%1 has no key '%2'").arg(labelText(def.label), parsed->key));
        }
    }

    // Checked before the QSaveFile is opened, so a data file is never the target of a write.
    if (!parsed->output.isEmpty() && !checkNotADataFile(session, ctx, parsed->output)) {
        return kFailed;
    }
    // Constructed even for stdout, but opened only when a file name was given.
    QSaveFile file(parsed->output);
    if (!parsed->output.isEmpty() && !file.open(QIODevice::WriteOnly)) {
        print(ctx.err,
            QStringLiteral("kvadmin: cannot write %1: %2\n").arg(parsed->output, file.errorString()));
        return kFailed;
    }
    // A short write returns false, which exportCsv sees as a failed sink.
    const csv::ByteSink sink = [&](const QByteArray& bytes) {
        if (parsed->output.isEmpty()) {
            const auto n = static_cast<std::size_t>(bytes.size());
            return std::fwrite(bytes.constData(), 1, n, ctx.out) == n;
        }
        return file.write(bytes) == bytes.size();
    };
    const auto format = parsed->spreadsheet ? csv::OutputFormat::spreadsheet() : csv::OutputFormat {};
    const auto result = csv::exportCsv(source->access, key, sink, format);
    // stdout is flushed only after a successful export, so a flush failure is reported apart from
    // export errors.
    if (!result.error && parsed->output.isEmpty() && std::fflush(ctx.out) != 0) {
        print(ctx.err, QStringLiteral("kvadmin: the output cannot be written\n"));
        return kFailed;
    }
    if (result.error) {
        print(ctx.err, QStringLiteral("kvadmin: %1\n").arg(*result.error));
        return kFailed;
    }
    if (!parsed->output.isEmpty()) {
        // Nothing replaces the target until here; an earlier return discards the temporary file.
        if (!file.commit()) {
            print(ctx.err,
                QStringLiteral("kvadmin: cannot write %1: %2\n").arg(parsed->output, file.errorString()));
            return kFailed;
        }
        print(ctx.out,
            QStringLiteral("Exported %1 %2 from %3 to %4.\n")
                .arg(result.exported)
                .arg(result.exported == 1 ? QStringLiteral("record") : QStringLiteral("records"))
                .arg(labelText(def.label), parsed->output));
    }
    return kSucceeded;
}

} // namespace kv::admin
