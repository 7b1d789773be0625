#pragma once

// The storage of one record file, whatever keeps it: reading, writing, the
// keys' sort values and the batches. The file manager works only through
// this interface: it holds the current record and the cursors; a store
// holds the rows, their key sort values and the transactions. Opening the
// file (FileOpening) and adding many records at once (BulkLoad) are jobs of
// their own, reached through the store. Every failure leaves a text in
// errorText().

#include "data/record/record.h"
#include "data/store/file_opening.h"
#include "data/store/history.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace kv {

class BulkLoad;

enum class Status {
    Ok,
    NoRecord, // nothing matched, end of the range or of the file
    Duplicate, // a unique key would hold the value twice
    Changed, // the record was changed or deleted by another program since it was read
    Error, // anything else; see the error text
};

// Where a key-order read continues: the sort value and position of the last
// row seen.
struct KeyAnchor {
    QByteArray value;
    std::int64_t position = 0;
};

enum class Direction { Forward, Backward };

// Sort values v with low <= v < high; a null bound is open.
struct KeyRange {
    QByteArray low;
    QByteArray high;
};

// One stored column of a record file: a field or a memo, by its index.
struct ColumnRef {
    enum class Kind { Field, Memo };
    Kind kind;
    int index;
};

// One row of a column read: the position and the selected columns, by their
// place in the selection. Texts are UTF-8 as stored, valid during the call.
class ColumnRow {
public:
    virtual std::int64_t position() const = 0;
    virtual std::int64_t integer(int column) const = 0;
    virtual std::string_view text(int column) const = 0;
    // Puts the column's value into `record` (of the file's layout) exactly
    // as reading the whole record would: for values that cannot be taken as
    // stored (a text too long for its field, dates, decimals).
    virtual void copyTo(int column, Record& record) const = 0;

protected:
    ~ColumnRow() = default;
};

class RecordStore {
public:
    virtual ~RecordStore() = default;

    // Where the file is kept, as shown to the user (a path, a connection).
    virtual QString location() const = 0;

    // Opening, checking and upgrading the file, and staging a new one.
    virtual FileOpening& opening() = 0;
    // Adding many records at once.
    virtual BulkLoad& bulkLoad() = 0;

    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool isReadOnly() const = 0;

    // Reading. The sinks get a scratch record: copy what you keep; returning
    // false stops the read.
    virtual Status readAt(std::int64_t position, Record& record) = 0;
    using KeySink = std::function<bool(const KeyAnchor& row, const Record& record)>;
    // Up to `limit` rows of `key` within `range` after (Forward) or before
    // (Backward) the anchor, exclusive; from the start (or the end) without
    // one. Rows the key leaves out are never read.
    virtual Status readKeyRange(int key, const KeyRange& range, Direction direction,
        const std::optional<KeyAnchor>& anchor, int limit, Record& scratch, const KeySink& sink)
        = 0;
    using PositionSink = std::function<bool(std::int64_t position, const Record& record)>;
    // Up to `limit` rows in record order after `position` (0: from the start).
    virtual Status readRecordOrder(std::int64_t after, int limit, Record& scratch, const PositionSink& sink)
        = 0;
    using ColumnSink = std::function<bool(const ColumnRow& row)>;
    // The selected columns of every row in record order, without records.
    virtual Status readColumns(std::span<const ColumnRef> columns, const ColumnSink& sink) = 0;
    virtual std::int64_t count() = 0;

    // Writing. Duplicate names the refusing key in duplicateKey().
    virtual Status insert(const Record& record, std::int64_t& position) = 0;
    // Adds `record` at `position` (a deleted record put back where it was)
    // when no record holds it, else where insert() puts it; `position` is
    // where it went.
    virtual Status insertAt(const Record& record, std::int64_t& position) = 0;
    // Numbers the record with the highest number of the auto-numbered `key`
    // plus one, taken and added in one step so that no other program can
    // take the same number; the field is set in `record` (0 again on failure).
    virtual Status insertNumbered(int key, Record& record, std::int64_t& position) = 0;
    // Overwrites the row at `position`. With `asRead`, refuses (Changed) when
    // the stored row is no longer the one read.
    virtual Status update(std::int64_t position, const Record& record, const Record* asRead) = 0;
    // NoRecord when nothing is at the position.
    virtual Status remove(std::int64_t position) = 0;
    // Gives back the space of deleted rows when worth it; inside a batch
    // when the batch ends.
    virtual bool compact() = 0;

    // A batch is one transaction: what it wrote is all there or not at all.
    // Batches nest; only the outermost one commits.
    virtual bool beginBatch() = 0;
    virtual bool commitBatch() = 0;
    virtual void rollbackBatch() = 0;
    virtual bool inBatch() const = 0;
    // A batch that only reads and sees every file of the storage as it was
    // at its first read, whatever other programs write meanwhile (on a
    // server one snapshot of the database; in a folder a batch of this file,
    // which keeps writers of this file out).
    virtual bool beginSnapshot() { return beginBatch(); }

    virtual QString errorText() const = 0;
    // The key that refused the last write with Status::Duplicate, -1 when unknown.
    virtual int duplicateKey() const = 0;
    // The last failure came from crossing another program's transaction (a
    // serialization failure, a deadlock): the batch is lost, but the same
    // work done again in a new batch may well succeed.
    virtual bool mayRetry() const { return false; }

    // Keeps every other program from writing this file until the open batch
    // ends, so that what the batch reads stays true until it commits. A
    // folder's batch already holds the file's write lock from its start.
    virtual Status lockFileUntilBatchEnds() { return inBatch() ? Status::Ok : Status::Error; }

    // The selected columns of every row in the order of `key` (rows the key leaves out are not read), page by
    // page.
    virtual Status readColumnsInKeyOrder(int key, std::span<const ColumnRef> columns, const ColumnSink& sink)
        = 0;

    using ValueSink = std::function<bool(const QByteArray& value)>;
    // Each distinct sort value of `key` within `range`, once, in key order.
    // No row is read: the key's index is stepped from one value to the next,
    // so the cost follows the number of distinct values, not of rows.
    virtual Status readDistinctKeyValues(int key, const KeyRange& range, const ValueSink& sink) = 0;

    using GroupSink = std::function<bool(const ColumnRow& group, std::int64_t rows)>;
    // The rows of `key` within `range`, grouped by the selected columns:
    // each distinct combination of their values once, with how many rows
    // hold it, in no particular order. The counting is done where the rows
    // are kept; only the groups come back. A group's position() means nothing.
    virtual Status readGroupCounts(
        int key, const KeyRange& range, std::span<const ColumnRef> columns, const GroupSink& sink)
        = 0;

    // The history of the file's changes (history.h), for a file that keeps
    // one: insert, insertNumbered, update and remove write the entries of
    // their change in its transaction. A file that keeps none reads no
    // entry and writes none.
    // Writes entries of changes made otherwise (many records added at
    // once), in the open batch: all of them in few statements.
    virtual Status recordHistory(std::span<const HistoryEntry> entries) = 0;
    // The entries `filter` selects, oldest first unless it asks otherwise.
    virtual Status readHistory(const HistoryFilter& filter, const HistorySink& sink) = 0;
    // Removes the entries of days before `date` (YYYY-MM-DD).
    virtual Status pruneHistory(const QString& date, std::int64_t& removed) = 0;
};

} // namespace kv
