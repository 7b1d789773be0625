/*
 * Lists, undoes and prunes the change history of the three files that keep one. runHistory picks
 * one action: --undo wins over --prune-before, and without either the entries are listed. The
 * listing gathers entries from every history file present, sorts them by time and writes them as
 * CSV to stdout or to a QSaveFile. Undo resolves a FILE:ID reference to an entry; pruning first
 * keeps a copy of the files and then removes the old entries file by file.
 */
#include "app/admin/history_command.h"

#include "data/access/history_undo.h"
#include "data/csv/csv_writer.h"

#include <QDate>
#include <QDateTime>
#include <QSaveFile>
#include <algorithm>
#include <optional>

namespace kv::admin {
namespace {

struct HistoryArgs {
    HistoryFilter filter;
    QString output; // empty: the output stream
    bool spreadsheet = false;
    // Entry reference in the form the listing's ENTRY column shows, resolved by undoEntry.
    QString undo; // FILE:ID
    QString pruneBefore; // YYYY-MM-DD
};

constexpr char kHistoryUsage[]
    = "history [--subject N] [--student LEGAJO] [--since DATE] [--until DATE] [--who DNI] "
      "[--excel] [FILE.csv] | history --undo ENTRY | history --prune-before DATE";

// Tries ISO first, then DD/MM/YYYY. The result is always ISO text, so both forms compare alike
// later.
std::optional<QString> isoDate(const QString& text)
{
    QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid()) {
        date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    }
    return date.isValid() ? std::optional(date.toString(Qt::ISODate)) : std::nullopt;
}

// A repeated option keeps its last value. --excel takes no value; every other known option takes
// exactly one.
std::optional<HistoryArgs> parseArgs(const Context& ctx, const QStringList& args)
{
    HistoryArgs parsed;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        if (option == QLatin1String("--excel")) {
            parsed.spreadsheet = true;
            continue;
        }
        if (!option.startsWith(QLatin1String("--"))) {
            positional << option;
            continue;
        }
        static const char* const kWithValue[]
            = {"--subject", "--student", "--since", "--until", "--who", "--undo", "--prune-before"};
        if (std::none_of(std::begin(kWithValue), std::end(kWithValue),
                [&](const char* name) { return option == QLatin1String(name); })) {
            usageError(ctx, QStringLiteral("unknown option '%1' for history").arg(option));
            return std::nullopt;
        }
        if (++i == args.size()) {
            usageError(ctx, QStringLiteral("%1 needs a value").arg(option));
            return std::nullopt;
        }
        const QString& value = args[i];
        if (option == QLatin1String("--subject") || option == QLatin1String("--student")) {
            bool ok = false;
            const std::int64_t number = value.toLongLong(&ok);
            if (!ok) {
                usageError(ctx, QStringLiteral("%1 takes a number: %2").arg(option, value));
                return std::nullopt;
            }
            (option == QLatin1String("--subject") ? parsed.filter.subject : parsed.filter.student) = number;
        } else if (option == QLatin1String("--who")) {
            parsed.filter.dni = value;
        } else if (option == QLatin1String("--undo")) {
            parsed.undo = value;
        } else {
            // Only --since, --until and --prune-before reach this branch, so the value must be a
            // date.
            const auto date = isoDate(value);
            if (!date) {
                usageError(
                    ctx, QStringLiteral("%1 takes a date, YYYY-MM-DD or DD/MM/YYYY: %2").arg(option, value));
                return std::nullopt;
            }
            if (option == QLatin1String("--since")) {
                parsed.filter.sinceDate = *date;
            } else if (option == QLatin1String("--until")) {
                parsed.filter.untilDate = *date;
            } else {
                parsed.pruneBefore = *date;
            }
        }
    }
    // Zero positionals means stdout; one names the CSV file.
    if (positional.size() > 1) {
        usageError(ctx, QStringLiteral("history writes to one file: %1").arg(QLatin1String(kHistoryUsage)));
        return std::nullopt;
    }
    parsed.output = positional.value(0);
    return parsed;
}

// The three files that keep a history, in the order entries are listed.
std::array<DataFile*, 3> historyFiles(Session& session)
{
    Dictionary& d = session.dictionary;
    return {&d.kvlibreta, &d.kvaprende, &d.kvseguir};
}

int failedWith(const Context& ctx, const QString& text)
{
    print(ctx.err, QStringLiteral("kvadmin: %1\n").arg(text));
    return kFailed;
}

