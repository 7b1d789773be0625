/*
 * Implements the summary command. parseArgs gives the subject number, an optional output path and
 * the spreadsheet flag. runSummary opens the session to read, opens three files on the server,
 * reads the ClassSummary and writes it through writeSummary either to a file or to the output
 * stream. Every byte goes through one sink that remembers the first failed write, so any failure
 * is reported once at the end; for a file, QSaveFile's commit is then not reached.
 */
#include "app/admin/summary_command.h"

#include "data/access/class_summary.h"
#include "data/csv/csv_writer.h"

#include <QSaveFile>

namespace kv::admin {
namespace {

struct SummaryArgs {
    std::int32_t subject = 0;
    QString output; // empty: the output stream
    bool spreadsheet = false;
};

std::optional<SummaryArgs> parseArgs(const Context& ctx, const QStringList& args)
{
    SummaryArgs parsed;
    QStringList positional;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--excel")) {
            parsed.spreadsheet = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            usageError(ctx, QStringLiteral("unknown option '%1' for summary").arg(arg));
            return std::nullopt;
        } else {
            positional << arg;
        }
    }
    // value(0) is empty when no word was given, so toInt fails as well. For example, "summary 12
    // out.csv" gives subject 12 and output out.csv, while "summary x" is refused.
    bool isNumber = false;
    parsed.subject = positional.value(0).toInt(&isNumber);
    if (positional.isEmpty() || positional.size() > 2 || !isNumber) {
        usageError(
            ctx, QStringLiteral("summary needs a subject number: summary SUBJECT [--excel] [FILE.csv]"));
        return std::nullopt;
    }
    // value(1) is empty when only the subject was given, and an empty output selects the output
    // stream.
    parsed.output = positional.value(1);
    return parsed;
}

// One row per content, then one per student: what it is, the student's
// number, the content or the name, the learning, the rows of each mark and
// the student's grade-book marks.
void writeSummary(const ClassSummary& summary, csv::RowWriter& out)
{
    // Every cell, numbers included, goes through addStoredText.
    auto text = [&out](const QString& value) { out.addStoredText(value.toStdString(), false); };
    auto number = [&](int value) { text(QString::number(value)); };
    // There are twelve columns: four descriptive ones, five learning counts and three stage marks.
    // The rows line up with them only while kLearnings yields five values and kStages and
    // stageMarks fill three cells.
    const char* header[] = {"kind", "legajo", "name", "learning", "LOGRADO", "EN PROCESO", "PENDIENTE", "PPI",
        "SIN MARCAR", "ETAPA 1", "ETAPA 2", "ANUAL"};
    for (const char* h : header) {
        text(QString::fromLatin1(h));
    }
    out.endRow();
    auto counts = [&](const LearningCounts& c) {
        for (Learning l : kLearnings) {
            number(c[l]);
        }
    };
    for (const ContentFigures& c : summary.contents) {
        text(QStringLiteral("content"));
        // Content rows leave the student number empty and add one empty cell per stage, so they
        // keep the same columns as student rows.
        text({});
        text(c.content);
        text(c.learning);
        counts(c.counts);
        for (int stage = 0; stage < kStages; ++stage) {
            text({});
        }
        out.endRow();
    }
    for (const StudentFigures& s : summary.students) {
        text(QStringLiteral("student"));
        number(s.legajo);
        text(s.name);
        text({});
        counts(s.counts);
        for (const QString& mark : s.stageMarks) {
            text(mark);
        }
        out.endRow();
    }
}

} // namespace

int runSummary(const Context& ctx, const QStringList& args)
{
    const auto parsed = parseArgs(ctx, args);
    if (!parsed) {
        return kUsage;
    }
    Session session(ctx);
    session.openToRead();
    Dictionary& dict = session.dictionary;
    for (DataFile* file : {&dict.kvaprende, &dict.kvseguir, &dict.kvlibreta}) {
        if (!openOnServer(ctx, file->access)) {
            return kFailed;
        }
    }
    // The output path is checked before the summary is read, so a refused path fails without
    // reading any records.
    if (!parsed->output.isEmpty() && !checkNotADataFile(session, ctx, parsed->output)) {
        return kFailed;
    }
    ClassSummary summary;
    if (readClassSummary(dict, parsed->subject, summary) != Status::Ok) {
        return kFailed; // the file's message is out
    }

    // The QSaveFile is built even for an empty path but is opened only when a path was given;
    // otherwise the sink writes to ctx.out.
    QSaveFile file(parsed->output);
    if (!parsed->output.isEmpty() && !file.open(QIODevice::WriteOnly)) {
        print(ctx.err,
            QStringLiteral("kvadmin: cannot write %1: %2\n").arg(parsed->output, file.errorString()));
        return kFailed;
    }
    bool written = true;
    // After one short write the sink makes no further writes and keeps returning false, because
    // written is tested first.
    const csv::ByteSink sink = [&](const QByteArray& bytes) {
        const auto n = static_cast<std::size_t>(bytes.size());
        written = written
            && (parsed->output.isEmpty() ? std::fwrite(bytes.constData(), 1, n, ctx.out) == n
                                         : file.write(bytes) == bytes.size());
        return written;
    };
    {
        // The writer lives in its own block and is flushed inside it, so all rows have reached the
        // sink before written is checked below.
        csv::RowWriter out(
            sink, parsed->spreadsheet ? csv::OutputFormat::spreadsheet() : csv::OutputFormat {});
        // For spreadsheet output, the UTF-8 byte order mark goes through the same sink ahead of
        // the rows.
        if (parsed->spreadsheet) {
            sink(QByteArray("\xEF\xBB\xBF"));
        }
        writeSummary(summary, out);
        out.flush();
    }
    // With no path, the stream is flushed so that a failure still in its buffer also counts; with
    // a path, commit reports it instead.
    written = written && (!parsed->output.isEmpty() || std::fflush(ctx.out) == 0);
    if (!written || (!parsed->output.isEmpty() && !file.commit())) {
        print(ctx.err,
            QStringLiteral("kvadmin: cannot write %1\n")
                .arg(parsed->output.isEmpty() ? QStringLiteral("the output") : parsed->output));
        return kFailed;
    }
    // The confirmation is printed only when a file was written, since otherwise ctx.out holds the
    // CSV itself.
    if (!parsed->output.isEmpty()) {
        print(ctx.out,
            QStringLiteral("Wrote the summary of subject %1 to %2: %3 contents, %4 students.\n")
                .arg(parsed->subject)
                .arg(parsed->output)
                .arg(summary.contents.size())
                .arg(summary.students.size()));
    }
    return kSucceeded;
}

} // namespace kv::admin
