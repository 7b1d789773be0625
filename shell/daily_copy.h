#pragma once

// The copy of the data files made when KVAPP starts for the first time in a
// day. It never stops the start: a failure is a notice, nothing more. On a
// school server there is no folder of files to copy: the server's own
// backups keep the data, and no copy is made.

#include "shell/app_state.h"

#include <QDateTime>

namespace kv {

void makeDailyCopy(AppState& app, const QDateTime& now = QDateTime::currentDateTime());

} // namespace kv
