#pragma once

// The history of the school's records: one entry per changed field of a
// grade-book, catalogue or tracking record, and one per record added or
// deleted with its whole content. A store writes the entries of a change in
// the transaction of the change itself, so that an entry exists exactly
// when its change does; entries are never changed afterwards.

#include "data/record/record.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kv {

// Who changes the records, set once by the program: the teacher logged in
// to KVAPP, or kvadmin and its command. The operating-system user and host
// are taken by themselves.
struct HistoryAuthor {
    QString dni;
    QString name;
    QString program; // "kvapp", "kvadmin import KVSEGUIR", ...
    QString osUser;
    QString host;
};

namespace history {

// Sets the author of every entry written from now on by this process.
void setAuthor(const QString& dni, const QString& name, const QString& program);
const HistoryAuthor& author();

// The files whose changes are kept: the grade book, the catalogue and the
// tracking rows.
bool keptFor(const FileDef& def);

// The name of the history's table, in a folder's files and on a server.
inline constexpr const char* kTable = "KVHISTORIA";

// Its indexes. An ordinary change keeps its record's position: its entries
// by position and by subject. The entries of records added many at once (an
// import, a synchronisation) keep position 0: by subject and student. So an
// import's entry costs one index besides the ids, and each query says
// "pos <> 0" or "pos = 0" to use them. (A history made before the first two
// were partial keeps them whole: they serve the same queries.)
inline constexpr const char* kPositionIndex = "KVHISTORIA_POS";
inline constexpr const char* kSubjectIndex = "KVHISTORIA_SUBJECT";
inline constexpr const char* kAddedIndex = "KVHISTORIA_ADDED";

// The field of an entry for a whole record added or deleted.
inline constexpr const char* kWholeRecord = "*";

} // namespace history

struct HistoryEntry {
    enum class Kind { Added, Changed, Deleted };

    std::int64_t id = 0; // given by the store
    QString utc; // 2026-12-13T10:15:02.123Z
    QString local; // 2026-12-13 07:15:02
    HistoryAuthor author;
    QString file; // KVSEGUIR
    std::int64_t position = 0; // the record's position in its file
    std::int64_t recordNumber = 0;
    std::int64_t student = 0;
    std::int64_t subject = 0;
    QString content;
    Kind kind = Kind::Changed;
    QString field; // KVG:LOGRADO, or history::kWholeRecord
    QString before;
    QString after;
    std::int64_t undoes = 0; // the entry this one put back, 0: none

    // "KVSEGUIR:42": how kvadmin and the windows name an entry.
    QString reference() const;
};

QString kindName(HistoryEntry::Kind kind);
std::optional<HistoryEntry::Kind> kindNamed(QStringView name);

namespace history {

// The entries that record one change of a record at `position`: `before`
// null for a record added, `after` null for one deleted; else one entry per
// field or memo whose value differs. Every entry has the same moment and
// the process's author.
std::vector<HistoryEntry> entriesFor(const Record* before, const Record* after, std::int64_t position);

// While it lives, the entries this process writes record that they undo
// the entry `id`.
class UndoScope {
public:
    explicit UndoScope(std::int64_t id);
    ~UndoScope();
    UndoScope(const UndoScope&) = delete;
    UndoScope& operator=(const UndoScope&) = delete;

private:
    std::int64_t outer_;
};

// While it lives, the entries this process writes carry the moment `when`
// rather than the present one: a demo school given a year of marks.
class DatedScope {
public:
    explicit DatedScope(const QDateTime& when);
    ~DatedScope();
    DatedScope(const DatedScope&) = delete;
    DatedScope& operator=(const DatedScope&) = delete;

private:
    QDateTime outer_;
};

// While it lives, changes this process makes leave no entry: a copy of
// the school moving records (and their history) from one place to another.
class NotRecorded {
public:
    NotRecorded();
    ~NotRecorded();
    NotRecorded(const NotRecorded&) = delete;
    NotRecorded& operator=(const NotRecorded&) = delete;

private:
    bool outer_;
};

// While it lives, the entries of the changes this process makes are kept
// here too, with the ids their stores gave them, in the order written:
// what one action of the user changed, to be undone as one. Only changes
// that took count: a write that failed leaves nothing here. Collectors
// nest; the innermost one gets the entries, and hands them to the one
// around it only when told to keep them (a batch that was abandoned keeps
// nothing).
class WrittenEntries {
public:
    WrittenEntries();
    ~WrittenEntries();
    WrittenEntries(const WrittenEntries&) = delete;
    WrittenEntries& operator=(const WrittenEntries&) = delete;

