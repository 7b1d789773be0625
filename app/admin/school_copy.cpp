#include "app/admin/school_copy.h"

#include "app/admin/school_files.h"
#include "data/store/history.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

namespace kv::admin {
namespace {

// Records are read a page at a time and written before the next is read.
constexpr int kPage = 1000;

// Batches over several files, abandoned unless all are committed.
class Batches {
public:
    Batches() = default;
    Batches(const Batches&) = delete;
    Batches& operator=(const Batches&) = delete;
    ~Batches()
    {
        for (FileManager* file : open_) {
            file->abandonBatch();
        }
    }

    bool begin(FileManager& file)
    {
        if (!file.beginBatch()) {
            return false;
        }
        open_.push_back(&file);
        return true;
    }
    // A batch that only reads: on a server the first one takes one snapshot
    // of every file, the others join it.
    bool beginReading(FileManager& file)
    {
        if (!file.beginSnapshot()) {
            return false;
        }
        open_.push_back(&file);
        return true;
    }
    // The innermost first: on a server the last one commits them all.
    FileManager* commit()
    {
        while (!open_.empty()) {
            FileManager* file = open_.back();
            if (!file->endBatch()) {
                return file;
            }
            open_.pop_back();
        }
        return nullptr;
    }
    // Ends read-only batches.
    void end()
    {
        for (FileManager* file : open_) {
            file->abandonBatch();
        }
        open_.clear();
    }

private:
    std::vector<FileManager*> open_;
};

QString failedOn(const FileManager& file, const QString& what, const QString& reason)
{
    return QStringLiteral("%1: %2: %3").arg(file.name(), what, reason);
}

// Every record of `file` in record order, a page at a time; false when a
// read fails (the store's reason in *error) or `take` refuses one.
bool forEachRecord(
    FileManager& file, const std::function<bool(std::int64_t, const Record&)>& take, QString* error)
{
    RecordStore* store = file.store();
    if (!store) {
        *error = failedOn(file, QStringLiteral("cannot open"), file.lastErrorText());
        return false;
    }
    Record scratch(file.def());
    std::vector<std::pair<std::int64_t, Record>> page;
    std::int64_t after = 0;
    for (;;) {
        page.clear();
        const Status s
            = store->readRecordOrder(after, kPage, scratch, [&](std::int64_t position, const Record& r) {
                  page.emplace_back(position, r);
                  return true;
              });
        if (s != Status::Ok) {
            *error = failedOn(file, QStringLiteral("cannot read"), store->errorText());
            return false;
        }
        for (const auto& [position, record] : page) {
            if (!take(position, record)) {
                return false;
            }
        }
        if (page.size() < std::size_t(kPage)) {
            return true;
        }
        after = page.back().first;
    }
}

bool removeAll(FileManager& file, QString* error)
{
    std::vector<std::int64_t> positions;
    if (!forEachRecord(
            file,
            [&](std::int64_t position, const Record&) {
                positions.push_back(position);
                return true;
            },
            error)) {
        return false;
    }
    RecordStore* store = file.store();
    for (const std::int64_t position : positions) {
        if (store->remove(position) == Status::Error) {
            *error = failedOn(file, QStringLiteral("cannot delete"), store->errorText());
            return false;
        }
    }
    return true;
}

// The source's history into the target's, in the open batch: entries of a
// record copied name its new position; those of a record no longer there
// keep the old one as a negative number, so that they name no record of the
// target.
bool copyHistory(FileManager& source, FileManager& target,
    const std::map<std::int64_t, std::int64_t>& placedAt, QString* error)
{
    RecordStore* from = source.store();
    RecordStore* to = target.store();
    if (!history::keptFor(source.def())) {
        return true;
    }
    std::vector<HistoryEntry> entries;
    const auto flush = [&] {
        if (to->recordHistory(entries) != Status::Ok) {
            *error = failedOn(target, QStringLiteral("cannot write its history"), to->errorText());
            return false;
        }
        entries.clear();
        return true;
    };
    bool written = true;
    const Status read = from->readHistory({}, [&](const HistoryEntry& e) {
        HistoryEntry moved = e;
        const auto it = placedAt.find(e.position);
        moved.position = it == placedAt.end() ? -std::abs(e.position) : it->second;
        entries.push_back(std::move(moved));
        written = entries.size() < 2000 || flush();
        return written;
    });
    if (read != Status::Ok) {
        *error = failedOn(source, QStringLiteral("cannot read its history"), from->errorText());
        return false;
    }
    return written && flush();
}

} // namespace

std::int64_t SchoolCopy::total() const
{
    std::int64_t sum = 0;
    for (const std::int64_t n : records) {
        sum += n;
    }
    return sum;
}

SchoolCopy copySchool(Dictionary& from, Dictionary& to, bool replace)
{
    SchoolCopy result;
    const auto sources = from.all();
    const auto targets = to.all();

    // Nothing is opened inside a batch: every file is open before the first begins.
    Batches reading;
    for (DataFile* source : sources) {
        if (source->access.isMissing()) {
            continue;
        }
        if (!source->access.open()) {
            result.error
                = failedOn(source->access, QStringLiteral("cannot open"), source->access.lastErrorText());
            return result;
        }
    }
    if (FileManager* failed = nullptr; !openAll(to, &failed)) {
        result.error = failedOn(*failed, QStringLiteral("cannot open"), failed->lastErrorText());
        return result;
    }
    for (DataFile* source : sources) {
        if (source->access.isOpen() && !reading.beginReading(source->access)) {
            result.error = failedOn(
                source->access, QStringLiteral("cannot start reading"), source->access.lastErrorText());
            return result;
        }
    }
    Batches writing;
    for (DataFile* target : targets) {
        if (target->access.isReadOnly()) {
            result.error = failedOn(
                target->access, QStringLiteral("cannot write"), QStringLiteral("write access is refused"));
            return result;
        }
        if (!writing.begin(target->access)) {
            result.error = failedOn(
                target->access, QStringLiteral("cannot start writing"), target->access.lastErrorText());
            return result;
        }
    }

    // The copy moves the records and their history as they are: its own
    // inserts and deletes are no change of the school's records.
    const history::NotRecorded moving;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        FileManager& target = targets[i]->access;
        if (replace && !removeAll(target, &result.error)) {
            return result;
        }
        if (!sources[i]->access.isOpen()) {
            continue;
        }
        RecordStore* store = target.store();
        std::int64_t& copied = result.records[i];
        std::map<std::int64_t, std::int64_t> placedAt; // source position -> target position
        const auto insert = [&](std::int64_t position, const Record& record) {
            std::int64_t placed = 0;
            const Status s = store->insert(record, placed);
            placedAt.emplace(position, placed);
            if (s != Status::Ok) {
                const QString reason = s == Status::Duplicate
                    ? QStringLiteral("the record at position %1 of the source is there already").arg(position)
                    : store->errorText();
                result.error = failedOn(target, QStringLiteral("cannot write"), reason);
                return false;
            }
            ++copied;
            return true;
        };
        if (!forEachRecord(sources[i]->access, insert, &result.error)) {
            return result;
        }
        if (!copyHistory(sources[i]->access, target, placedAt, &result.error)) {
            return result;
        }
    }
    if (FileManager* failed = writing.commit()) {
        result.error = failedOn(*failed, QStringLiteral("cannot write"), failed->lastErrorText());
        return result;
    }
    reading.end();
    result.ok = true;
    return result;
}

} // namespace kv::admin
