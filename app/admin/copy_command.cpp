/*
 * Runs kvadmin copy. The --from and --to values are parsed into two storage places. The command
 * refuses the same place twice, a missing source folder, and a source that holds no records or
 * cannot be read. A server target is filled by copySchool over its own session. A folder target is
 * built in a staging folder inside it and moved in by restoreDataFiles. Either target is refused
 * when it already holds records unless --replace is given. On success the total and the per-file
 * counts are printed in the source dictionary's order.
 */
#include "app/admin/copy_command.h"

#include "app/admin/school_copy.h"
#include "app/admin/school_files.h"
#include "data/backup/data_copy.h"
#include "data/store/record_permissions.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

namespace kv::admin {
namespace {

struct CopyArgs {
    StorageChoice from;
    StorageChoice to;
    bool replace = false;
};

constexpr char kSyntax[] = "copy --from DIR|CONNINFO --to DIR|CONNINFO [--replace]";

// namesServer decides whether the text is a connection string. A server place gets "." as its
// folder, and a folder place no server.
std::optional<StorageChoice> place(const Context& ctx, const QString& text, const QString& option)
{
    if (!namesServer(text)) {
        return StorageChoice {text, {}, {}};
    }
    if (const QString refusal = passwordRefusal(text, QStringLiteral("the %1 option").arg(option));
        !refusal.isEmpty()) {
        usageError(ctx, refusal);
        return std::nullopt;
    }
    return StorageChoice {QStringLiteral("."), text, {}};
}

std::optional<CopyArgs> parseArgs(const Context& ctx, const QStringList& args)
{
    CopyArgs parsed;
    std::optional<QString> from, to;
    // Options come in any order, and a repeated --from or --to keeps its last value.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--replace")) {
            parsed.replace = true;
        } else if (arg == QLatin1String("--from") || arg == QLatin1String("--to")) {
            // The value is consumed here. A missing value, or one of only spaces, is refused.
            if (++i == args.size() || args[i].trimmed().isEmpty()) {
                usageError(ctx, QStringLiteral("%1 needs a folder or a connection string").arg(arg));
                return std::nullopt;
            }
            (arg == QLatin1String("--from") ? from : to) = args[i];
        } else {
            usageError(ctx, QStringLiteral("unexpected '%1': %2").arg(arg, QLatin1String(kSyntax)));
            return std::nullopt;
        }
    }
    if (!from || !to) {
        usageError(ctx, QStringLiteral("copy needs a source and a target: %1").arg(QLatin1String(kSyntax)));
        return std::nullopt;
    }
    const auto source = place(ctx, *from, QStringLiteral("--from"));
    const auto target = place(ctx, *to, QStringLiteral("--to"));
    if (!source || !target) {
        return std::nullopt;
    }
    parsed.from = *source;
    parsed.to = *target;
    return parsed;
}

// Servers are compared by their connection text. Folders are compared by canonical path, which is
// empty for a folder that does not exist, so a missing target never matches the source.
bool samePlace(const StorageChoice& a, const StorageChoice& b)
{
    if (a.onServer() || b.onServer()) {
        return a.server == b.server;
    }
    const QString canonical = QFileInfo(a.folder).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b.folder).canonicalFilePath();
}

int failedWith(const Context& ctx, const QString& text)
{
    print(ctx.err, QStringLiteral("kvadmin: %1\n").arg(text));
    return kFailed;
}

// copy.records is read by the same index as dict.all(), so the two must be in the same order.
QString describeCounts(const SchoolCopy& copy, Dictionary& dict)
{
    QStringList parts;
    const auto files = dict.all();
    for (std::size_t i = 0; i < files.size(); ++i) {
        parts << QStringLiteral("%1 %2").arg(labelText(files[i]->access.def().label)).arg(copy.records[i]);
    }
    return parts.join(QStringLiteral(", "));
}

// The target's refusal, when it holds records and --replace was not given.
std::optional<QString> refuseHeldRecords(Dictionary& target, const CopyArgs& args)
{
    // With `unreadable` set, `held` holds the reason the records could not be read. Otherwise it
    // holds a description of the records there, or nothing when the target is empty.
    bool unreadable = false;
    const auto held = recordsAlreadyThere(target, &unreadable);
    if (unreadable) {
        return QStringLiteral("nothing was copied: %1").arg(*held);
    }
    if (held && !args.replace) {
        return QStringLiteral("nothing was copied: %1 in %2; give --replace to replace what is there")
            .arg(*held, args.to.describe());
    }
    return std::nullopt;
}