// The name is used, or the program when the name is empty. The D.N.I. is added only when known,
// then osUser@host.
QString describedAuthor(const HistoryEntry& e)
{
    QString who = e.author.name.isEmpty() ? e.author.program : e.author.name;
    if (!e.author.dni.isEmpty()) {
        who += QStringLiteral(" (D.N.I. %1)").arg(e.author.dni);
    }
    return who + QStringLiteral(", %1@%2").arg(e.author.osUser, e.author.host);
}

// Files that are missing are skipped. Entries are sorted by comparing their utc text, and
// stable_sort keeps file order (KVLIBRETA, KVAPRENDE, KVSEGUIR) among equal times.
int listEntries(const Context& ctx, const HistoryArgs& parsed)
{
    Session session(ctx);
    session.openToRead();
    std::vector<HistoryEntry> entries;
    for (DataFile* file : historyFiles(session)) {
        if (file->access.isMissing()) {
            continue;
        }
        RecordStore* store = file->access.store();
        if (!store) {
            return kFailed; // the file-open message is out
        }
        if (store->readHistory(parsed.filter,
                [&](const HistoryEntry& e) {
                    entries.push_back(e);
                    return true;
                })
            != Status::Ok) {
            return failedWith(ctx, store->errorText());
        }
    }
    // Oldest first, whatever file they are of.
    std::stable_sort(entries.begin(), entries.end(),
        [](const HistoryEntry& a, const HistoryEntry& b) { return a.utc < b.utc; });

    QSaveFile file(parsed.output);
    if (!parsed.output.isEmpty()) {
        if (!checkNotADataFile(session, ctx, parsed.output)) {
            return kFailed;
        }
        if (!file.open(QIODevice::WriteOnly)) {
            return failedWith(
                ctx, QStringLiteral("cannot write %1: %2").arg(parsed.output, file.errorString()));
        }
    }
    const csv::ByteSink sink = [&](const QByteArray& bytes) {
        if (parsed.output.isEmpty()) {
            const auto n = static_cast<std::size_t>(bytes.size());
            return std::fwrite(bytes.constData(), 1, n, ctx.out) == n;
        }
        return file.write(bytes) == bytes.size();
    };
    const auto format = parsed.spreadsheet ? csv::OutputFormat::spreadsheet() : csv::OutputFormat {};
    csv::RowWriter writer(sink, format);
    const auto row = [&](const std::vector<QString>& cells) {
        for (const QString& cell : cells) {
            writer.addStoredText(cell.toStdString(), cells.size() == 1);
        }
        return writer.endRow();
    };
    bool ok = true;
    // The byte order mark goes out raw, ahead of the header row.
    if (format.byteOrderMark) {
        ok = sink(QByteArray("\xEF\xBB\xBF"));
    }
    ok = ok
        && row({QStringLiteral("ENTRY"), QStringLiteral("UTC"), QStringLiteral("LOCAL"),
            QStringLiteral("DNI"), QStringLiteral("NAME"), QStringLiteral("OS_USER"), QStringLiteral("HOST"),
            QStringLiteral("PROGRAM"), QStringLiteral("FILE"), QStringLiteral("POSITION"),
            QStringLiteral("NRO_REGISTRO"), QStringLiteral("LEGAJO"), QStringLiteral("COD_MATERIA"),
            QStringLiteral("CONTENIDO"), QStringLiteral("KIND"), QStringLiteral("FIELD"),
            QStringLiteral("BEFORE"), QStringLiteral("AFTER"), QStringLiteral("UNDOES")});
    // The first failed write stops the loop; the failure is reported once below.
    for (const HistoryEntry& e : entries) {
        if (!ok) {
            break;
        }
        ok = row({e.reference(), e.utc, e.local, e.author.dni, e.author.name, e.author.osUser, e.author.host,
            e.author.program, e.file, QString::number(e.position), QString::number(e.recordNumber),
            QString::number(e.student), QString::number(e.subject), e.content, kindName(e.kind), e.field,
            e.before, e.after,
            e.undoes == 0 ? QString() : e.file + QLatin1Char(':') + QString::number(e.undoes)});
    }
    ok = ok && writer.flush();
    if (ok && parsed.output.isEmpty()) {
        ok = std::fflush(ctx.out) == 0;
    }
    // commit runs only when every write succeeded, so a failed listing leaves the target file
    // unchanged.
    if (!ok || (!parsed.output.isEmpty() && !file.commit())) {
        return failedWith(ctx, QStringLiteral("the output cannot be written"));
    }
    if (!parsed.output.isEmpty()) {
        print(ctx.out,
            QStringLiteral("Wrote %1 history entries to %2.\n").arg(entries.size()).arg(parsed.output));
    }
    return kSucceeded;
}

