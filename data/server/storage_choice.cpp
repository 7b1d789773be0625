/*
 * Turns a StorageChoice into a Storage. A refused choice gets RefusedStorage, whose stores open
 * nothing and answer each read or write with an error carrying the refusal's reason. A server
 * choice gets ServerStorage, and anything else gets folder storage. It also judges text given as
 * storage: namesServer tells a connection string from a folder path, and passwordRefusal turns
 * away a connection string that holds a password. Both parse through forEachOption, which walks
 * libpq's parsed options.
 */
#include "data/server/storage_choice.h"

#include "data/server/server_store.h"

#include <QDir>
#include <QFileInfo>
#include <libpq-fe.h>
#include <string_view>

namespace kv {
namespace {

// The stores of a server that was refused: nothing opens, and every
// failure gives the reason, so that the program reports it as it reports a
// file it cannot open.
class RefusedStore final : public RecordStore {
public:
    RefusedStore(QString location, QString reason)
        : location_(std::move(location))
        , reason_(std::move(reason))
    {
    }

    QString location() const override { return location_; }
    Presence presence() override { return Presence::Unknown; }
    // Reports only that opening failed; the user gets the reason from errorText.
    OpenReport open() override
    {
        OpenReport report;
        report.failure = OpenReport::Failure::Open;
        return report;
    }
    void close() override { }
    bool isOpen() const override { return false; }
    bool isReadOnly() const override { return false; }
    bool createdHere() const override { return false; }
    void setLockWait(std::chrono::milliseconds) override { }
    void setOpenMode(OpenMode) override { }

    // A staged open fails exactly as a plain one does.
    OpenReport openStaged() override { return open(); }
    bool isStaged() const override { return false; }
    placement::Outcome publishStaged() override { return placement::Outcome::Failed; }
    void discardStaged() override { }

    Status readAt(std::int64_t, Record&) override { return Status::Error; }
    Status readKeyRange(int, const KeyRange&, Direction, const std::optional<KeyAnchor>&, int, Record&,
        const KeySink&) override
    {
        return Status::Error;
    }
    Status readRecordOrder(std::int64_t, int, Record&, const PositionSink&) override { return Status::Error; }
    Status readColumns(std::span<const ColumnRef>, const ColumnSink&) override { return Status::Error; }
    Status readColumnsInKeyOrder(int, std::span<const ColumnRef>, const ColumnSink&) override
    {
        return Status::Error;
    }
    Status readDistinctKeyValues(int, const KeyRange&, const ValueSink&) override { return Status::Error; }
    std::int64_t count() override { return 0; }

    Status insert(const Record&, std::int64_t&) override { return Status::Error; }
    Status insertNumbered(int, Record&, std::int64_t&) override { return Status::Error; }
    Status update(std::int64_t, const Record&, const Record*) override { return Status::Error; }
    Status remove(std::int64_t) override { return Status::Error; }
    bool compact() override { return false; }

    bool beginBatch() override { return false; }
    bool commitBatch() override { return false; }
    void rollbackBatch() override { }
    bool inBatch() const override { return false; }

    QString errorText() const override { return reason_; }
    int duplicateKey() const override { return -1; }
    Status keepSafetyCopy(const QDateTime&, QString&) override { return Status::Error; }

private:
    QString location_;
    QString reason_;
};

class RefusedStorage final : public Storage {
public:
    explicit RefusedStorage(QString reason)
        : reason_(std::move(reason))
    {
    }
    // Each file's store uses the file's label, read as Latin-1 bytes, as its location, and all of
    // them share the one reason.
    std::unique_ptr<RecordStore> storeFor(const FileDef& def) override
    {
        return std::make_unique<RefusedStore>(
            QString::fromLatin1(def.label.data(), def.label.size()), reason_);
    }
    // A fixed name, not the connection string, matching what describe() shows for a refusal.
    QString location() const override { return QStringLiteral("school server"); }

private:
    QString reason_;
};

// The options a connection string sets, or false when it is not one.
template <class Visit> bool forEachOption(const QString& conninfo, Visit visit)
{
    // PQconninfoParse may set `error` to a message when the text does not parse; it is freed
    // unread, since only success matters here.
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    PQfreemem(error);
    if (!options) {
        return false;
    }
    // libpq ends the array with an entry whose keyword is null; options the string leaves unset
    // have a null val and are skipped.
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
    // A refused server is named generically and no Session is built from its connection string.
    return refusal.isEmpty() ? server::Session(server).location() : QStringLiteral("school server");
}

QString passwordRefusal(const QString& conninfo, const QString& where)
{
    bool hasPassword = false;
    forEachOption(conninfo, [&](std::string_view keyword, std::string_view value) {
        // An empty password= counts as no password.
        hasPassword |= keyword == "password" && !value.empty();
    });
    // Also reached when the text does not parse, because the visitor then never runs.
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
        // A URI is recognised by its prefix alone, without parsing it.
        return true;
    }
    // "key=value" pairs; a folder whose name holds "=" stays a folder.
    return text.contains(QLatin1Char('=')) && !QFileInfo(text).isDir()
        && forEachOption(text, [](std::string_view, std::string_view) {});
}

std::unique_ptr<Storage> makeStorage(const StorageChoice& choice)
{
    // A refusal is checked before onServer, so the connection string of a refused choice never
    // reaches ServerStorage.
    if (!choice.refusal.isEmpty()) {
        return std::make_unique<RefusedStorage>(choice.refusal);
    }
    if (choice.onServer()) {
        return std::make_unique<server::ServerStorage>(choice.server);
    }
    return folderStorage(choice.folder);
}

} // namespace kv
