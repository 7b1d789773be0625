#pragma once

// The content synchronisation done the slow, literal way, to check the real
// one against: every search is a scan of a whole file in record order (the
// students in the order of KVA:CLAVE_ALFA), nested exactly as the command
// goes, each new row added in two writes (added, then completed), and
// every row without an entry deleted as the scan meets it. When adding a
// row fails the run stops and nothing of it is kept.
//
// A scan reads its file as a cursor does, one statement stepped from row to
// row into its record, not one query for each next record.

#include "data/access/dictionary.h"
#include "data/files/kvaluap.h"
#include "data/files/kvaprende.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace kv::test {

struct ReferenceResult {
    bool ok = true;
    int created = 0;
    int deleted = 0;
};

// Texts are equal once padded with spaces to the same length.
inline bool samePadded(QByteArray a, QByteArray b)
{
    const qsizetype n = std::max(a.size(), b.size());
    return a.leftJustified(n, ' ') == b.leftJustified(n, ' ');
}

// Steps through the rows of `file`, in record order or in the order of
// `key`, each read into `into`; `visit(position)` returns false
// to stop. False when the file could not be read.
template <class Visit> bool scan(FileManager& file, Record& into, Visit visit, int key = -1)
{
    RecordStore* store = file.store();
    if (!store) {
        return false;
    }
    constexpr int kAll = std::numeric_limits<int>::max();
    if (key < 0) {
        return store->readRecordOrder(0, kAll, into, [&](std::int64_t position, const Record&) {
            return visit(position);
        }) == Status::Ok;
    }
    return store->readKeyRange(key, {}, Direction::Forward, std::nullopt, kAll, into,
               [&](const KeyAnchor& row, const Record&) { return visit(row.position); })
        == Status::Ok;
}

inline ReferenceResult referenceSync(Dictionary& dict, const Record& subject)
{
    FileManager& aprende = dict.kvaprende.access;
    FileManager& alumnos = dict.kvaluap.access;
    FileManager& seguir = dict.kvseguir.access;
    Record e(dict.kvaprende.access.def());
    Record a(dict.kvaluap.access.def());
    Record g(dict.kvseguir.access.def());
    FileManager* const batch[] = {&aprende, &alumnos, &seguir, &dict.kvmaterias.access};
    for (FileManager* f : batch) {
        f->beginBatch();
    }
    auto stop = [&] {
        for (FileManager* f : batch) {
            f->abandonBatch();
        }
        return ReferenceResult {false, 0, 0};
    };

    ReferenceResult result;
    bool failed = false;
    const std::int32_t subjectCode = subject.integer(KVM::NRO_REGISTRO);
    // Adds the row of the entry and the student read last, unless the
    // file has it.
    auto addRow = [&] {
        bool found = false;
        const bool read = scan(seguir, g, [&](std::int64_t) {
            found = g.integer(KVG::NRO_LEGAJO) == a.integer(KVA::LEGAJO)
                && g.integer(KVG::COD_MATERIA) == subjectCode
                && samePadded(g.rawText(KVG::CONTENIDO_PRIORIZADO), e.rawText(KVAP::CONTENIDO_PRIORIZADO))
                && samePadded(g.rawMemo(KVG::APRENDIZAJE_TRABAJO), e.rawMemo(KVAP::APRENDIZAJE_TRABAJO));
            return !found;
        });
        if (!read) {
            return false;
        }
        if (found) {
            return true;
        }
        // `g` still holds the last row read; the insert numbers it.
        g.setInteger(KVG::NRO_REGISTRO, 0);
        if (seguir.tryInsert(g) != Status::Ok) {
            return false;
        }
        g.setInteger(KVG::NRO_LEGAJO, a.integer(KVA::LEGAJO));
        g.setInteger(KVG::COD_MATERIA, e.integer(KVAP::COD_MATERIA));
        g.setInteger(KVG::NRO_ORDEN, e.integer(KVAP::NRO_ORDEN));
        g.setRawText(KVG::ALUMNO, a.rawText(KVA::APELLIDO_NOMBRE));
        g.setRawText(KVG::MATERIAS, e.rawText(KVAP::MATERIAS));
        g.setRawText(KVG::CONTENIDO_PRIORIZADO, e.rawText(KVAP::CONTENIDO_PRIORIZADO));
        g.setRawMemo(KVG::APRENDIZAJE_TRABAJO, e.rawMemo(KVAP::APRENDIZAJE_TRABAJO));
        for (int mark : {KVG::LOGRADO, KVG::PENDIENTE, KVG::ENPROCESO, KVG::PPI, KVG::VALORACION_FINAL}) {
            g.clearField(mark);
        }
        g.setRawMemo(KVG::OBSPPI, {});
        g.setInteger(KVG::COD_CURSO, e.integer(KVAP::COD_CURSO));
        g.setRawText(KVG::INGRESO, QByteArray::number(e.integer(KVAP::NRO_REGISTRO)));
        g.setRawText(KVG::OPERADOR, e.rawText(KVAP::DOCENTE).left(20));
        g.setRawText(KVG::DOCENTE, e.rawText(KVAP::DOCENTE));
        g.setInteger(KVG::COD_DOCENTE, e.integer(KVAP::COD_DOCENTE));
        if (seguir.tryUpdate(g) != Status::Ok) {
            return false;
        }
        ++result.created;
        return true;
    };
    const bool created = scan(aprende, e, [&](std::int64_t) {
        if (e.integer(KVAP::COD_MATERIA) != subjectCode) {
            return true;
        }
        const bool read = scan(
            alumnos, a,
            [&](std::int64_t) {
                failed = a.integer(KVA::COD_CURSO) == subject.integer(KVM::COD_CURSO) && !addRow();
                return !failed;
            },
            KVA::CLAVE_ALFA);
        failed = failed || !read;
        return !failed;
    });
    if (!created || failed) {
        return stop();
    }

    const bool removed = scan(seguir, g, [&](std::int64_t position) {
        int auxiliarCurso = 1;
        failed = !scan(aprende, e, [&](std::int64_t) {
            if (e.integer(KVAP::COD_MATERIA) == g.integer(KVG::COD_MATERIA)
                && samePadded(e.rawText(KVAP::CONTENIDO_PRIORIZADO), g.rawText(KVG::CONTENIDO_PRIORIZADO))
                && samePadded(e.rawMemo(KVAP::APRENDIZAJE_TRABAJO), g.rawMemo(KVG::APRENDIZAJE_TRABAJO))) {
                auxiliarCurso = 0;
            }
            return auxiliarCurso == 1;
        });
        // Deleting the row the cursor stands on leaves the cursor going on.
        if (!failed && auxiliarCurso == 1 && seguir.deleteAt(position) == Status::Ok) {
            ++result.deleted;
        }
        return !failed;
    });
    if (!removed || failed) {
        return stop();
    }
    seguir.compact();
    for (FileManager* f : batch) {
        f->endBatch();
    }
    return result;
}

} // namespace kv::test
