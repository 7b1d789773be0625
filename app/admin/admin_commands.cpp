/*
 * Parses kvadmin's leading options, settles where the data files are kept and what mode written
 * files get, then hands the first remaining word to a command handler. run() takes --dir, --server
 * and --mode from the front of the arguments in any order, refuses --dir and --server together,
 * and uses the environment's server only when neither was given. It sets the file mode before any
 * command runs, then records kvadmin and its command line as the author of history changes. It
 * looks the command up first in its own table and then in the caller's added commands.
 * drawsSheets() skips the same options to tell whether the command is print.
 */
#include "app/admin/admin_commands.h"

#include "app/admin/admin_context.h"
#include "app/admin/backup_commands.h"
#include "app/admin/copy_command.h"
#include "app/admin/demo_school.h"
#include "app/admin/history_command.h"
#include "app/admin/summary_command.h"
#include "app/admin/sync_command.h"
#include "app/admin/transfer_commands.h"
#include "data/store/history.h"
#include "data/store/record_permissions.h"

#include <QDir>
#include <QFileInfo>
#include <optional>
#include <utility>

namespace kv::admin {
namespace {

// Printed on the error stream with kUsage when no command is given, and on the output stream with
// success for help or --help.
constexpr char kUsageText[]
    = "usage: kvadmin [--mode MODE] [--dir DIR | --server CONNINFO] COMMAND ...\n"
      "       kvadmin --version\n"
      "\n"
      "  import LABEL [--encoding utf-8|windows-1252] [--excel] FILE.csv\n"
      "      add the rows of a CSV file to a data file, all or nothing; the\n"
      "      separator (',' ';' or tab) is the one of the header line; --excel (or\n"
      "      a file with a byte-order mark and ';', as export --excel writes it)\n"
      "      takes off the apostrophe export --excel puts before some texts\n"
      "  export LABEL [--key KEYLABEL] [--excel] [FILE.csv]\n"
      "      write a data file as CSV, in record order or in the order of a key,\n"
      "      to FILE.csv or to standard output; --excel writes what a spreadsheet\n"
      "      set to Spanish opens as it is (';', decimal comma, byte-order mark, an\n"
      "      apostrophe before a text that would run as a formula)\n"
      "  demo\n"
      "      create a demo school in DIR (made when missing) or on the server, only\n"
      "      where the data files hold no records\n"
      "  print progress|contents|summary SUBJECT OUT.pdf\n"
      "      write the progress, contents or summary sheet of a subject (its\n"
      "      KVM:NRO_REGISTRO) as a PDF file\n"
      "  summary SUBJECT [--excel] [FILE.csv]\n"
      "      the figures of a subject at a glance as CSV: per content and per\n"
      "      student the rows marked LOGRADO, EN PROCESO, PENDIENTE, PPI and not\n"
      "      yet, and each student's grade-book marks\n"
      "  sync SUBJECT\n"
      "      bring the tracking rows in line with the content catalogue, as\n"
      "      \"Contenidos\" does: rows for the new entries of the subject whose\n"
      "      KVM:NRO_REGISTRO is SUBJECT, none left for entries that are gone\n"
      "  copy --from DIR|CONNINFO --to DIR|CONNINFO [--replace]\n"
      "      copy every record of the five files from a folder or a server to\n"
      "      another, in record order, all or nothing; a target that holds records\n"
      "      is refused unless --replace is given, which replaces them\n"
      "  history [--subject N] [--student LEGAJO] [--since DATE] [--until DATE]\n"
      "          [--who DNI] [--excel] [FILE.csv]\n"
      "      the changes of KVLIBRETA, KVAPRENDE and KVSEGUIR as CSV, oldest first:\n"
      "      who (D.N.I., name, user and host), when, the record, the field, the\n"
      "      value before and after\n"
      "  history --undo ENTRY\n"
      "      put back the change ENTRY (as listed, e.g. KVSEGUIR:42), unless the\n"
      "      field was changed since\n"
      "  history --prune-before DATE\n"
      "      remove the entries of the days before DATE, after a copy of the files\n"
      "  backup [DEST]\n"
      "      copy the five data files into the folder DEST, or without DEST into a\n"
      "      new dated folder of DIR/Copias (the last 10 copies are kept there)\n"
      "  restore SOURCE\n"
      "      replace the five data files by those of the folder SOURCE (or of the\n"
      "      copy of that name in DIR/Copias), all or nothing; the files as they\n"
      "      were are kept as a new copy first\n"
      "  backups\n"
      "      list the copies in DIR/Copias with their dates and record counts\n"
      "      (backup and restore work on a folder only: a server keeps its data\n"
      "      with its own backups)\n"
      "\n"
      "LABEL is KVLIBRETA, KVAPRENDE, KVMATERIAS, KVALUAP or KVSEGUIR; KEYLABEL a key\n"
      "of that file such as KVA:CLAVE_ALFA. DIR, the folder of the data files,\n"
      "defaults to the current folder. --server CONNINFO, or else the environment\n"
      "variable KVAPP_SERVER, keeps the files on the school server instead: a\n"
      "libpq connection string such as \"host=server dbname=kvapp\" or\n"
      "\"service=kvapp\", without a password (~/.pgpass supplies it).\n"
      "--mode MODE sets the permissions of the files kvadmin writes that hold\n"
      "records (data files, copies, restored files): 0600 by default, owner only,\n"
      "or 0660 to share them with the group (folders then get 0770); without it,\n"
      "[Datos] Permisos= of DIR/KVAPP.INI is used.\n";

// Builds the demo school at ctx.where(), a folder or the server. createDemoSchool fills `error` on
// failure, which is printed with kFailed. On success the text of describeDemo for the summary is
// printed.
int runDemo(const Context& ctx, const QStringList& args)
{
    if (!args.isEmpty()) {
        return usageError(ctx, QStringLiteral("demo takes no arguments"));
    }
    DemoSummary summary;
    QString error;
    if (!createDemoSchool(ctx.where(), &summary, &error)) {
        std::fprintf(ctx.err, "kvadmin: %s\n", qUtf8Printable(error));
        return kFailed;
    }
    std::fputs(qUtf8Printable(describeDemo(summary)), ctx.out);
    return kSucceeded;
}

// The mode of the files written: --mode, or else [Datos] Permisos= of the
// folder's KVAPP.INI (owner only when neither says).
bool takeFileMode(const Context& ctx, const std::optional<QString>& given)
{
    if (given) {
        // An empty result means the text is not an accepted mode. The message is printed here, and
        // run() returns kUsage without printing another.
        const auto mode = permissions::parseMode(*given);
        if (!mode) {
            usageError(ctx,
                QStringLiteral("--mode takes read and write bits with the owner's, such as 0600 or 0660: %1")
                    .arg(*given));
            return false;
        }
        permissions::setFileMode(*mode);
        return true;
    }
    // Without --mode, a value in KVAPP.INI that fromIni does not accept is only a warning: the run
    // goes on with kOwnerOnly.
    const auto mode = permissions::fromIni(ctx.directory);
    if (!mode) {
        print(ctx.err,
            QStringLiteral("kvadmin: [Datos] Permisos= of %1 is not a mode such as 0600 or 0660; files are "
                           "written for their owner only (0600)\n")
                .arg(QDir(ctx.directory).filePath(QStringLiteral("KVAPP.INI"))));
    }
    permissions::setFileMode(mode.value_or(permissions::kOwnerOnly));
    return true;
}

} // namespace

// Skips option pairs as run() does, e.g. "--dir D --mode 0660 print X" moves i through 0, 2 and 4,
// and args[4] is "print". args.value(i) is an empty string past the end, so arguments holding only
// options (or an option missing its value) give false.
bool drawsSheets(const QStringList& args)
{
    // Past the options, each of which takes a value.
    qsizetype i = 0;
    while (i < args.size()
        && (args[i] == QLatin1String("--dir") || args[i] == QLatin1String("--server")
            || args[i] == QLatin1String("--mode"))) {
        i += 2;
    }
    return args.value(i) == QLatin1String("print");
}

int run(const QStringList& args, std::FILE* out, std::FILE* err, const QString& serverFromEnvironment,
    std::span<const NamedCommand> added)
{
    // The current folder with no server, until the options say otherwise.
    Context ctx {QStringLiteral("."), out, err, {}};
    QStringList rest = args;
    bool dirGiven = false;
    bool serverGiven = false;
    std::optional<QString> modeGiven;
    // Options are taken only before the command. A repeated option keeps its last value. An option
    // after the command is left in `rest` for the command.
    while (!rest.isEmpty()
        && (rest.front() == QLatin1String("--dir") || rest.front() == QLatin1String("--server")
            || rest.front() == QLatin1String("--mode"))) {
        if (rest.front() == QLatin1String("--mode")) {
            if (rest.size() < 2) {
                return usageError(ctx, QStringLiteral("--mode needs a mode such as 0600 or 0660"));
            }
            // The mode is only checked later in takeFileMode, after the place of the files is
            // settled, so a bad --mode is reported after a bad --dir or --server.
            modeGiven = rest[1];
            rest.remove(0, 2);
            continue;
        }
        const bool dir = rest.front() == QLatin1String("--dir");
        if (rest.size() < 2) {
            return usageError(ctx,
                dir ? QStringLiteral("--dir needs a folder")
                    : QStringLiteral("--server needs a connection string"));
        }
        (dir ? ctx.directory : ctx.server) = rest[1];
        (dir ? dirGiven : serverGiven) = true;
        rest.remove(0, 2);
    }
    // Each of the two options names a place, and only one can be used.
    if (dirGiven && serverGiven) {
        return usageError(
            ctx, QStringLiteral("--dir and --server name two places for the data files; give one"));
    }
    // The demo school is the one command that makes its folder.
    if (dirGiven && !QFileInfo(ctx.directory).isDir() && rest.value(0) != QLatin1String("demo")) {
        // Checked before the server options, so a missing folder is reported even when the
        // environment names a server.
        return usageError(ctx, QStringLiteral("no such folder: %1").arg(ctx.directory));
    }
    if (serverGiven) {
        // A connection string of only spaces counts as none.
        if (ctx.server.trimmed().isEmpty()) {
            return usageError(ctx, QStringLiteral("--server needs a connection string"));
        }
        // passwordRefusal returns the message to print, or an empty string when the string is
        // accepted.
        if (const QString refusal = passwordRefusal(ctx.server, QStringLiteral("the --server option"));
            !refusal.isEmpty()) {
            return usageError(ctx, refusal);
        }
    } else if (!dirGiven) {
        // An explicit folder wins over the environment's server, which is
        // refused as the option is when it holds a password.
        ctx.server = serverFromEnvironment.trimmed();
        // The variable is trimmed, so one that is unset or only spaces leaves ctx.server empty and
        // the files are taken from the current folder.
        if (const QString refusal = passwordRefusal(ctx.server, QStringLiteral("the KVAPP_SERVER variable"));
            !refusal.isEmpty()) {
            return usageError(ctx, refusal);
        }
    }
    // The mode is set for every command, including help and an unknown one.
    if (!takeFileMode(ctx, modeGiven)) {
        return kUsage;
    }
    if (rest.isEmpty()) {
        std::fputs(kUsageText, err);
        return kUsage;
    }
    // takeFirst leaves `rest` holding only the command's own arguments.
    const QString command = rest.takeFirst();
    // Every change this run makes is recorded as kvadmin's, with its command.
    history::setAuthor({}, QStringLiteral("kvadmin"),
        (QStringList {QStringLiteral("kvadmin"), command} + rest).join(QLatin1Char(' ')));
    // Built once. Built-in commands are searched before `added`, so an added command named like a
    // built-in one is never reached.
    static const NamedCommand kCommands[] = {
        {"import", runImport},
        {"export", runExport},
        {"sync", runSync},
        {"summary", runSummary},
        {"backup", runBackup},
        {"restore", runRestore},
        {"backups", runListBackups},
        {"demo", runDemo},
        {"copy", runCopy},
        {"history", runHistory},
    };
    // Two passes: the built-in table first, then the commands the calling program adds, such as
    // print.
    for (const std::span<const NamedCommand> commands : {std::span<const NamedCommand>(kCommands), added}) {
        for (const auto& [name, handler] : commands) {
            if (command == QLatin1String(name)) {
                return handler(ctx, rest);
            }
        }
    }
    // Checked after both tables, so help works without being in either table.
    if (command == QLatin1String("help") || command == QLatin1String("--help")) {
        std::fputs(kUsageText, out);
        return kSucceeded;
    }
    // Anything else, including an option placed after the others were taken, ends as an unknown
    // command.
    return usageError(ctx, QStringLiteral("unknown command '%1'").arg(command));
}

} // namespace kv::admin
