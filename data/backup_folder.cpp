/*
 * Keeps dated copies of the data files in a subfolder of the data folder. makeCopyWith reserves a
 * uniquely named folder with a .partial suffix, lets a filler write into it, and renames it to its
 * stamp name only on success, so list, which accepts only names matching copyName, never sees a
 * copy cut short. makeDailyCopy makes at most one copy per calendar day, and each successful copy
 * is followed by prune, which removes the oldest copies that hold nothing but the program's own
 * files.
 */
#include "data/backup_folder.h"

#include "data/files/all_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace kv::backups {
namespace {

// Used both to name a new copy and, in list, to read a folder name back with
// QDateTime::fromString, so the two uses must share it.
constexpr char kStampFormat[] = "yyyy-MM-dd_HHmmss";

// A copy's name: its moment, and a number when two were made in one second.
const QRegularExpression& copyName()
{
    // Group 1 is the stamp and group 2 the optional number added by reserveFolder; the anchors
    // make a name ending in .partial fail to match.
    static const QRegularExpression re(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}_\\d{6})(?:-(\\d+))?$"));
    return re;
}

// Removes a copy that holds nothing but our files. A folder where anything
// else was put is kept whole.
bool removeCopy(const QString& path)
{
    // The names a copy may hold: each data file and its SQLite journal.
    QStringList ours;
    for (const FileDef* def : allFiles()) {
        ours << dataFileName(*def) << dataFileName(*def) + QStringLiteral("-journal");
    }
    QDir dir(path);
    // Hidden entries count too, so a hidden file put there by hand also keeps the folder.
    const QStringList present = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : present) {
        if (!ours.contains(name)) {
            return false;
        }
    }
    for (const QString& name : present) {
        dir.remove(name);
    }
    // rmdir fails on a folder that still holds anything, so the result is false when an entry
    // could not be removed, and prune does not count that copy.
    return QDir().rmdir(path);
}

// A new empty folder with a name no copy has yet; mkdir is atomic, so two
// programs making a copy in the same second get two folders.
QString reserveFolder(const QString& root, const QString& stamp, const QString& suffix)
{
    // Tries the bare stamp, then stamp-2 up to stamp-99; a number is passed over when its
    // published name already exists or its .partial folder cannot be made, for instance because
    // another program has just made it.
    for (int n = 1; n < 100; ++n) {
        const QString name = n == 1 ? stamp : QStringLiteral("%1-%2").arg(stamp).arg(n);
        const QString path = QDir(root).filePath(name + suffix);
        if (!QFileInfo::exists(QDir(root).filePath(name)) && QDir().mkdir(path)) {
            return path;
        }
    }
    return {};
}

} // namespace

QString folder(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("Copias"));
}

std::vector<Copy> list(const QString& dataDir)
{
    std::vector<Copy> copies;
    const QDir root(folder(dataDir));
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QRegularExpressionMatch match = copyName().match(name);
        if (!match.hasMatch()) {
            continue;
        }
        // A name that matches the pattern but is no real moment, such as a month 13, gives an
        // invalid date and is skipped.
        const QDateTime madeAt = QDateTime::fromString(match.captured(1), QLatin1String(kStampFormat));
        if (madeAt.isValid()) {
            copies.push_back({name, root.filePath(name), madeAt});
        }
    }
    // Stable, so copies made in the same second keep the name order entryList gave them.
    std::stable_sort(
        copies.begin(), copies.end(), [](const Copy& a, const Copy& b) { return a.madeAt < b.madeAt; });
    return copies;
}

CopyResult makeCopy(const QString& dataDir, const QDateTime& now, QString* made)
{
    return makeCopyWith(
        dataDir, now, [&](const QString& target) { return copyDataFiles(dataDir, target); }, made);
}

CopyResult makeCopyWith(const QString& dataDir, const QDateTime& now, const Filler& fill, QString* made)
{
    const QString root = folder(dataDir);
    CopyResult result;
    if (!QDir().mkpath(root)) {
        result.error = QStringLiteral("cannot create the folder %1").arg(root);
        return result;
    }
    // Filled under a name that is not a copy's, published by a rename: a copy
    // cut short never looks like a copy.
    const QString stamp = now.toString(QLatin1String(kStampFormat));
    const QString pending = reserveFolder(root, stamp, QStringLiteral(".partial"));
    if (pending.isEmpty()) {
        result.error = QStringLiteral("cannot create a folder in %1").arg(root);
        return result;
    }
    // The filler's result becomes this call's result, its error and keepFolder included.
    result = fill(pending);
    const QString published = pending.chopped(QStringLiteral(".partial").size());
    if (result.ok && !QDir().rename(pending, published)) {
        result.ok = false;
        result.error = QStringLiteral("cannot rename %1 to %2").arg(pending, published);
    }
    // A failed filler whose folder holds the only way back is still published under its copy name,
    // and the path in its message is changed to match.
    if (!result.ok && result.keepFolder && QDir().rename(pending, published)) {
        result.error.replace(pending, published);
    }
    if (!result.ok) {
        removeCopy(pending);
        return result;
    }
    if (made) {
        *made = published;
    }
    // Pruning runs only after a copy was published, so a failed copy never costs an older one.
    prune(dataDir);
    return result;
}

DailyCopy makeDailyCopy(const QString& dataDir, const QDateTime& now)
{
    const QDate today = now.date();
    for (const Copy& copy : list(dataDir)) {
        // Any copy whose stamp falls on today's date counts, whichever call made it.
        if (copy.madeAt.date() == today) {
            return {DailyCopy::AlreadyMade, copy.path, {}};
        }
    }
    const bool anyDataFile = std::any_of(allFiles().begin(), allFiles().end(),
        [&](const FileDef* def) { return QFileInfo::exists(dataFilePath(dataDir, *def)); });
    if (!anyDataFile) {
        return {DailyCopy::NothingToCopy, {}, {}};
    }
    QString made;
    const CopyResult result = makeCopy(dataDir, now, &made);
    if (!result.ok) {
        return {DailyCopy::Failed, {}, result.error};
    }
    return {DailyCopy::Made, made, {}};
}

int prune(const QString& dataDir, int kept)
{
    const std::vector<Copy> copies = list(dataDir);
    int removed = 0;
    // Works from the oldest end until kept remain: with 7 copies and kept 5, copies 0 and 1 are
    // tried. A copy refused by removeCopy stays and is not counted.
    for (std::size_t i = 0; i + static_cast<std::size_t>(kept) < copies.size(); ++i) {
        removed += removeCopy(copies[i].path) ? 1 : 0;
    }
    return removed;
}

} // namespace kv::backups
