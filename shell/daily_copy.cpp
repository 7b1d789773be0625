/*
 * Makes the day's copy of the data files unless running on a server, and turns a failed copy into
 * a notice naming the backup folder.
 */
#include "shell/daily_copy.h"

#include "data/backup/backup_folder.h"

#include <QDir>

namespace kv {

void makeDailyCopy(AppState& app, const QDateTime& now)
{
    if (app.where.onServer()) {
        return;
    }
    const backups::DailyCopy copy = backups::makeDailyCopy(app.directory(), now);
    if (copy.outcome == backups::DailyCopy::Failed) {
        app.errors.showMessage(Msg::DailyCopyFailed,
            {QDir::toNativeSeparators(backups::folder(app.directory())), {}, copy.error});
    }
}

} // namespace kv
