/*
 * Runs kvadmin in this process, with its output and errors written to temporary files. Both are
 * then read back, so a test can check the exit code and the printed text.
 */
#pragma once

// Runs a kvadmin command in-process and collects what it printed.

#include "app/admin/admin_commands.h"
#include "app/admin_sheets/print_command.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>

namespace kv::test {

struct AdminOutcome {
    int code;
    QByteArray out;
    QString err;
    QString outText() const { return QString::fromUtf8(out); }
};

inline QByteArray drainFile(std::FILE* f)
{
    // Writing left the position at the end, so the file is rewound before it is read in 4096-byte
    // chunks.
    std::rewind(f);
    QByteArray bytes;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
        bytes.append(buf, static_cast<qsizetype>(n));
    }
    return bytes;
}

// kvadmin --dir DIR ARGS..., the sheets' commands included.
inline AdminOutcome runAdmin(const QString& dir, QStringList args)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), &std::fclose);
    // An empty dir adds no --dir option; otherwise it goes ahead of the caller's arguments.
    if (!dir.isEmpty()) {
        args.prepend(dir);
        args.prepend(QStringLiteral("--dir"));
    }
    const int code = admin::run(args, out.get(), err.get(), {}, admin::kSheetCommands);
    return {code, drainFile(out.get()), QString::fromUtf8(drainFile(err.get()))};
}

} // namespace kv::test
