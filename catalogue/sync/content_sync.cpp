#include "catalogue/sync/content_sync.h"

#include "catalogue/sync/sync_batch.h"
#include "catalogue/sync/sync_safeguard.h"
#include "catalogue/sync/tracking_links.h"
#include "catalogue/sync/tracking_scan.h"
#include "data/access/key_reader.h"
#include "data/files/kvaluap.h"
#include "data/files/kvaprende.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "data/store/history.h"
#include "reporting/numbered_insert.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace kv {
namespace {

struct Student {
    std::int32_t legajo;
    QByteArray name;
};

// The catalogue as the synchronisation needs it: the group values of all
// entries of all subjects (which rows keep their entry), and the entries of
// the subject being synchronised, in record order, with the numbers of their
// links.
struct Catalogue {
    GroupValues kept;
    CatalogueLinks links;
    std::vector<std::pair<Record, int>> entries;
};

// The values of all entries are read from the key's index alone; whole
// records only for the subject's entries.
Status readCatalogue(FileManager& aprende, std::int32_t subjectCode, Catalogue& out)
{
    KeyReader byLink(aprende, KVAP::CLAVE_MATERIA_CONTENIDO_APRENDIZAJE);
    if (byLink.forEachDistinctValue([&](const QByteArray& value) {
            out.kept.insert(value);
            return true;
        })
        == Status::Error) {
        return Status::Error;
    }
    Record probe(aprende.def());
    probe.setInteger(KVAP::COD_MATERIA, subjectCode);
    byLink.setPrefixRange(probe, 1);
    std::vector<std::pair<std::int64_t, Record>> ofSubject;
    if (byLink.forEach([&](const KeyAnchor& row, const Record& e) {
            ofSubject.emplace_back(row.position, e);
            return true;
        })
        == Status::Error) {
        return Status::Error;
    }
    std::sort(
        ofSubject.begin(), ofSubject.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [position, entry] : ofSubject) {
        out.entries.emplace_back(entry, out.links.add(entry));
    }
    return Status::Ok;
}

// The links of every entry as its texts say, whatever sort values are
// stored beside them (a row written by another program may have none).
Status readAllLinks(FileManager& aprende, CatalogueLinks& out)
{
    static constexpr ColumnRef kLink[]
        = {{ColumnRef::Kind::Field, KVAP::COD_MATERIA}, {ColumnRef::Kind::Field, KVAP::CONTENIDO_PRIORIZADO},
            {ColumnRef::Kind::Memo, KVAP::APRENDIZAJE_TRABAJO}};
    Record entry(aprende.def());
    return aprende.readColumns(kLink, [&](const ColumnRow& row) {
        for (int c = 0; c < static_cast<int>(std::size(kLink)); ++c) {
            row.copyTo(c, entry);
        }
        out.add(entry);
        return true;
    });
}

// A tracking row's identity within its subject.
std::uint64_t studentLink(std::int32_t student, int link)
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(student)) << 32
        | static_cast<std::uint32_t>(link);
}

// The course's students in name order, capitals and small letters alike, equal
// names in the order they were added. Students without a name are not in
// that order at all.
Status readStudents(FileManager& alumnos, std::int32_t course, std::vector<Student>& out)
{
    KeyReader byCourse(alumnos, KVA::CLAVE_TIPO_CURSO_DIVISION);
    Record probe(alumnos.def());
    probe.setInteger(KVA::COD_CURSO, course);
    byCourse.setPrefixRange(probe, 1);
    return byCourse.forEach([&](const KeyAnchor&, const Record& a) {
        if (!a.isFieldEmpty(KVA::APELLIDO_NOMBRE)) {
            out.push_back({a.integer(KVA::LEGAJO), a.rawText(KVA::APELLIDO_NOMBRE)});
        }
        return true;
    });
}

// A new tracking row for a catalogue entry and a student; its number is
// given by the insert.
void fillNewRow(Record& g, const Record& entry, const Student& student)
{
    g.clear();
    g.setInteger(KVG::NRO_LEGAJO, student.legajo);
    g.setInteger(KVG::COD_MATERIA, entry.integer(KVAP::COD_MATERIA));
    g.setInteger(KVG::NRO_ORDEN, entry.integer(KVAP::NRO_ORDEN));
    g.setRawText(KVG::ALUMNO, student.name);
    g.setRawText(KVG::MATERIAS, entry.rawText(KVAP::MATERIAS));
    g.setRawText(KVG::CONTENIDO_PRIORIZADO, entry.rawText(KVAP::CONTENIDO_PRIORIZADO));
    g.setRawMemo(KVG::APRENDIZAJE_TRABAJO, entry.rawMemo(KVAP::APRENDIZAJE_TRABAJO));
    g.setInteger(KVG::COD_CURSO, entry.integer(KVAP::COD_CURSO));
    g.setRawText(KVG::INGRESO, QByteArray::number(entry.integer(KVAP::NRO_REGISTRO)));
    g.setRawText(KVG::OPERADOR, entry.rawText(KVAP::DOCENTE).left(20));
    g.setRawText(KVG::DOCENTE, entry.rawText(KVAP::DOCENTE));
    g.setInteger(KVG::COD_DOCENTE, entry.integer(KVAP::COD_DOCENTE));
}

