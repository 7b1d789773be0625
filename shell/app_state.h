#pragma once

// The application object: the services every window uses. Each procedure
// receives it, so a test builds its own. What one window hands the next is
// passed as arguments (see Procedures).

#include "data/access/catalogue_changes.h"
#include "data/access/dictionary.h"
#include "data/storage_choice.h"
#include "data/store/storage.h"
#include "reporting/error_service.h"
#include "shell/ini_manager.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kv {

// What a caller asks of the content form.
enum class Request : std::uint8_t {
    Insert = 1,
    Change = 2,
    Delete = 3,
};
// How a called window ended.
enum class Response : std::uint8_t {
    Completed = 1,
    Cancelled = 2,
};

// The teacher the login found: the D.N.I. and the name as stored.
struct Teacher {
    std::int32_t dni = 0;
    QString name;
};

class AppState {
public:
    // `directory` is where KVAPP.INI lives (the working folder of the
    // program), and the data files too unless KVAPP.INI names a school
    // server (see storageChoice()).
    explicit AppState(const QString& directory);
    explicit AppState(StorageChoice where);
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    const QString& directory() const { return where.folder; }

    const StorageChoice where; // the folder, or the school server, that keeps the five files
    ErrorService errors; // GlobalErrors
    INIMgr ini; // INIMgr on KVAPP.INI
    std::unique_ptr<Storage> storage; // makes the store of each file, as `where` says
    Dictionary dict; // the five files
    // The content form's history copy (see catalogue/content_history.h):
    // none until an entry is completed with the form.
    std::optional<Record> contentHistory;
    // The catalogue's changes of this session, newest last, with the rows
    // they added and deleted: what "Deshacer" in the catalogue takes back.
    std::vector<CatalogueChange> catalogueChanges;

    // The procedures a window calls, replaceable where a test wants a stand-in.
    // `subject` is always a KVMATERIAS record, `entry` a KVAPRENDE record.
    struct Procedures {
        std::function<void(AppState&, const Teacher& teacher)> trackingWindow;
        std::function<void(AppState&, const Record& subject)> contentList;
        std::function<Response(AppState&, Request, const Record& entry, const Record& subject)> contentForm;
        std::function<Response(AppState&, const Record& subject)> progressSheet;
        std::function<Response(AppState&, const Record& subject)> contentsSheet;
        std::function<Response(AppState&, const Record& subject)> summarySheet;
    } procedures;
};

} // namespace kv
