#pragma once

// How the windows tell an entry of the history to the teacher: the field by
// the name the teacher knows it by, who made the change and when, and what
// it held before and after.

#include "data/store/history.h"

#include <QString>
#include <span>

namespace kv::history_texts {

// "ETAPA 1", "LOGRADO", "Observación PPI", ...: the name of a field or memo
// by its label ("KVL:FINAL1").
QString fieldName(const QString& label);
// "13/12/2026 10:15:02", in the time of the station that made the change.
QString when(const HistoryEntry& entry);
// "DOCENTE, Prueba (D.N.I. 20345678)", or the command of the line that did
// it ("kvadmin import KVSEGUIR, usuario en equipo").
QString who(const HistoryEntry& entry);
// The field, or what became of the whole row ("Fila agregada", "Fila borrada").
QString what(const HistoryEntry& entry);
// The value before and after; for a whole row, what of it the teacher
// marks ("LOGRADO X, PENDIENTE -, ...").
QString before(const HistoryEntry& entry);
QString after(const HistoryEntry& entry);
// What the entries of one change did to the row the change begins with:
// "ETAPA 1 (vacío) → B".
QString changeMade(std::span<const HistoryEntry> change);
// What an undo of the entries of one change did to the row the change
// begins with, as the teacher is told it: "Se deshizo su cambio: ETAPA 1
// B → (vacío)." (each field from what the change had made it to what it
// holds again).
QString undone(std::span<const HistoryEntry> change);
// The refusal of an undo: who changed what since, and when.
QString changedSince(const HistoryEntry& since);

} // namespace kv::history_texts
