/*
 * Implements the print command, which writes a PDF for a subject. runPrint sends "summary" to
 * printSummary and every other sheet name through parsePrintArguments to printSheet. Both paths
 * open a Session to read, check the output path with checkNotADataFile and look the subject up in
 * kvmaterias by CLAVE_PRINCIPAL. They then build a sheets document, give it to writeSheetPdf and
 * report what was written. printSummary also reads the class summary and the weeks; printSheet
 * reads the data file the chosen sheet definition names.
 */
#include "app/admin_sheets/print_command.h"

#include "data/access/class_summary.h"
#include "data/files/kvmaterias.h"
#include "sheets/sheet_definition.h"
#include "sheets/sheet_pdf.h"
#include "sheets/summary_sheet.h"
#include "sheets/summary_weeks.h"

namespace kv::admin {

// Returns either a filled request or the usage message. It knows only progress and contents, so
// runPrint must take summary out first.
std::variant<PrintRequest, QString> parsePrintArguments(const QStringList& args)
{
    // Exactly three words are expected, in order: sheet name, subject number and PDF path, for
    // example "contents 12 out.pdf".
    if (args.size() != 3) {
        return QStringLiteral("print needs a sheet, a subject and a file: "
                              "print progress|contents SUBJECT OUT.pdf");
    }
    PrintRequest request;
    request.sheetName = args[0];
    if (args[0] == QLatin1String("progress")) {
        request.sheet = &sheets::progressSheet();
    } else if (args[0] == QLatin1String("contents")) {
        request.sheet = &sheets::contentsSheet();
    } else {
        return QStringLiteral("unknown sheet '%1' (progress or contents)").arg(args[0]);
    }
    bool isNumber = false;
    // A word that toInt does not read as a number is refused, with the word quoted in the message.
    request.subject = args[1].toInt(&isNumber);
    if (!isNumber) {
        return QStringLiteral("the subject is a number (KVM:NRO_REGISTRO), not '%1'").arg(args[1]);
    }
    request.output = args[2];
    return request;
}

int runPrint(const Context& ctx, const QStringList& args)
{
    // summary is tested before parsePrintArguments, which does not know it. With a wrong word
    // count, "print summary 12" falls through and gets parsePrintArguments' message instead.
    if (args.size() == 3 && args[0] == QLatin1String("summary")) {
        bool isNumber = false;
        const std::int32_t subject = args[1].toInt(&isNumber);
        if (!isNumber) {
            return usageError(
                ctx, QStringLiteral("the subject is a number (KVM:NRO_REGISTRO), not '%1'").arg(args[1]));
        }
        return printSummary(ctx, subject, args[2]);
    }
    const std::variant<PrintRequest, QString> parsed = parsePrintArguments(args);
    if (const QString* error = std::get_if<QString>(&parsed)) {
        return usageError(ctx, *error);
    }
    return printSheet(ctx, std::get<PrintRequest>(parsed));
}

int printSummary(const Context& ctx, std::int32_t subject, const QString& output)
{
    Session session(ctx);
    session.openToRead();
    Dictionary& dict = session.dictionary;
    // The output path is checked before any data file is read, so a refused path fails without
    // reading.
    if (!checkNotADataFile(session, ctx, output)) {
        return kFailed;
    }
    // Stops at the first of the three files that openOnServer refuses.
    for (DataFile* file : {&dict.kvaprende, &dict.kvseguir, &dict.kvlibreta}) {
        if (!openOnServer(ctx, file->access)) {
            return kFailed;
        }
    }
    DataFile& subjects = dict.kvmaterias;
    Record subjectRecord(subjects.access.def());
    subjectRecord.setInteger(KVM::NRO_REGISTRO, subject);
    // A missing kvmaterias and a failed fetch give the same message. isMissing is tested first, so
    // no fetch runs on a missing file.
    if (subjects.access.isMissing()
        || subjects.access.fetch(KVM::CLAVE_PRINCIPAL, subjectRecord, subjectRecord) != Status::Ok) {
        print(ctx.err,
            QStringLiteral("kvadmin: there is no subject %1 in %2\n")
                .arg(subject)
                .arg(subjects.access.name()));
        return kFailed;
    }
    ClassSummary summary;
    if (readClassSummary(dict, subject, summary) != Status::Ok) {
        return kFailed; // the file's message is out
    }
    sheets::SummaryWeeks weeks;
    if (sheets::readSummaryWeeks(dict, subject, 0, summary, QDate::currentDate(), weeks) != Status::Ok) {
        // The failure is reported with the kvseguir store's error text, or with nothing after the
        // colon when that file has no store.
        RecordStore* store = dict.kvseguir.access.store();
        print(ctx.err,
            QStringLiteral("kvadmin: cannot read the history of %1: %2\n")
                .arg(dict.kvseguir.access.name(), store ? store->errorText() : QString()));
        return kFailed;
    }
    // The subject's MATERIA and PROFESOR texts come from the record just fetched and go into the
    // sheet with the summary and the weeks.
    const sheets::SheetDocument document = sheets::buildSummarySheet(
        summary, subjectRecord.text(KVM::MATERIA), subjectRecord.text(KVM::PROFESOR), weeks);
    QString error;
    if (!sheets::writeSheetPdf(document, output, &error)) {
        print(ctx.err, QStringLiteral("kvadmin: cannot write %1: %2\n").arg(output, error));
        return kFailed;
    }
    print(ctx.out,
        QStringLiteral("Wrote the summary sheet of subject %1 to %2: %3 contents, %4 students on %5 %6.\n")
            .arg(subject)
            .arg(output)
            .arg(summary.contents.size())
            .arg(summary.students.size())
            .arg(document.pages.size())
            .arg(document.pages.size() == 1 ? QStringLiteral("page") : QStringLiteral("pages")));
    return kSucceeded;
}

int printSheet(const Context& ctx, const PrintRequest& request)
{
    const sheets::SheetDefinition* sheet = request.sheet;
    const std::int32_t subject = request.subject;
    const QString& output = request.output;

    Session session(ctx);
    session.openToRead();
    Dictionary& dict = session.dictionary;
    if (!checkNotADataFile(session, ctx, output)) {
        return kFailed;
    }

    // The header shows the subject's first record by code.
    DataFile& subjects = dict.kvmaterias;
    Record subjectRecord(subjects.access.def());
    subjectRecord.setInteger(KVM::NRO_REGISTRO, subject);
    // A missing file counts as NoRecord, so it gives the same message as a subject not found. Any
    // other status reports the file's lastErrorText instead.
    const Status found = subjects.access.isMissing()
        ? Status::NoRecord
        : subjects.access.fetch(KVM::CLAVE_PRINCIPAL, subjectRecord, subjectRecord);
    if (found != Status::Ok) {
        print(ctx.err,
            found == Status::NoRecord ? QStringLiteral("kvadmin: there is no subject %1 in %2\n")
                                            .arg(subject)
                                            .arg(subjects.access.name())
                                      : QStringLiteral("kvadmin: %1 cannot be read: %2; no PDF written\n")
                                            .arg(subjects.access.name(), subjects.access.lastErrorText()));
        return kFailed;
    }

    // sheet->read is a pointer to a Dictionary member, so the sheet definition picks which data
    // file the sheet is built from.
    DataFile& source = dict.*sheet->read;
    // A missing file holds no records (and is not created); a file that
    // cannot be opened is not a file without records.
    const bool missing = source.access.isMissing();
    if (!missing && !source.access.open()) {
        print(ctx.err,
            QStringLiteral("kvadmin: %1 cannot be opened: %2; no PDF written\n")
                .arg(source.access.name(), source.access.lastErrorText()));
        return kFailed;
    }
    // A missing file skips buildSheet and is treated like buildSheet returning nothing: both give
    // the "has no records" message.
    const std::optional<sheets::SheetDocument> document
        = missing ? std::nullopt : sheets::buildSheet(*sheet, dict, subjectRecord);
    if (!document) {
        print(ctx.err,
            QStringLiteral("kvadmin: subject %1 (%2) has no records in %3; no PDF written\n")
                .arg(subject)
                .arg(subjectRecord.text(KVM::MATERIA), source.access.name()));
        return kFailed;
    }
    QString error;
    if (!sheets::writeSheetPdf(*document, output, &error)) {
        print(ctx.err, QStringLiteral("kvadmin: cannot write %1: %2\n").arg(output, error));
        return kFailed;
    }
    // The row and page counts come from the built document; "row" and "page" are singular only for
    // a count of one.
    print(ctx.out,
        QStringLiteral("Wrote the %1 sheet of subject %2 to %3: %4 %5 on %6 %7.\n")
            .arg(request.sheetName)
            .arg(subject)
            .arg(output)
            .arg(document->rows)
            .arg(document->rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"))
            .arg(document->pages.size())
            .arg(document->pages.size() == 1 ? QStringLiteral("page") : QStringLiteral("pages")));
    return kSucceeded;
}

} // namespace kv::admin
