#include "data/access/entry_tracking.h"

#include "data/access/key_reader.h"
#include "data/files/kvaprende.h"
#include "data/files/kvseguir.h"
#include "data/store/key_encoding.h"

#include <functional>
#include <set>
#include <vector>

namespace kv {
namespace {

QByteArray withoutPadding(QByteArray text)
{
    while (text.endsWith(' ')) {
        text.chop(1);
    }
    return text;
}

// What ties rows to an entry, as compared: texts without their padding, a
// memo only as far as the file keeps it.
struct Wording {
    std::int32_t subject;
    QByteArray content;
    QByteArray learning;
    bool operator==(const Wording&) const = default;
};

Wording wording(std::int32_t subject, const QByteArray& content, const QByteArray& learning)
{
    const qsizetype learningSize = kvseguirFile().memos[KVG::APRENDIZAJE_TRABAJO].size;
    return {subject, withoutPadding(content), withoutPadding(learning.left(learningSize))};
}

Wording ofEntry(const Record& entry)
{
    return wording(entry.integer(KVAP::COD_MATERIA), entry.rawText(KVAP::CONTENIDO_PRIORIZADO),
        entry.rawMemo(KVAP::APRENDIZAJE_TRABAJO));
}

Wording ofRow(const Record& row)
{
    return wording(row.integer(KVG::COD_MATERIA), row.rawText(KVG::CONTENIDO_PRIORIZADO),
        row.rawMemo(KVG::APRENDIZAJE_TRABAJO));
}

struct StoredRecord {
    std::int64_t position;
    Record record;
};

// The records of `file` in the group of `key` whose value `probe` gives
// (the wording's digests), those that `belongs` confirms.
Status readGroup(FileManager& file, int key, const Record& probe,
    const std::function<bool(const Record&)>& belongs, std::vector<StoredRecord>& out)
{
    KeyReader byWording(file, key);
    const QByteArray value = byWording.valueOf(probe);
    if (value.isNull()) {
        return Status::Ok; // an entry with nothing in it has no rows
    }
    byWording.setRange(value, valueAfter(value));
    const Status s = byWording.forEach([&](const KeyAnchor& at, const Record& r) {
        if (belongs(r)) {
            out.push_back({at.position, r});
        }
        return true;
    });
    return s == Status::Error ? s : Status::Ok;
}

Status readRowsOf(FileManager& seguir, const Record& entry, std::vector<StoredRecord>& rows)
{
    Record probe(seguir.def());
    probe.setInteger(KVG::COD_MATERIA, entry.integer(KVAP::COD_MATERIA));
    probe.setRawText(KVG::CONTENIDO_PRIORIZADO, entry.rawText(KVAP::CONTENIDO_PRIORIZADO));
    probe.setRawMemo(KVG::APRENDIZAJE_TRABAJO, entry.rawMemo(KVAP::APRENDIZAJE_TRABAJO));
    return readGroup(
        seguir, KVG::CLAVE_MATERIA_CONTENIDO_APRENDIZAJE, probe,
        [wanted = ofEntry(entry)](const Record& row) { return ofRow(row) == wanted; }, rows);
}

Record withWording(Record row, const Record& entry)
{
    row.setRawText(KVG::CONTENIDO_PRIORIZADO, entry.rawText(KVAP::CONTENIDO_PRIORIZADO));
    row.setRawMemo(KVG::APRENDIZAJE_TRABAJO, entry.rawMemo(KVAP::APRENDIZAJE_TRABAJO));
    return row;
}

// Writes each row over itself as `rewrite` makes it, refusing a row that
// another program changed since it was read.
Status rewriteRows(RecordStore& tracking, const std::vector<StoredRecord>& rows,
    const std::function<Record(const Record&)>& rewrite, const std::function<Record(const Record&)>& stored)
{
    for (const StoredRecord& row : rows) {
        const Record asStored = stored(row.record);
        const Status s = tracking.update(row.position, rewrite(row.record), &asStored);
        // Written past the file manager: its entries are settled here.
        history::settleWritten(s == Status::Ok);
        if (s != Status::Ok) {
            return s;
        }
    }
    return Status::Ok;
}

RewordResult failure(const FileManager& file, Status s, const QString& why)
{
    RewordResult result;
    result.status = s == Status::Ok ? Status::Error : s;
    result.file = file.name();
    result.errorText = why;
    return result;
}

} // namespace

bool holdsTeachersWork(const Record& row)
{
    for (const int mark : {KVG::LOGRADO, KVG::PENDIENTE, KVG::ENPROCESO, KVG::PPI}) {
        if (row.text(mark).trimmed().startsWith(QLatin1Char('X'), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return !row.memo(KVG::OBSPPI).trimmed().isEmpty();
}

Status countStudentsWithMarks(FileManager& seguir, const Record& entry, int& students)
{
    std::vector<StoredRecord> rows;
    if (readRowsOf(seguir, entry, rows) != Status::Ok) {
        return Status::Error;
    }
    std::set<std::int32_t> marked;
    for (const StoredRecord& row : rows) {
        if (holdsTeachersWork(row.record)) {
            marked.insert(row.record.integer(KVG::NRO_LEGAJO));
        }
    }
    students = static_cast<int>(marked.size());
    return Status::Ok;
}

Status countEntriesWorded(FileManager& aprende, const Record& entry, int& entries)
{
    std::vector<StoredRecord> alike;
    const Status s = readGroup(
        aprende, KVAP::CLAVE_MATERIA_CONTENIDO_APRENDIZAJE, entry,
        [wanted = ofEntry(entry)](const Record& other) { return ofEntry(other) == wanted; }, alike);
    entries = static_cast<int>(alike.size());
    return s;
}

RewordResult rewordEntryWithItsRows(
    FileManager& aprende, FileManager& seguir, const Record& reworded, const Record& asRead)
{
    const std::int64_t position = aprende.position();
    RecordStore* tracking = seguir.store();
    if (!tracking || !seguir.beginBatch()) {
        return failure(seguir, Status::Error, seguir.lastErrorText());
    }
    if (!aprende.beginBatch()) {
        seguir.abandonBatch();
        return failure(aprende, Status::Error, aprende.lastErrorText());
    }
    const auto undo = [&](const FileManager& file, Status s, const QString& why, bool entryWritten) {
        seguir.abandonBatch();
        aprende.abandonBatch();
        if (entryWritten) {
            aprende.adopt(position, asRead); // the stored entry is the one read again
        }
        return failure(file, s, why);
    };

    // The entry first: a change another station made meanwhile is found
    // before any row is touched.
    const Status entry = aprende.tryUpdate(reworded);
    if (entry != Status::Ok) {
        return undo(aprende, entry, aprende.lastErrorText(), false);
    }
    std::vector<StoredRecord> rows;
    if (readRowsOf(seguir, asRead, rows) != Status::Ok) {
        return undo(seguir, Status::Error, seguir.lastErrorText(), true);
    }
    const auto toNew = [&](const Record& row) { return withWording(row, reworded); };
    const auto asItWas = [](const Record& row) { return row; };
    if (const Status s = rewriteRows(*tracking, rows, toNew, asItWas); s != Status::Ok) {
        // Changed is the entry's answer; a row another station changed just
        // now is a failure to write that a new try overcomes.
        const QString why = s == Status::Changed
            ? QStringLiteral("A tracking row was changed by another station meanwhile")
            : tracking->errorText();
        return undo(seguir, Status::Error, why, true);
    }

    if (!seguir.endBatch()) {
        return undo(seguir, Status::Error, seguir.lastErrorText(), true);
    }
    // On a server the rows' batch joined the entry's: nothing is kept yet.
    const bool rowsCommitted = !seguir.inBatch();
    if (!aprende.endBatch()) {
        RewordResult result = failure(aprende, Status::Error, aprende.lastErrorText());
        aprende.adopt(position, asRead);
        if (rowsCommitted) {
            // The rows were kept on their own: they take their old texts back.
            rewriteRows(*tracking, rows, asItWas, toNew);
        }
        return result;
    }
    RewordResult result;
    result.rows = static_cast<int>(rows.size());
    return result;
}

} // namespace kv