// How often a run that crossed another station's transaction is done again.
constexpr int kAttempts = 5;

// Nothing of a failed run is kept, so it reports no counts.
SyncResult failure(const QString& error, bool retryable = false)
{
    SyncResult result;
    result.ok = false;
    result.error = error;
    result.retryable = retryable;
    return result;
}

SyncResult failure(const FileManager& f)
{
    return failure(f.name() + QStringLiteral(": ") + f.lastErrorText(), f.mayRetry());
}

// A catalogue that is not there (renamed, moved, written in other capitals
// on a share) would make every tracking row of every subject look orphaned.
SyncResult missingCatalogue(const FileManager& aprende)
{
    return failure(QStringLiteral("%1 is missing: without the catalogue every tracking row would be deleted")
                       .arg(aprende.name()));
}

// The rows, of every subject, whose entry is gone: the groups whose value
// no entry has, each row of them confirmed against the texts of the whole
// catalogue, read only when some group is gone. `allLinks` holds that
// catalogue when it was read; `ofOtherSubjects` counts the rows that are
// not of `subjectCode`. Returns the file that could not be read, or null.
FileManager* collectGoneRows(FileManager& seguir, FileManager& aprende, const GroupValues& kept,
    std::optional<std::vector<QByteArray>> walked, std::int32_t subjectCode,
    std::optional<CatalogueLinks>& allLinks, std::vector<std::int64_t>& orphans, int& ofOtherSubjects)
{
    Status linksRead = Status::Ok;
    const auto gone = [&](const Record& row) {
        if (!allLinks) {
            allLinks.emplace();
            linksRead = readAllLinks(aprende, *allLinks);
        }
        const bool isGone = linksRead == Status::Ok && allLinks->find(row) < 0;
        ofOtherSubjects += isGone && row.integer(KVG::COD_MATERIA) != subjectCode ? 1 : 0;
        return isGone;
    };
    if (collectOrphans(seguir, kept, std::move(walked), gone, orphans) == Status::Error) {
        return &seguir;
    }
    return linksRead == Status::Ok ? nullptr : &aprende;
}

// Creation: catalogue entries in record order, within each the students by
// name, so that new rows are numbered in that order. Two entries with the
// same texts give one row. `existing` holds the links the subject's rows
// already have.
Status createRows(FileManager& seguir, const Catalogue& catalogue, const std::vector<Student>& students,
    std::unordered_set<std::uint64_t>& existing, int& created)
{
    Record row(seguir.def());
    for (const auto& [entry, link] : catalogue.entries) {
        for (const Student& student : students) {
            if (!existing.insert(studentLink(student.legajo, link)).second) {
                continue;
            }
            fillNewRow(row, entry, student);
            if (insertAskingToRenumber(seguir, row) != Status::Ok) {
                return Status::Error;
            }
            ++created;
        }
    }
    return Status::Ok;
}

Status deleteRows(FileManager& seguir, const std::vector<std::int64_t>& orphans, int& deleted)
{
    for (const std::int64_t position : orphans) {
        const Status s = seguir.deleteAt(position);
        if (s == Status::Error) {
            return s;
        }
        deleted += s == Status::Ok ? 1 : 0;
    }
    return Status::Ok;
}

// How a run walks the tracking rows' groups for the rows to delete.
enum class Walk {
    // On a second thread while the rows are created (in a folder). A run
    // that finds rows with marks to delete stops before deleting: their
    // copy is made before anything is written, so the run is done again in
    // turn.
    Beside,
    InTurn,
};