// Into the server: one transaction over the five tables.
int copyToServer(const Context& ctx, const CopyArgs& args, Dictionary& source, SchoolCopy& done)
{
    Session target(args.to, ctx);
    if (const auto refusal = refuseHeldRecords(target.dictionary, args)) {
        return failedWith(ctx, *refusal);
    }
    // copySchool is passed the --replace flag because the server's own tables are written
    // directly.
    done = copySchool(source, target.dictionary, args.replace);
    return done.ok ? kSucceeded : failedWith(ctx, QStringLiteral("nothing was copied: %1").arg(done.error));
}

// Into a folder: the five files are built in a private folder inside the
// target and put in place together only once all are written (as a
// restore does: all or nothing, the files as they were put back on a
// failure).
int copyToFolder(const Context& ctx, const CopyArgs& args, Dictionary& source, SchoolCopy& done)
{
    const QString folder = args.to.folder;
    const bool existed = QFileInfo(folder).isDir();
    if (!existed && !permissions::makeFolder(folder)) {
        return failedWith(ctx, QStringLiteral("nothing was copied: cannot create the folder %1").arg(folder));
    }
    // A folder this command made is removed again unless the copy is there.
    struct MadeFolder {
        QString path;
        bool keep = false;
        ~MadeFolder()
        {
            if (!path.isEmpty() && !keep) {
                QDir(path).removeRecursively();
            }
        }
    } made {existed ? QString() : folder};

    {
        // Scoped, so the target's session is gone before the files it opened are replaced.
        Session target(args.to, ctx);
        if (const auto refusal = refuseHeldRecords(target.dictionary, args)) {
            return failedWith(ctx, *refusal);
        }
    }
    // The staging folder is inside the target, e.g. FOLDER/.kvcopy-a1B2c3. QTemporaryDir removes
    // it on return unless auto-removal is turned off.
    QTemporaryDir staging(QDir(folder).filePath(QStringLiteral(".kvcopy-XXXXXX")));
    if (!staging.isValid()) {
        return failedWith(ctx,
            QStringLiteral("nothing was copied: cannot make a working folder in %1: %2")
                .arg(folder, staging.errorString()));
    }
    {
        Session built(StorageChoice {staging.path(), {}, {}}, ctx);
        // The staging folder is new and empty, so there is nothing to replace.
        done = copySchool(source, built.dictionary, false);
    }
    if (!done.ok) {
        return failedWith(ctx, QStringLiteral("nothing was copied: %1").arg(done.error));
    }
    const CopyResult placed
        = restoreDataFiles(staging.path(), folder, QDir(staging.path()).filePath(QStringLiteral("before")));
    if (!placed.ok) {
        if (placed.keepFolder) {
            // When keepFolder is reported, the staging folder and its "before" files stay on disk.
            staging.setAutoRemove(false);
        }
        // done.ok is set false so runCopy prints no success line.
        done.ok = false;
        return failedWith(
            ctx, QStringLiteral("the files were not copied into %1: %2").arg(folder, placed.error));
    }
    made.keep = true;
    return kSucceeded;
}

} // namespace

int runCopy(const Context& ctx, const QStringList& args)
{
    const auto parsed = parseArgs(ctx, args);
    if (!parsed) {
        return kUsage;
    }
    if (samePlace(parsed->from, parsed->to)) {
        return usageError(ctx, QStringLiteral("the source and the target are the same place"));
    }
    // Only a folder source is checked for existence here; a server source is checked when its
    // session opens it.
    if (!parsed->from.onServer() && !QFileInfo(parsed->from.folder).isDir()) {
        return usageError(ctx, QStringLiteral("no such folder: %1").arg(parsed->from.folder));
    }

    Session source(parsed->from, ctx);
    // Read-only, so a missing file is not created in the source and a file needing a key rebuild
    // is left as it is.
    source.openToRead();
    // An empty source would only empty the target: a mistyped source is
    // refused here rather than copied.
    bool unreadable = false;
    // The same check as for the target, with the opposite rule: a source must hold records.
    const auto held = recordsAlreadyThere(source.dictionary, &unreadable);
    if (unreadable) {
        return failedWith(ctx, QStringLiteral("nothing was copied: %1").arg(*held));
    }
    if (!held) {
        return failedWith(
            ctx, QStringLiteral("nothing was copied: %1 holds no records").arg(parsed->from.describe()));
    }
    SchoolCopy done;
    const int code = parsed->to.onServer() ? copyToServer(ctx, *parsed, source.dictionary, done)
                                           : copyToFolder(ctx, *parsed, source.dictionary, done);
    if (code == kSucceeded) {
        print(ctx.out,
            QStringLiteral("Copied %1 records from %2 to %3: %4\n")
                .arg(done.total())
                .arg(
                    parsed->from.describe(), parsed->to.describe(), describeCounts(done, source.dictionary)));
    }
    return code;
}

} // namespace kv::admin
