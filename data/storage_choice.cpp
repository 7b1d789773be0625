#include "data/storage_choice.h"

#include "data/backup/folder_storage.h"
#include "data/server/server_storage.h"

#include <QDir>
#include <QFileInfo>
#include <libpq-fe.h>
#include <string_view>

namespace kv {
namespace {

// The options a connection string sets, or false when it is not one.
template <class Visit> bool forEachOption(const QString& conninfo, Visit visit)
{
    // A blank text sets nothing. Only a text to read loads the client
    // library, which brings TLS, Kerberos and LDAP with it: a command on a
    // folder would start that much later.
    if (conninfo.trimmed().isEmpty()) {
        return true;
    }
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    PQfreemem(error);
    if (!options) {
        return false;
    }
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (o->val) {
            visit(std::string_view(o->keyword), std::string_view(o->val));
        }
    }
    PQconninfoFree(options);
    return true;
}

} // namespace

QString StorageChoice::describe() const
{
    if (!onServer()) {
        return QDir::toNativeSeparators(folder);
    }
    return refusal.isEmpty() ? server::Session(server).location() : QStringLiteral("school server");
}

QString passwordRefusal(const QString& conninfo, const QString& where)
{
    bool hasPassword = false;
    forEachOption(conninfo, [&](std::string_view keyword, std::string_view value) {
        hasPassword |= keyword == "password" && !value.empty();
    });
    if (!hasPassword) {
        return {};
    }
    return QStringLiteral("the connection to the school server in %1 holds a password; passwords are never "
                          "written there: keep it in the file .pgpass of the user's home folder (or the "
                          "service file) and take it out of %1")
        .arg(where);
}

bool namesServer(const QString& text)
{
    if (text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"))) {
        return true;
    }
    // "key=value" pairs; a folder whose name holds "=" stays a folder.
    return text.contains(QLatin1Char('=')) && !QFileInfo(text).isDir()
        && forEachOption(text, [](std::string_view, std::string_view) {});
}

std::unique_ptr<Storage> makeStorage(const StorageChoice& choice)
{
    // A refused server's files fail to open with the reason, so that the
    // program reports it as it reports a file it cannot open.
    if (!choice.refusal.isEmpty()) {
        return std::make_unique<server::ServerStorage>(server::Session::refused(choice.refusal));
    }
    if (choice.onServer()) {
        return std::make_unique<server::ServerStorage>(choice.server);
    }
    return folderStorage(choice.folder);
}

} // namespace kv
