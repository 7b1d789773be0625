#include "data/backup/backup_folder.h"

#include "data/files/all_files.h"
#include "data/store/record_permissions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kv::backups {
namespace {

constexpr char kStampFormat[] = "yyyy-MM-dd_HHmmss";

// A copy's name: its moment, and a number when two were made in one second.
const QRegularExpression& copyName()
{
    static const QRegularExpression re(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}_\\d{6})(?:-(\\d+))?$"));
    return re;
}

// A folder opened without following a link, so that what is looked at and
// removed is the folder itself and never what a link points at.
class FolderHandle {
public:
    FolderHandle() = default;
    FolderHandle(int at, const QString& name)
        : fd_(::openat(
            at, QFile::encodeName(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    FolderHandle(FolderHandle&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    FolderHandle& operator=(FolderHandle&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~FolderHandle()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // The lock a copy being filled holds until it is published or removed.
    bool lock(bool wait) { return ::flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0; }
    // False once the folder was removed under this handle.
    bool stillThere() const
    {
        struct stat info { };
        return ::fstat(fd_, &info) == 0 && info.st_nlink > 0;
    }

private:
    int fd_ = -1;
};

// The names a copy may hold: the five files and their journals.
const QStringList& namesInACopy()
{
    static const QStringList names = [] {
        QStringList ours;
        for (const FileDef* def : allFiles()) {
            ours << dataFileName(*def) << dataFileName(*def) + QStringLiteral("-journal");
        }
        return ours;
    }();
    return names;
}

// The entries of an open folder; nothing when one is not a plain file of a
// copy (another name, a link, a folder).
std::optional<QStringList> filesOfACopy(const FolderHandle& folder)
{
    DIR* listing = ::fdopendir(::dup(folder.fd()));
    if (!listing) {
        return std::nullopt;
    }
    QStringList names;
    bool onlyOurs = true;
    while (const dirent* entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String("..")) {
            continue;
        }
        struct stat info { };
        if (!namesInACopy().contains(name)
            || ::fstatat(folder.fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(info.st_mode)) {
            onlyOurs = false;
            break;
        }
        names << name;
    }
    ::closedir(listing);
    return onlyOurs ? std::optional(names) : std::nullopt;
}

// Removes the copy `name` of `root` when it is a real folder holding nothing
// but our files. A link is never followed (nor removed), and a folder where
// anything else was put is kept whole. `unlessBusy`: a folder whose lock
// another program holds (a copy being made) is left alone.
bool removeCopy(const FolderHandle& root, const QString& name, bool unlessBusy = false)
{
    FolderHandle copy(root.fd(), name);
    if (!copy.isOpen() || (unlessBusy && !copy.lock(false))) {
        return false;
    }
    const auto files = filesOfACopy(copy);
    if (!files) {
        return false;
    }
    for (const QString& file : *files) {
        ::unlinkat(copy.fd(), QFile::encodeName(file).constData(), 0);
    }
    return ::unlinkat(root.fd(), QFile::encodeName(name).constData(), AT_REMOVEDIR) == 0;
}

FolderHandle openRoot(const QString& root)
{
    // The backups folder itself may be a link (to a stick, another disk).
    return FolderHandle(AT_FDCWD, root);
}

// A new empty folder with a name no copy has yet, locked while it is
// filled; mkdir is atomic, so two programs making a copy in the same second
// get two folders.
struct Reserved {
    QString path;
    FolderHandle handle;
};
Reserved reserveFolder(const QString& root, const QString& stamp, const QString& suffix)
{
    for (int n = 1; n < 100; ++n) {
        const QString name = n == 1 ? stamp : QStringLiteral("%1-%2").arg(stamp).arg(n);
        const QString path = QDir(root).filePath(name + suffix);
        if (QFileInfo::exists(QDir(root).filePath(name)) || !permissions::makeNewFolder(path)) {
            continue;
        }
        FolderHandle handle(AT_FDCWD, path);
        // A next copy that cleaned the folder up before the lock was taken
        // removed it: another name then.
        if (handle.isOpen() && handle.lock(true) && handle.stillThere()) {
            return {path, std::move(handle)};
        }
    }
    return {};
}

// Copies cut short (a program killed while it filled one) are removed: a
// folder named like a copy being made whose lock nobody holds.
void removeAbandoned(const QString& root)
{
    const FolderHandle rootHandle = openRoot(root);
    if (!rootHandle.isOpen()) {
        return;
    }
    const QString suffix = QStringLiteral(".partial");
    for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (name.endsWith(suffix) && copyName().match(name.chopped(suffix.size())).hasMatch()) {
            removeCopy(rootHandle, name, true);
        }
    }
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
    for (const QString& name :
        root.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name)) {
        const QRegularExpressionMatch match = copyName().match(name);
        if (!match.hasMatch()) {
            continue;
        }
        const QDateTime madeAt = QDateTime::fromString(match.captured(1), QLatin1String(kStampFormat));
        if (madeAt.isValid()) {
            copies.push_back({name, root.filePath(name), madeAt});
        }
    }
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
    if (!permissions::makeFolder(root)) {
        result.error = QStringLiteral("cannot create the folder %1").arg(root);
        return result;
    }
    removeAbandoned(root);
    // Filled under a name that is not a copy's, published by a rename: a copy
    // cut short never looks like a copy.
    const QString stamp = now.toString(QLatin1String(kStampFormat));
    const Reserved reserved = reserveFolder(root, stamp, QStringLiteral(".partial"));
    const QString& pending = reserved.path;
    if (pending.isEmpty()) {
        result.error = QStringLiteral("cannot create a folder in %1").arg(root);
        return result;
    }
    result = fill(pending);
    const QString published = pending.chopped(QStringLiteral(".partial").size());
    if (result.ok && !QDir().rename(pending, published)) {
        result.ok = false;
        result.error = QStringLiteral("cannot rename %1 to %2").arg(pending, published);
    }
    if (!result.ok && result.keepFolder && QDir().rename(pending, published)) {
        result.error.replace(pending, published);
    }
    if (!result.ok) {
        removeCopy(openRoot(root), QFileInfo(pending).fileName());
        return result;
    }
    if (made) {
        *made = published;
    }
    prune(dataDir);
    return result;
}

DailyCopy makeDailyCopy(const QString& dataDir, const QDateTime& now)
{
    const QDate today = now.date();
    for (const Copy& copy : list(dataDir)) {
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
    const FolderHandle root = openRoot(folder(dataDir));
    int removed = 0;
    for (std::size_t i = 0; root.isOpen() && i + static_cast<std::size_t>(kept) < copies.size(); ++i) {
        removed += removeCopy(root, copies[i].name) ? 1 : 0;
    }
    return removed;
}

} // namespace kv::backups
