#pragma once

// The question asked before the catalogue drops the marks of an entry's
// tracking rows: when the content or the learning of an entry whose rows
// hold marks or observations is changed, and when such an entry is deleted.
// It names how many students have marks for the entry.

#include "data/access/dictionary.h"

class QWidget;

namespace kv {

// The students whose marks or observations go with `entry` (a KVAPRENDE
// record as stored) when its wording goes: 0 when another entry of the
// catalogue has the same wording, since the rows stay that entry's; -1 when
// the files could not be read (the file layer has said so).
int studentsWithMarksFor(Dictionary& dict, const Record& entry);

enum class RewordingAnswer { KeepMarks, StartBlank, Back };
enum class DeletingAnswer { Delete, Back };

// `students` as studentsWithMarksFor() gives it (more than 0, or -1).
RewordingAnswer askBeforeRewording(QWidget* parent, int students);
DeletingAnswer askBeforeDeleting(QWidget* parent, int students);

} // namespace kv
