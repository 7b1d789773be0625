#pragma once

// The commands of kvadmin, runnable in-process (tests call run() directly).

#include <QString>
#include <QStringList>
#include <cstdio>
#include <span>

namespace kv::admin {

struct Context;

// A command by the name typed after the options, given what follows it.
struct NamedCommand {
    const char* name;
    int (*run)(const Context&, const QStringList&);
};

// kvadmin [--dir DIR | --server CONNINFO] COMMAND ...; returns the exit
// status. Without either option the files are kept on
// `serverFromEnvironment` (KVAPP_SERVER) when it is set, else in the
// current folder. `added` are commands a program has beyond the common
// ones: the program that draws the sheets adds print.
int run(const QStringList& args, std::FILE* out, std::FILE* err, const QString& serverFromEnvironment = {},
    std::span<const NamedCommand> added = {});

// Whether the command that `args` name draws the sheets (print), which
// needs fonts and so a GUI library: kvadmin hands it to the program that
// draws them, so that every other command starts without loading one.
bool drawsSheets(const QStringList& args);

} // namespace kv::admin
