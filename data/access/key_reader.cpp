/*
 * Implements KeyReader and RecordOrderReader. Every read goes through the file manager's opened
 * store: a null store gives Status::Error, and a store Error is handed to the file's outcome
 * listener. Both forEach methods loop over pages through pageThrough, carrying the last row's
 * anchor or position into the next read so that each page resumes after the last row delivered.
 * The loop ends on a non-Ok status, a sink that returns false, or a short page. Each reader fills
 * one scratch record for every row, so sinks must copy what they keep.
 */
#include "data/access/key_reader.h"

#include "data/store/key_encoding.h"

namespace kv {
namespace {

// Rows per page in forEach. A full page means more rows may follow, so another page is read: a
// range of 1000 rows takes pages of 500, 500 and then 0, and the empty page ends the loop.
constexpr int kPage = 500;

// Only Status::Error is handed to the listener; any other status is returned without a report.
Status reportedRead(FileManager& file, Status s)
{
    if (s == Status::Error) {
        file.reportReadError();
    }
    return s;
}

// Reads page after page until a page comes back short or the sink stops.
// `readPage(limit, counted)` reads one page; its sink reports each row
// through `counted(keepGoing)`.
template <class ReadPage> Status pageThrough(ReadPage&& readPage)
{
    for (;;) {
        int got = 0;
        bool stopped = false;
        // Counts each delivered row and records whether the caller's sink asked to stop, passing
        // its answer through unchanged.
        const std::function<bool(bool)> counted = [&](bool keepGoing) {
            ++got;
            stopped = !keepGoing;
            return keepGoing;
        };
        const Status s = readPage(kPage, counted);
        // Checking `stopped` keeps a sink that stops on the 500th row from triggering a further
        // page.
        if (s != Status::Ok || stopped || got < kPage) {
            return s;
        }
    }
}

} // namespace

KeyReader::KeyReader(FileManager& file, int key)
    : file_(file)
    , key_(key)
    , scratch_(file.def())
{
}

void KeyReader::setRange(QByteArray low, QByteArray high)
{
    low_ = std::move(low);
    high_ = std::move(high);
}

void KeyReader::setPrefixRange(const Record& from, int components)
{
    // Zero or fewer fixed components means the whole key, the same as having no bounds.
    if (components <= 0) {
        clearRange();
        return;
    }
    // high_ is derived from the prefix before the prefix is moved into low_, so both bounds come
    // from the same value.
    QByteArray prefix = keyPrefix(from, file_.def().keys[key_], components);
    high_ = prefixUpperBound(prefix);
    low_ = std::move(prefix);
}

QByteArray KeyReader::valueOf(const Record& record) const
{
    return keyValue(record, file_.def().keys[key_]);
}

Status KeyReader::read(
    Direction direction, const std::optional<KeyAnchor>& anchor, int limit, const Sink& sink)
{
    // store() opens the file when needed and returns null when it cannot be opened.
    RecordStore* store = file_.store();
    return store ? reportedRead(
               file_, store->readKeyRange(key_, {low_, high_}, direction, anchor, limit, scratch_, sink))
                 : Status::Error;
}

Status KeyReader::forEachDistinctValue(const RecordStore::ValueSink& sink)
{
    RecordStore* store = file_.store();
    return store ? reportedRead(file_, store->readDistinctKeyValues(key_, {low_, high_}, sink))
                 : Status::Error;
}

Status KeyReader::forEachGroup(std::span<const ColumnRef> columns, const RecordStore::GroupSink& sink)
{
    RecordStore* store = file_.store();
    return store ? reportedRead(file_, store->readGroupCounts(key_, {low_, high_}, columns, sink))
                 : Status::Error;
}

Status KeyReader::forEach(const Sink& sink)
{
    // Starts empty, so the first page begins at the range start; each row overwrites it, and the
    // next page continues after the last row delivered.
    std::optional<KeyAnchor> anchor;
    return pageThrough([&](int limit, const std::function<bool(bool)>& counted) {
        return read(Direction::Forward, anchor, limit, [&](const KeyAnchor& row, const Record& record) {
            anchor = row;
            return counted(sink(row, record));
        });
    });
}

} // namespace kv

namespace kv {

RecordOrderReader::RecordOrderReader(FileManager& file)
    : file_(file)
    , scratch_(file.def())
{
}

Status RecordOrderReader::read(std::int64_t after, int limit, const Sink& sink)
{
    RecordStore* store = file_.store();
    return store ? reportedRead(file_, store->readRecordOrder(after, limit, scratch_, sink)) : Status::Error;
}

Status RecordOrderReader::forEach(const Sink& sink)
{
    // 0 means the read starts at the beginning; each row advances it to that row's position.
    std::int64_t after = 0;
    return pageThrough([&](int limit, const std::function<bool(bool)>& counted) {
        return read(after, limit, [&](std::int64_t position, const Record& record) {
            after = position;
            return counted(sink(position, record));
        });
    });
}

} // namespace kv
