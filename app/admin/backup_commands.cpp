/*
 * Runs backup, restore and backups on the five data files of a folder. backup and restore are
 * refused when the files are on a server. backup copies into DEST or into a new dated copy made by
 * makeCopy. restore runs inside makeCopyWith, whose callback replaces the files only after the
 * current ones are kept as a new copy. backups lists the copies. Each report ends with
 * describeCounts of the resulting folder.
 */
#include "app/admin/backup_commands.h"

#include "data/backup/backup_folder.h"

#include <QDir>
#include <QFileInfo>

namespace kv::admin {
namespace {

QString describeCounts(const QString& dir)
{
    QStringList parts;
    for (const FileCount& count : countRecords(dir)) {
        parts << QStringLiteral("%1 %2").arg(
            count.fileName, count.records < 0 ? QStringLiteral("-") : QString::number(count.records));
    }
    return parts.join(QStringLiteral(", "));
}

int failedWith(const Context& ctx, const QString& text)
{
    print(ctx.err, QStringLiteral("kvadmin: %1\n").arg(text));
    return kFailed;
}

} // namespace

int runBackup(const Context& ctx, const QStringList& args)
{
    if (!checkFolderCommand(ctx, QStringLiteral("backup"))) {
        return kFailed;
    }
    if (args.size() > 1) {
        return usageError(ctx, QStringLiteral("backup takes at most one folder: backup [DEST]"));
    }
    QString made;
    // Without DEST, makeCopy makes a dated copy and names it in `made`. With DEST, copyDataFiles
    // writes into that folder, and `made` stays empty.
    const CopyResult result = args.isEmpty()
        ? backups::makeCopy(ctx.directory, QDateTime::currentDateTime(), &made)
        : copyDataFiles(ctx.directory, args[0]);
    if (!result.ok) {
        return failedWith(ctx, QStringLiteral("no copy was made: %1").arg(result.error));
    }
    // The counts are read back from the folder written, not from DIR.
    const QString target = args.isEmpty() ? made : args[0];
    print(ctx.out,
        QStringLiteral("Copied into %1: %2\n").arg(QDir::toNativeSeparators(target), describeCounts(target)));
    return kSucceeded;
}

int runRestore(const Context& ctx, const QStringList& args)
{
    if (!checkFolderCommand(ctx, QStringLiteral("restore"))) {
        return kFailed;
    }
    if (args.size() != 1) {
        return usageError(ctx, QStringLiteral("restore needs the folder of a copy: restore SOURCE"));
    }
    // A folder, or the name of one of the copies in the backups folder.
    QString source = args[0];
    // A SOURCE that is itself a folder wins over a copy of the same name in the backups folder.
    // The name is tried only when SOURCE is not a folder.
    const QString named = QDir(backups::folder(ctx.directory)).filePath(source);
    if (!QFileInfo(source).isDir() && QFileInfo(named).isDir()) {
        source = named;
    }
    if (!QFileInfo(source).isDir()) {
        return usageError(ctx, QStringLiteral("no such folder: %1").arg(args[0]));
    }
    QString keptAs;
    // makeCopyWith passes its callback the folder that keeps the files as they were.
    // restoreDataFiles uses it as its undo folder, and keptAs gets its name.
    const CopyResult result = backups::makeCopyWith(
        ctx.directory, QDateTime::currentDateTime(),
        [&](const QString& undo) { return restoreDataFiles(source, ctx.directory, undo); }, &keptAs);
    if (!result.ok) {
        return failedWith(ctx, QStringLiteral("the files were not restored: %1").arg(result.error));
    }
    print(ctx.out,
        QStringLiteral("Restored from %1: %2\nThe files as they were before are kept in %3\n")
            .arg(QDir::toNativeSeparators(source), describeCounts(ctx.directory),
                QDir::toNativeSeparators(keptAs)));
    return kSucceeded;
}

int runListBackups(const Context& ctx, const QStringList& args)
{
    // Not refused on a server: it only reads the backups folder of DIR.
    if (!args.isEmpty()) {
        return usageError(ctx, QStringLiteral("backups takes no arguments"));
    }
    const std::vector<backups::Copy> copies = backups::list(ctx.directory);
    const QString root = QDir::toNativeSeparators(backups::folder(ctx.directory));
    if (copies.empty()) {
        print(ctx.out, QStringLiteral("There are no copies in %1 yet.\n").arg(root));
        return kSucceeded;
    }
    print(ctx.out, QStringLiteral("Copies in %1, oldest first:\n").arg(root));
    // Each line shows the copy's name, its time as day/month/year hours:minutes:seconds, and its
    // record counts.
    for (const backups::Copy& copy : copies) {
        print(ctx.out,
            QStringLiteral("%1  %2  %3\n")
                .arg(copy.name, copy.madeAt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                    describeCounts(copy.path)));
    }
    return kSucceeded;
}

} // namespace kv::admin
