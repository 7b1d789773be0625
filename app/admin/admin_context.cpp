/*
 * Provides the shared pieces of the kvadmin commands: UTF-8 printing, usage errors, the Session
 * that opens the data files of a folder or server, and checks made before a command writes or
 * runs. A Session builds its storage from the chosen place and a dictionary over it. Its errors go
 * to the command's error stream, and its fatal handler does nothing. findFile, checkNotADataFile,
 * openOnServer and checkFolderCommand each print their own message and return a result the command
 * turns into an exit code.
 */
#include "app/admin/admin_context.h"

#include "data/files/all_files.h"

#include <QFile>
#include <sys/stat.h>

namespace kv::admin {

void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Raw bytes rather than a format string, so a '%' in the text is printed as it is.
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

int usageError(const Context& ctx, const QString& text)
{
    print(ctx.err, QStringLiteral("kvadmin: %1\nRun 'kvadmin help' for usage.\n").arg(text));
    return kUsage;
}

Session::Session(const Context& ctx)
    : Session(ctx.where(), ctx)
{
}

// Members are built in declaration order: presenter, errors, storage, then dictionary, which needs
// both errors and *storage already made.
Session::Session(const StorageChoice& where, const Context& ctx)
    : presenter(ctx.err, QStringLiteral("kvadmin: "))
    , storage(makeStorage(where))
    , dictionary(errors, *storage)
{
    errors.setPresenter(&presenter);
    // A fatal error calls this empty handler, and the command reads the failure from the call's
    // result.
    errors.setFatalHandler([] {});
}

void Session::openToRead()
{
    for (DataFile* file : dictionary.all()) {
        file->access.setOpenMode(OpenMode::Read);
    }
}

namespace {

// Compares device and inode, so another spelling of the path or a link to the file matches. Gives
// false when either stat fails, e.g. for an output file not yet created.
bool sameFile(const QString& a, const QString& b)
{
    struct stat sa { };
    struct stat sb { };
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0
        && ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}

} // namespace

bool checkNotADataFile(Session& session, const Context& ctx, const QString& output)
{
    for (DataFile* file : session.dictionary.all()) {
        if (sameFile(output, file->access.path())) {
            print(ctx.err,
                QStringLiteral(
                    "kvadmin: %1 is the data file %2; it would be overwritten, so nothing was written\n")
                    .arg(output, file->access.name()));
            return false;
        }
    }
    return true;
}

bool openOnServer(const Context& ctx, FileManager& file)
{
    // In a folder there is nothing to open first, so the result is true.
    return ctx.server.isEmpty() || file.open();
}

bool checkFolderCommand(const Context& ctx, const QString& command)
{
    if (ctx.server.isEmpty()) {
        return true;
    }
    print(ctx.err,
        QStringLiteral(
            "kvadmin: %1 works on the data files of a folder, and the files are kept on the school "
            "server %2: use the server's own backups (pg_dump, or the copies your server "
            "provider keeps); 'kvadmin copy --from SERVER --to FOLDER' makes a folder of the "
            "files as they are on the server\n")
            .arg(command, ctx.where().describe()));
    return false;
}

DataFile* findFile(Session& session, const Context& ctx, const QString& label)
{
    // The label is upper-cased first, so "kvaluap" finds KVALUAP. An unknown label gets a message
    // listing every known label.
    if (const FileDef* def = fileByLabel(label.toUpper().toStdString())) {
        return session.dictionary.byLabel(def->label);
    }
    QStringList known;
    for (const FileDef* def : allFiles()) {
        known << labelText(def->label);
    }
    usageError(
        ctx, QStringLiteral("unknown file '%1' (one of %2)").arg(label, known.join(QStringLiteral(", "))));
    return nullptr;
}

} // namespace kv::admin
