#pragma once

// Opening a file on the server: its table made when missing, checked to be
// ours, its keys rebuilt when another layout or sort-value version built
// them (server_opening.cpp).

#include "data/server/server_session.h"
#include "data/store/file_opening.h"

#include <memory>

namespace kv::server {

class OpeningStep;
struct StoredLayout;

// What the opening finds and the file's store then works with.
struct TableState {
    bool open = false;
    bool readOnly = false;
};

class ServerOpening final : public FileOpening, private SessionWork {
public:
    ServerOpening(const FileDef& def, std::shared_ptr<Session> session, TableState& table)
        : SessionWork(std::move(session))
        , def_(def)
        , table_(table)
    {
    }

    Presence presence() override;
    OpenReport open() override;
    void setOpenMode(OpenMode mode) override { mode_ = mode; }
    bool createdHere() const override { return createdHere_; }
    void setLockWait(std::chrono::milliseconds wait) override { session_->setLockWait(wait); }

    // A table is created empty inside one transaction; there is nothing to
    // stage on a server.
    OpenReport openStaged() override { return open(); }
    bool isStaged() const override { return false; }
    placement::Outcome publishStaged() override { return placement::Outcome::Placed; }
    void discardStaged() override { }

    QString errorText() const override { return lastError_; }

private:
    OpenReport ensureLayout(pg::Connection& db, OpenReport report);
    OpenReport inspectLayout(pg::Connection& db, OpenReport report);
    OpenReport changeLayout(pg::Connection& db, OpenReport report);
    bool readStoredLayout(pg::Connection& db, StoredLayout& stored);
    bool isCurrent(const StoredLayout& stored) const;
    OpenReport createTable(
        pg::Connection& db, OpeningStep& step, const StoredLayout& stored, OpenReport report);
    OpenReport checkOurTable(const StoredLayout& stored, OpenReport report);
    OpenReport upgradeKeys(pg::Connection& db, const StoredLayout& stored, OpenReport report);
    bool recordLayout(pg::Connection& db);
    // `keysPresent`: how many of the key columns the table has (the first ones).
    bool rebuildKeys(pg::Connection& db, int keysPresent);
    OpenReport ensureHistory(pg::Connection& db, OpenReport report);
    OpenReport refuse(OpenReport report, OpenReport::Failure failure, const QString& text);

    const FileDef& def_;
    TableState& table_;
    OpenMode mode_ = OpenMode::Write;
    bool createdHere_ = false;
};

} // namespace kv::server
