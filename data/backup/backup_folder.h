#pragma once

// The backups folder: "Copias" beside the data files, one subfolder per copy
// named after the moment it was made ("2026-12-12_081502"), the last ten
// kept. Only real folders with such a name are ours, and one is removed only
// while it holds nothing but our files; nothing else in "Copias" is ever
// removed, and a link there is never followed. A copy is filled under the
// name "….partial", locked while it is filled; one whose maker was killed
// is removed by the next copy.

#include "data/backup/data_copy.h"
#include "data/store/storage.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

namespace kv::backups {

QString folder(const QString& dataDir);

struct Copy {
    QString name; // "2026-12-12_081502"
    QString path;
    QDateTime madeAt;
};

// Our copies, oldest first (links named like a copy are not ours).
std::vector<Copy> list(const QString& dataDir);

// Fills a new folder; the folder is published as a copy only when it succeeds.
using Filler = std::function<CopyResult(const QString& folder)>;

// Makes a new dated copy with `fill` (by default a copy of the data files of
// `dataDir`), then removes the oldest copies beyond the last kCopiesKept.
// `made` receives the path of the new copy.
CopyResult makeCopy(const QString& dataDir, const QDateTime& now, QString* made = nullptr);
CopyResult makeCopyWith(
    const QString& dataDir, const QDateTime& now, const Filler& fill, QString* made = nullptr);

// The copy of the first start of the day: made only when no copy of that day
// exists and there is something to copy.
struct DailyCopy {
    enum Outcome { Made, AlreadyMade, NothingToCopy, Failed } outcome;
    QString path; // the new copy, when made
    QString error; // when failed
};
DailyCopy makeDailyCopy(const QString& dataDir, const QDateTime& now);

// Removes the oldest copies beyond `kept`; returns how many were removed.
int prune(const QString& dataDir, int kept = kCopiesKept);

} // namespace kv::backups
