#include "data/store/file_placement.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kv::placement {
namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

QString stageBeside(const QString& target, QString* error)
{
    const QFileInfo info(target);
    // A leading dot keeps the unfinished file out of ordinary listings.
    QTemporaryFile staged(
        info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".new-XXXXXX"));
    staged.setAutoRemove(false);
    if (!staged.open()) {
        *error = staged.errorString();
        return {};
    }
    return staged.fileName();
}

Outcome placeWithoutReplacing(const QString& staged, const QString& target, QString* error)
{
    const QByteArray from = QFile::encodeName(staged);
    const QByteArray to = QFile::encodeName(target);
    int code = 0;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        return Outcome::Placed;
    }
    code = errno;
    if (code == EINVAL || code == ENOSYS || code == ENOTSUP) {
        // A file system without the exclusive rename: a hard link fails just
        // the same when the name is taken.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return Outcome::Placed;
        }
        code = errno;
    }
    ::unlink(from.constData());
    if (code == EEXIST) {
        return Outcome::Taken;
    }
    *error = systemError(code);
    return Outcome::Failed;
}

} // namespace kv::placement
