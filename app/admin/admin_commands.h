#pragma once

// The commands of kvadmin, runnable in-process (tests call run() directly).

#include <QString>
#include <QStringList>
#include <cstdio>

namespace kv::admin {

// kvadmin [--dir DIR | --server CONNINFO] COMMAND ...; returns the exit
// status. Without either option the files are kept on
// `serverFromEnvironment` (KVAPP_SERVER) when it is set, else in the
// current folder.
int run(const QStringList& args, std::FILE* out, std::FILE* err, const QString& serverFromEnvironment = {});

// Whether the command that `args` name draws the sheets (print), which
// needs fonts and so a GUI application; every other command runs without
// one and starts sooner.
bool drawsSheets(const QStringList& args);

} // namespace kv::admin