int undoEntry(const Context& ctx, const QString& reference)
{
    // Without a colon, indexOf gives -1 and the whole text is parsed as the id. Because colon must
    // be above 0, both "42" and ":42" are refused. "kvseguir:42" looks up KVSEGUIR with id 42.
    const qsizetype colon = reference.indexOf(QLatin1Char(':'));
    bool numbered = false;
    const std::int64_t id = reference.mid(colon + 1).toLongLong(&numbered);
    Session session(ctx);
    DataFile* file
        = colon > 0 ? session.dictionary.byLabel(reference.left(colon).toUpper().toStdString()) : nullptr;
    // The file must exist in the dictionary, the id must be a number and the file must be one
    // whose history is kept.
    if (!file || !numbered || !history::keptFor(file->access.def())) {
        return usageError(ctx,
            QStringLiteral("--undo takes an entry as history lists it, such as KVSEGUIR:42: %1")
                .arg(reference));
    }
    if (!file->access.open()) {
        return kFailed; // the file-open message is out
    }
    const std::optional<HistoryEntry> entry = findHistoryEntry(file->access, id);
    if (!entry) {
        return failedWith(ctx, QStringLiteral("there is no history entry %1").arg(reference));
    }
    const UndoOutcome outcome = undoHistoryEntry(file->access, *entry);
    switch (outcome.result) {
    case UndoOutcome::Result::Done:
        print(ctx.out,
            QStringLiteral("Undid %1: %2 of record %3 is \"%4\" again.\n")
                .arg(reference, entry->field, QString::number(entry->position), entry->before));
        return kSucceeded;
    // The entry's field was changed again later. outcome.since is the later entry, and nothing is
    // written.
    case UndoOutcome::Result::ChangedSince:
        return failedWith(ctx,
            QStringLiteral("%1 was not undone: %2 changed it since, on %3 (entry %4); nothing was changed")
                .arg(reference, describedAuthor(*outcome.since), outcome.since->local,
                    outcome.since->reference()));
    case UndoOutcome::Result::Failed:
        break;
    }
    return failedWith(ctx, QStringLiteral("%1 was not undone: %2").arg(reference, outcome.errorText));
}

// The copy is made before any entry goes. If a later file fails, the files pruned before it stay
// pruned, and the copy holds what they lost.
int pruneEntries(const Context& ctx, const QString& date)
{
    Session session(ctx);
    // The entries go only once a copy of the files holds them.
    QString made;
    SafetyCopy& copy = session.dictionary.storage().safetyCopy();
    if (copy.keep(QDateTime::currentDateTime(), made) != Status::Ok) {
        return failedWith(ctx,
            QStringLiteral("no entry was removed: the copy could not be made: %1").arg(copy.errorText()));
    }
    std::int64_t removed = 0;
    for (DataFile* file : historyFiles(session)) {
        if (file->access.isMissing()) {
            continue;
        }
        RecordStore* store = file->access.store();
        std::int64_t fromFile = 0;
        if (!store) {
            return kFailed;
        }
        if (store->pruneHistory(date, fromFile) != Status::Ok) {
            return failedWith(
                ctx, QStringLiteral("%1: %2").arg(labelText(file->access.def().label), store->errorText()));
        }
        // Totals over the files that were present; missing files add nothing.
        removed += fromFile;
    }
    print(ctx.out,
        QStringLiteral("Removed %1 history entries from before %2; the copy %3 holds them.\n")
            .arg(removed)
            .arg(date, made));
    return kSucceeded;
}

} // namespace

int runHistory(const Context& ctx, const QStringList& args)
{
    const auto parsed = parseArgs(ctx, args);
    if (!parsed) {
        return kUsage;
    }
    if (!parsed->undo.isEmpty()) {
        return undoEntry(ctx, parsed->undo);
    }
    if (!parsed->pruneBefore.isEmpty()) {
        return pruneEntries(ctx, parsed->pruneBefore);
    }
    return listEntries(ctx, *parsed);
}

} // namespace kv::admin
