/*
 * Keeps the program's file mode in one atomic shared by every thread: fromIni reads it from
 * KVAPP.INI through parseMode, setFileMode stores it, and the apply and make functions give it to
 * paths with chmod and mkdir, folders getting the mode plus search bits.
 */
#include "data/store/record_permissions.h"

#include "data/store/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <sys/stat.h>

namespace kv::permissions {
namespace {

std::atomic<unsigned> currentMode {kOwnerOnly};

bool setMode(const QString& path, unsigned mode)
{
    return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
}

} // namespace

std::optional<unsigned> parseMode(const QString& text)
{
    bool ok = false;
    const unsigned mode = text.trimmed().toUInt(&ok, 8);
    // Octal only; "0644" passes, "0700" fails on the execute bit and "0400" fails for lacking
    // owner write.
    if (!ok || (mode & ~0666u) != 0 || (mode & kOwnerOnly) != kOwnerOnly) {
        return std::nullopt;
    }
    return mode;
}

std::optional<unsigned> fromIni(const QString& dataDir)
{
    IniFile ini;
    ini.load(QDir(dataDir).filePath(QStringLiteral("KVAPP.INI")));
    const auto value = ini.value(QStringLiteral("Datos"), QStringLiteral("Permisos"));
    if (!value || value->trimmed().isEmpty()) {
        return kOwnerOnly;
    }
    return parseMode(*value);
}

void setFileMode(unsigned mode)
{
    currentMode = mode;
}

unsigned fileMode()
{
    return currentMode;
}

unsigned folderMode()
{
    const unsigned mode = currentMode;
    // Each read bit, shifted two places, becomes the matching search bit: 0660 gives 0660 | 0110 =
    // 0770, 0600 gives 0700.
    return mode | ((mode & 0444u) >> 2);
}

bool applyToFile(const QString& path)
{
    return setMode(path, fileMode());
}

bool applyToFolder(const QString& path)
{
    return setMode(path, folderMode());
}

bool makeFolder(const QString& path, bool* created)
{
    if (created) {
        *created = false;
    }
    if (QFileInfo(path).isDir()) {
        return true;
    }
    const QString parent = QFileInfo(QDir::cleanPath(path)).absolutePath();
    // Parents come from mkpath with no mode set here; only the last folder gets the program's
    // mode.
    if (!QDir().mkpath(parent) || !makeNewFolder(path)) {
        return false;
    }
    if (created) {
        *created = true;
    }
    return true;
}

bool makeNewFolder(const QString& path)
{
    // Made with no access for others from the start; the umask can only take
    // bits away, so the mode is set again once the folder is there.
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), static_cast<mode_t>(folderMode() & 0700u)) == 0 && applyToFolder(path);
}

} // namespace kv::permissions