    const std::vector<HistoryEntry>& entries() const { return entries_; }
    // The entries belong to the enclosing collector's action as well.
    void keep();

private:
    friend void settleWritten(bool took);
    WrittenEntries* outer_;
    std::vector<HistoryEntry> entries_;
};

// For the stores: some collector wants the ids of the entries written.
bool collecting();
// For the stores: entries just written with their ids, held until the
// file manager knows whether their write took.
void holdWritten(std::vector<HistoryEntry> entries);
// For the file manager: the write whose entries are held took (they go to
// the innermost collector) or failed (they are dropped).
void settleWritten(bool took);

// What the entries of a change take from the process as the change is
// made: whether it records at all (NotRecorded), its author, the entry it
// undoes (UndoScope) and its moment (DatedScope; invalid: the moment each
// entry is made). Taken on the thread that makes the change, so that its
// entries may be made on another while the scopes change.
struct EntryContext {
    bool recorded = true;
    HistoryAuthor author;
    std::int64_t undoes = 0;
    QDateTime dated;
};
EntryContext currentContext();

// The entries of records added many at once (an import), one a record,
// without their positions (0), which the bulk load does not tell.
std::vector<HistoryEntry> addedEntries(std::span<const Record> records);
std::vector<HistoryEntry> addedEntries(std::span<const Record> records, const EntryContext& context);

// A whole record as the text of an entry, and back (false when the text is
// not one: a field it names is unknown or a value does not fit).
QString wholeRecordText(const Record& record);
bool readWholeRecord(const QString& text, Record& record);

// The text of one field or memo as an entry keeps it, by its label.
QString valueText(const Record& record, const QString& label);
// Sets a field or memo by its label from the text an entry keeps.
bool setValueText(Record& record, const QString& label, const QString& text);

} // namespace history

// What names a record in its entries besides its position: its student,
// subject and content (0 and empty where its file has no such field).
struct RecordIdentity {
    std::int64_t student = 0;
    std::int64_t subject = 0;
    QString content;
};

// Which entries to read. Dates compare with the local date of the entry.
struct HistoryFilter {
    std::optional<std::int64_t> position; // the entries of one record
    // With `position`: also the entry an import wrote when it added the
    // record, which keeps no position and is told by these values.
    std::optional<RecordIdentity> addedAs;
    std::optional<std::int64_t> subject;
    std::optional<std::int64_t> student;
    std::optional<QString> sinceDate; // YYYY-MM-DD, inclusive
    std::optional<QString> untilDate; // YYYY-MM-DD, inclusive
    std::optional<QString> dni;
    std::optional<std::int64_t> id;
    // Entries of this field of this record after the entry `afterId`: what
    // changed it since.
    std::optional<std::int64_t> afterId;
    std::optional<QString> field;
    bool newestFirst = false;
    int limit = 0; // 0: no limit
};

using HistorySink = std::function<bool(const HistoryEntry& entry)>;

namespace history {
RecordIdentity identityOf(const Record& record);
// The history of the record at `position`, newest first, with the entry of
// the import that added it.
HistoryFilter ofRecord(const Record& record, std::int64_t position);
} // namespace history

} // namespace kv