// One run, in one batch: all of it is kept or nothing. `copyFirst` is set
// when a run that walked beside the creation stopped to be done in turn.
SyncResult synchroniseOnce(Dictionary& dict, const Record& subject, Walk walk, bool& copyFirst)
{
    FileManager& aprende = dict.kvaprende.access;
    SyncBatch batch(dict);
    if (FileManager* refused = batch.refused()) {
        return failure(*refused);
    }
    FileManager& seguir = dict.kvseguir.access;
    const std::int32_t subjectCode = subject.integer(KVM::NRO_REGISTRO);
    // Two stations synchronising the same subject at once would each add
    // the rows the other is adding: the second waits for the first's batch
    // to end and then finds its rows.
    BatchLocks& locks = dict.storage().batchLocks();
    if (locks.holdUntilBatchEnds("content sync " + std::to_string(subjectCode)) != Status::Ok) {
        return failure(seguir.name() + QStringLiteral(": ") + locks.errorText(), locks.mayRetry());
    }

    // Started as soon as the batch holds the file, so that the walk sees it
    // as the batch found it.
    std::unique_ptr<IdentityWalk> walker;
    if (walk == Walk::Beside) {
        walker = startGroupWalk(dict.storage(), seguir);
    }

    Catalogue catalogue;
    if (readCatalogue(aprende, subjectCode, catalogue) != Status::Ok) {
        return failure(aprende);
    }
    std::vector<Student> students;
    if (!catalogue.entries.empty()
        && readStudents(dict.kvaluap.access, subject.integer(KVM::COD_CURSO), students) != Status::Ok) {
        return failure(dict.kvaluap.access);
    }

    // The rows that the subject's entries already have: only the subject's
    // own rows are read. A row without an entry never stands in the way of
    // a new row, and no new row is without one.
    std::unordered_set<std::uint64_t> existing;
    if (!students.empty() && forEachRowOfSubject(seguir, subjectCode, [&](std::int64_t, const Record& row) {
            if (const int link = catalogue.links.find(row); link >= 0) {
                existing.insert(studentLink(row.integer(KVG::NRO_LEGAJO), link));
            }
        }) == Status::Error) {
        return failure(seguir);
    }
    SyncResult result;
    // No new row belongs to a group that goes (each has an entry), so the
    // rows to delete are the same before and after the creation.
    const bool createdFirst = walker != nullptr;
    if (createdFirst && createRows(seguir, catalogue, students, existing, result.created) != Status::Ok) {
        return failure(seguir);
    }
    std::vector<std::int64_t> orphans;
    std::optional<CatalogueLinks> allLinks;
    int orphansOfOtherSubjects = 0;
    if (FileManager* unread
        = collectGoneRows(seguir, aprende, catalogue.kept, walker ? walker->values() : std::nullopt,
            subjectCode, allLinks, orphans, orphansOfOtherSubjects)) {
        return failure(*unread);
    }
    // A catalogue that this program has just created empty, because it was
    // missing, is no catalogue: the rows would all go.
    if (!orphans.empty() && aprende.createdHere() && allLinks && allLinks->empty()) {
        return missingCatalogue(aprende);
    }

    // Rows with marks are deleted only once a copy of the files holds them,
    // made before this run writes anything.
    if (createdFirst) {
        bool needed = false;
        if (copyNeededBefore(seguir, orphans, needed) == Status::Error) {
            return failure(seguir);
        }
        if (needed) {
            copyFirst = true;
            return failure(QStringLiteral("the copy of the files comes first"));
        }
    } else {
        const Safeguard safeguard = copyBeforeDeletingMarks(dict, orphans);
        if (!safeguard.ok) {
            return failure(safeguard.error);
        }
        result.copyBeforeDeleting = safeguard.copyPath;
    }
    if ((!createdFirst && createRows(seguir, catalogue, students, existing, result.created) != Status::Ok)
        || deleteRows(seguir, orphans, result.deleted) != Status::Ok) {
        return failure(seguir);
    }
    // A row another program deleted meanwhile is not counted as deleted here.
    result.deletedOfOtherSubjects = std::min(orphansOfOtherSubjects, result.deleted);

    seguir.compact();
    if (FileManager* failed = batch.finish()) {
        return failure(*failed);
    }
    return result;
}

} // namespace

SyncResult synchroniseContents(Dictionary& dict, const Record& subject)
{
    FileManager& aprende = dict.kvaprende.access;
    if (!aprende.isOpen() && aprende.isMissing()) {
        return missingCatalogue(aprende);
    }
    // A run that crossed another station's transaction (a deadlock, a
    // serialization failure on the server) lost its batch, not its work:
    // it is done again from the start, a few times at most.
    SyncResult result;
    // A caller that collects the entries written (the tracking window, to
    // take the rows back with the catalogue change that made them) gets
    // those of the run that took. Without one, nobody needs their ids, and
    // the entries go into the file many rows a statement.
    const bool collected = history::collecting();
    Walk walk = Walk::Beside;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The history of a run whose batch was lost is not anyone's change.
        std::optional<history::WrittenEntries> run;
        if (collected) {
            run.emplace();
        }
        bool copyFirst = false;
        result = synchroniseOnce(dict, subject, walk, copyFirst);
        if (result.ok && run) {
            run->keep();
        }
        if (copyFirst) {
            walk = Walk::InTurn;
            --attempt; // not a failure
            continue;
        }
        if (result.ok || !result.retryable) {
            break;
        }
    }
    return result;
}

} // namespace kv
