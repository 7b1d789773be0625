/*
 * Fills an empty school with the demo data set. createDemoSchool first looks without holding
 * anything. SchoolBatch then holds the five files in write batches and looks again under those
 * locks. SchoolWriter writes the subjects, students, grade book and catalogue, creates and marks
 * the tracking rows, and the batch commits. Every failure on the way is thrown as a DemoFailure
 * and caught once in createDemoSchool, which adds the file layer's last message to the reason. The
 * writer's steps depend on each other's maps, so they run in that fixed order. describeDemo turns
 * the resulting summary into text.
 */
#include "app/admin/demo_school.h"

#include "app/admin/admin_context.h"
#include "app/admin/demo_data.h"
#include "app/admin/school_files.h"
#include "catalogue/sync/content_sync.h"
#include "data/access/dictionary.h"
#include "data/access/record_builder.h"
#include "data/access/weekly_logrado.h"
#include "data/files/kvseguir.h"
#include "reporting/error_service.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <map>
#include <optional>
#include <set>

namespace kv::admin {
namespace {

// Ends the run; the text says what went wrong.
struct DemoFailure {
    // Reaches the caller after "the demo school was not created: "; it is the whole explanation,
    // so it carries the file name wherever one is known.
    QString reason;
};

// Keeps the file layer's messages off the screen: the last one becomes part
// of the failure text. Questions are answered No, so nothing is retried.
class QuietPresenter : public MessagePresenter {
public:
    // Newlines are flattened so the message fits into one failure line. A message offering only Ok
    // gets Ok; any other set of buttons gets No.
    Answer present(const Message& message) override
    {
        last = message.title + QStringLiteral(": ") + QString(message.text).replace(u'\n', u' ');
        return message.buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
    // Only the most recent message survives. createDemoSchool appends it to the reason unless the
    // reason already contains it.
    QString last;
};

// Never returns. The text is the file name, the attempted step and the file's own last error,
// joined by colons.
[[noreturn]] void failOn(FileManager& file, const QString& what)
{
    throw DemoFailure {QStringLiteral("%1: %2: %3").arg(file.name(), what, file.lastErrorText())};
}

// The record as added.
Record insert(FileManager& file, FieldSettings fields)
{
    // On failure the outcome's error text becomes the reason as it stands, without a file name
    // added.
    RecordOutcome outcome = insertRecord(file, fields);
    if (!outcome.ok()) {
        throw DemoFailure {outcome.error};
    }
    return std::move(*outcome.added);
}

// Changes only the record in memory; markTracking writes it back with tryUpdate. An empty refusal
// text means every field was accepted.
void set(Record& row, const FileManager& file, FieldSettings fields)
{
    if (const QString refused = setFields(row, fields); !refused.isEmpty()) {
        throw DemoFailure {QStringLiteral("%1: %2").arg(file.name(), refused)};
    }
}

// The five files, each in one batch that holds the file's write lock from
// its start: the batches are begun in one fixed order, so two runs never
// wait for each other crosswise, and whether the school is still empty is
// read inside them, so that nobody can write between the look and the
// writing. Unless committed, everything is undone on destruction: the open
// batches rolled back and, when a later file failed to commit, the records
// this run committed into the earlier ones deleted again. No file is ever
// removed: another program may be using one that this run created, and an
// empty file does no harm.
class SchoolBatch {
public:
    // Keeps pointers to the dictionary's access members, so the dictionary must outlive the batch.
    // The order dict.all() gives is the fixed locking order that begin follows; entries_ has room
    // for five.
    explicit SchoolBatch(Dictionary& dict)
        : dict_(dict)
    {
        const auto files = dict.all();
        for (std::size_t i = 0; i < files.size(); ++i) {
            entries_[i].file = &files[i]->access;
        }
    }
    // Also reached when commit throws partway: committed_ is still false then, and undo sorts the
    // entries by their own committed flags.
    ~SchoolBatch()
    {
        if (!committed_) {
            undo();
        }
    }
    SchoolBatch(const SchoolBatch&) = delete;
    SchoolBatch& operator=(const SchoolBatch&) = delete;

    // Takes every file for this run alone; the reason the school cannot
    // take the demo when a file already holds records.
    std::optional<QString> begin()
    {
        // openAll reports the file it could not open through failed, and failOn throws with that
        // file's name.
        if (FileManager* failed = nullptr; !openAll(dict_, &failed)) {
            failOn(*failed, QStringLiteral("cannot open"));
        }
        // Batches begin and locks are taken strictly in entries_ order. A throw here leaves the
        // destructor to abandon the batch of every uncommitted entry.
        for (Entry& e : entries_) {
            RecordStore* store = e.file->store();
            if (!e.file->beginBatch() || !store || store->lockFileUntilBatchEnds() != Status::Ok) {
                // The store's error text is preferred. The file's last error is used when there is
                // no store or the store gave no text.
                const QString why
                    = store && !store->errorText().isEmpty() ? store->errorText() : e.file->lastErrorText();
                throw DemoFailure {QStringLiteral("%1 cannot be held for writing (another program may be "
                                                  "writing it, perhaps another run filling the school): %2")
                                       .arg(e.file->name(), why)};
            }
        }
        // This look happens under all five locks, so no other writer can fill a file between it
        // and the writing.
        for (Entry& e : entries_) {
            // A read that fails is no proof of an empty file.
            bool holdsRecords = false;
            // Returning false after the first row stops the read at once; only the existence of a
            // row is learned.
            const auto firstRecord = [&holdsRecords](const ColumnRow&) {
                holdsRecords = true;
                return false;
            };
            if (e.file->store()->readColumns({}, firstRecord) != Status::Ok) {
                throw DemoFailure {
                    QStringLiteral("%1: cannot read: %2").arg(e.file->name(), e.file->store()->errorText())};
            }
            // recordCount is consulted only once a row was actually seen. With n = 1 the reason
            // reads "… already holds 1 record"; with n = 3 it reads "3 records".
            if (const std::int64_t n = holdsRecords ? e.file->recordCount() : 0; n != 0) {
                return QStringLiteral("%1 already holds %2 %3")
                    .arg(e.file->name())
                    .arg(n)
                    .arg(n == 1 ? QStringLiteral("record") : QStringLiteral("records"));
            }
        }
        // Every file was read and seen empty, so the run may write.
        return std::nullopt;
    }
    // First reads back the positions of all rows in all five files, while every batch is still
    // open, so undo knows exactly what to delete if a later batch fails to end. Then the batches
    // end in locking order.
    void commit()
    {
        // Every record is this run's own: the files were empty when taken.
        for (Entry& e : entries_) {
            // The visitor returns true, so the read goes through every row of the file.
            const Status read = e.file->readColumns({}, [&e](const ColumnRow& row) {
                e.written.push_back(row.position());
                return true;
            });
            if (read != Status::Ok) {
                failOn(*e.file, QStringLiteral("cannot read back"));
            }
        }
        for (Entry& e : entries_) {
            // A throw here leaves committed_ false: the earlier files are already marked committed
            // and get their rows deleted, and the later ones are abandoned.
            if (!e.file->endBatch()) {
                failOn(*e.file, QStringLiteral("cannot write"));
            }
            // Set right after this file's own endBatch succeeds, so undo knows this file's rows
            // are written and must be deleted one by one.
            e.committed = true;
        }
        committed_ = true;
    }

private:
    // One per file, in locking order.
    struct Entry {
        FileManager* file = nullptr;
        bool committed = false;
        std::vector<std::int64_t> written; // positions of the records this run added
    };

    // Abandons the still-open batches first. Then it opens a new batch on each committed file and
    // deletes the recorded positions. The results of deleteAt and endBatch are not checked, and a
    // file whose new batch cannot begin keeps its rows.
    void undo()
    {
        for (Entry& e : entries_) {
            if (!e.committed) {
                e.file->abandonBatch();
            }
        }
        for (Entry& e : entries_) {
            if (e.committed && e.file->beginBatch()) {
                for (const std::int64_t position : e.written) {
                    e.file->deleteAt(position);
                }
                e.file->endBatch();
            }
        }
    }

    Dictionary& dict_;
    std::array<Entry, 5> entries_ {};
    bool committed_ = false;
};

// Writes the school into the dictionary's files, one file after the other.
class SchoolWriter {
public:
    // byLegajo_ points into roll_, a const member, so the pointers stay valid for the writer's
    // life. Copying is deleted because a copy would still point into the original's roll_.
    explicit SchoolWriter(Dictionary& dict)
        : dict_(dict)
        , roll_(demo::students())
    {
        for (const demo::Student& s : roll_) {
            byLegajo_.emplace(s.legajo, &s);
        }
    }
    SchoolWriter(const SchoolWriter&) = delete;
    SchoolWriter& operator=(const SchoolWriter&) = delete;

    void writeSubjects();
    void writeStudents();
    void writeGradeBook();
    void writeCatalogue();
    void synchroniseTracking();
    void markTracking();
    DemoSummary summary();

private:
    // Linear search over demo::subjects(). An unknown code throws a DemoFailure naming it.
    const demo::Subject& subject(std::int32_t code) const;

    Dictionary& dict_;
    const std::vector<demo::Student> roll_;
    std::map<std::int32_t, const demo::Student*> byLegajo_;
    // Filled by writeSubjects and read with at() by synchroniseTracking, so writeSubjects must run
    // first.
    std::map<std::int32_t, Record> subjectRecords_; // by KVM:NRO_REGISTRO
    // Filled by writeCatalogue. markTracking uses it both to recognise a content and to date its
    // mark.
    std::map<std::int16_t, int> contentIndex_; // KVAP:NRO_ORDEN -> place in its subject's list
    // Counts the rows markTracking actually updated; NotAssessed rows and skipped rows are not
    // counted.
    int marked_ = 0;
};

const demo::Subject& SchoolWriter::subject(std::int32_t code) const
{
    for (const demo::Subject& s : demo::subjects()) {
        if (s.code == code) {
            return s;
        }
    }
    throw DemoFailure {QStringLiteral("no subject %1").arg(code)};
}

void SchoolWriter::writeSubjects()
{
    // One KVMATERIAS record per subject. s.teacher and s.course are indexes into the demo tables,
    // and PROMEDIAEN is the subject's own code. With a repeated code, insert_or_assign keeps the
    // record of the last one.
    for (const demo::Subject& s : demo::subjects()) {
        const demo::Teacher& teacher = demo::teachers()[s.teacher];
        const demo::Course& course = demo::courses()[s.course];
        Record subject = insert(dict_.kvmaterias.access,
            {{"KVM:NRO_REGISTRO", s.code}, {"KVM:NRO_ORDEN", s.order}, {"KVM:MATERIA", s.name},
                {"KVM:COD_PROFESOR", teacher.code}, {"KVM:PROFESOR", teacher.name},
                {"KVM:COD_CURSO", course.code}, {"KVM:HORAS", Hundredths {s.hours}},
                {"KVM:PROMEDIAEN", s.code}, {"KVM:CICLO", course.cycle}, {"KVM:CURSO", course.grade},
                {"KVM:DIVISION", course.division}, {"KVM:ESPECIALIDAD", u"Educación Primaria"},
                {"KVM:TURNO", course.shift}, {"KVM:DNI_DOCENTE", teacher.dni},
                {"KVM:KVP_FECHANAC", teacher.birthDate}});
        subjectRecords_.insert_or_assign(s.code, std::move(subject));
    }
}

void SchoolWriter::writeStudents()
{
    // One KVALUAP record per student, in roll order, each with the code of its course taken by
    // index.
    for (const demo::Student& s : roll_) {
        insert(dict_.kvaluap.access,
            {{"KVA:LEGAJO", s.legajo}, {"KVA:APELLIDO_NOMBRE", s.name}, {"KVA:DNI", s.dni},
                {"KVA:SEXO", demo::sexText(s.female)}, {"KVA:E_MAIL", s.email},
                {"KVA:COD_CURSO", demo::courses()[s.course].code}});
    }
}

void SchoolWriter::writeGradeBook()
{
    // NRO_REGISTRO runs from 1 across all subjects: subjects with 10 and 12 enrolled students give
    // rows 1–10 and 11–22. Only students of the subject's own course get a row.
    std::int32_t number = 0;
    for (const demo::Subject& s : demo::subjects()) {
        for (const demo::Student& student : roll_) {
            if (student.course != s.course) {
                continue;
            }
            // ETAPA30 is the sum of the two absence counts, and all three are stored as
            // Hundredths.
            const demo::GradeMarks marks = demo::gradeMarks(student.legajo, s.code);
            insert(dict_.kvlibreta.access,
                {{"KVL:NRO_REGISTRO", ++number}, {"KVL:NRO_LEGAJO", student.legajo},
                    {"KVL:NRO_ORDEN", s.order}, {"KVL:SEXO", demo::sexText(student.female)},
                    {"KVL:ALUMNO", CutText {student.name}}, // the grade book keeps a shorter name
                    {"KVL:COD_MATERIA", s.code}, {"KVL:MATERIAS", s.name},
                    {"KVL:COD_CURSO", demo::courses()[s.course].code}, {"KVL:PROMEDIAEN", s.code},
                    {"KVL:FINAL1", marks.firstStage}, {"KVL:FINAL2", marks.secondStage},
                    {"KVL:FINALANUAL", marks.year}, {"KVL:ETAPA28", Hundredths {marks.justifiedAbsences}},
                    {"KVL:ETAPA29", Hundredths {marks.unjustifiedAbsences}},
                    {"KVL:ETAPA30", Hundredths {marks.justifiedAbsences + marks.unjustifiedAbsences}}});
        }
    }
}

void SchoolWriter::writeCatalogue()
{
    FileManager& file = dict_.kvaprende.access;
    std::map<std::int32_t, int> perSubject;
    for (const demo::Content& c : demo::contents()) {
        const demo::Subject& s = subject(c.subject);
        const demo::Teacher& teacher = demo::teachers()[s.teacher];
        // Numbered as the content form numbers a new entry: one more than the file holds.
        const auto order = static_cast<std::int16_t>(file.recordCount() + 1);
        insert(file,
            {{"KVAP:COD_MATERIA", s.code}, {"KVAP:COD_CURSO", demo::courses()[s.course].code},
                {"KVAP:COD_DOCENTE", teacher.code}, {"KVAP:NRO_ORDEN", order}, {"KVAP:MATERIAS", s.name},
                {"KVAP:DOCENTE", teacher.name}, {"KVAP:CONTENIDO_PRIORIZADO", c.content},
                {"KVAP:APRENDIZAJE_TRABAJO", c.learning}});
        // Places count from 0 within each subject, in contents() order. Contents A (subject 10), B
        // (subject 20) and C (subject 10) get orders 1, 2, 3 and places 0, 0, 1.
        contentIndex_[order] = perSubject[s.code]++;
    }
}

void SchoolWriter::synchroniseTracking()
{
    // A subject with several contents is synchronised once. A subject without contents is never
    // synchronised.
    std::set<std::int32_t> done;
    for (const demo::Content& c : demo::contents()) {
        if (!done.insert(c.subject).second) {
            continue;
        }
        const SyncResult result = synchroniseContents(dict_, subjectRecords_.at(c.subject));
        if (!result.ok) {
            throw DemoFailure {QStringLiteral("the tracking rows of subject %1 could not be made: %2")
                                   .arg(c.subject)
                                   .arg(result.error)};
        }
    }
}

void SchoolWriter::markTracking()
{
    FileManager& file = dict_.kvseguir.access;
    Record row(file.def());
    // Must come before nextInRecordOrder; the walk then goes through every tracking row in record
    // order.
    file.setRecordOrder();
    Status read = file.nextInRecordOrder(row);
    // Any status other than Ok ends the loop. After it, NoRecord is the normal end and any other
    // status a failure.
    for (; read == Status::Ok; read = file.nextInRecordOrder(row)) {
        const auto student = byLegajo_.find(row.integer(KVG::NRO_LEGAJO));
        const auto order = static_cast<std::int16_t>(row.integer(KVG::NRO_ORDEN));
        const auto content = contentIndex_.find(order);
        // Rows whose student or content order did not come from this run's data stay unchanged.
        if (student == byLegajo_.end() || content == contentIndex_.end()) {
            continue;
        }
        // NotAssessed rows keep their unmarked state and are not counted in marked_.
        const demo::Progress p = demo::progress(*student->second, order, content->second);
        if (p == demo::Progress::NotAssessed) {
            continue;
        }
        // The contents are worked on in their order through the year, two
        // weeks each, and a student's mark comes in that week or the next.
        const QDate day = std::min(QDate::currentDate(),
            schoolYearStart(QDate::currentDate())
                .addDays(14 * content->second + 7 * (row.integer(KVG::NRO_LEGAJO) % 2) + 3));
        // day = year start + 14·place + 7 when the legajo is odd + 3. Place 2 gives 38 days for an
        // odd legajo and 31 for an even one, capped at today. The scope lives only for this row,
        // so its update falls at 10:00 of day, not under the outer yearBegan scope.
        const history::DatedScope markedOn(QDateTime(day, QTime(10, 0)));
        // Exactly one of the four flags gets "X"; the other three get "-".
        const auto mark = [&](demo::Progress meaning) { return FieldValue(p == meaning ? u"X" : u"-"); };
        set(row, file,
            {{"KVG:LOGRADO", mark(demo::Progress::Achieved)},
                {"KVG:PENDIENTE", mark(demo::Progress::Pending)},
                {"KVG:ENPROCESO", mark(demo::Progress::InProgress)},
                {"KVG:PPI", mark(demo::Progress::IndividualPlan)}});
        if (p == demo::Progress::IndividualPlan) {
            set(row, file, {{"KVG:OBSPPI", demo::individualPlanNote()}});
        }
        // Writes the row in memory back to the file; a refusal throws with the file's error.
        if (file.tryUpdate(row) != Status::Ok) {
            failOn(file, QStringLiteral("cannot mark a tracking row"));
        }
        ++marked_;
    }
    if (read != Status::NoRecord) {
        failOn(file, QStringLiteral("cannot read the tracking rows"));
    }
}

DemoSummary SchoolWriter::summary()
{
    DemoSummary s;
    // Counts are read back from the files rather than from the demo tables, so the tracking rows
    // include those made by synchronisation.
    s.subjects = static_cast<int>(dict_.kvmaterias.access.recordCount());
    s.students = static_cast<int>(dict_.kvaluap.access.recordCount());
    s.gradeRows = static_cast<int>(dict_.kvlibreta.access.recordCount());
    s.contents = static_cast<int>(dict_.kvaprende.access.recordCount());
    s.trackingRows = static_cast<int>(dict_.kvseguir.access.recordCount());
    s.markedRows = marked_;
    s.courses = static_cast<int>(demo::courses().size());
    // One login per teacher, in table order. subjects counts the subjects whose teacher index
    // equals t.
    for (std::size_t t = 0; t < demo::teachers().size(); ++t) {
        const demo::Teacher& teacher = demo::teachers()[t];
        DemoLogin login {teacher.dni, teacher.birthDate, teacher.name.toString(), 0};
        for (const demo::Subject& subject : demo::subjects()) {
            login.subjects += subject.teacher == static_cast<int>(t) ? 1 : 0;
        }
        s.logins.push_back(login);
    }
    return s;
}

// Two-digit day and month and four-digit year, zero-padded and separated by slashes.
QString dayMonthYear(const Date& d)
{
    return QStringLiteral("%1/%2/%3")
        .arg(d.day, 2, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.year, 4, 10, QLatin1Char('0'));
}

} // namespace

bool createDemoSchool(const QString& dir, DemoSummary* summary, QString* error)
{
    // A folder choice; the other two StorageChoice fields stay default.
    return createDemoSchool(StorageChoice {dir, {}, {}}, summary, error);
}

bool createDemoSchool(const StorageChoice& where, DemoSummary* summary, QString* error)
{
    // error may be null; the lambda always returns false so callers can return it directly.
    const auto failWith = [error](const QString& reason) {
        if (error) {
            *error = reason;
        }
        return false;
    };
    // Only folder storage needs a folder; a server choice skips this step.
    if (!where.onServer() && !QFileInfo(where.folder).isDir() && !QDir().mkpath(where.folder)) {
        return failWith(QStringLiteral("the folder %1 cannot be created").arg(where.folder));
    }
    QuietPresenter presenter;
    ErrorService errors;
    errors.setPresenter(&presenter);
    // An empty fatal handler, so a fatal error reported by the file layer does not run any further
    // handling here.
    errors.setFatalHandler([] {});
    // Declared before dict and batch, so it is destroyed after them; batch's undo therefore still
    // finds dict and storage alive.
    const std::unique_ptr<Storage> storage = makeStorage(where);
    Dictionary dict(errors, *storage);
    const auto refuse = [&failWith](const QString& reason) {
        return failWith(
            reason + QStringLiteral("; the demo school is only created where there are no data yet"));
    };
    // A first look that creates no file; the look that counts is made again
    // with every file held.
    if (const auto reason = recordsAlreadyThere(dict)) {
        return refuse(*reason);
    }

    // Outside the try, so it is destroyed at function exit, after the catch has built the message.
    // A refusal from begin also leaves its batches to the destructor.
    SchoolBatch batch(dict);
    try {
        if (const auto reason = batch.begin()) {
            return refuse(*reason);
        }
        // The school as it stood when the year began, marked week by week since.
        const history::DatedScope yearBegan(QDateTime(schoolYearStart(QDate::currentDate()), QTime(8, 0)));
        SchoolWriter writer(dict);
        // Subjects before synchroniseTracking (subjectRecords_). Catalogue before
        // synchroniseTracking and markTracking (contentIndex_ and the KVAPRENDE rows).
        writer.writeSubjects();
        writer.writeStudents();
        writer.writeGradeBook();
        writer.writeCatalogue();
        writer.synchroniseTracking();
        writer.markTracking();
        // Taken while the batches are open. If commit then throws, the summary is dropped and
        // *summary stays untouched.
        const DemoSummary done = writer.summary();
        batch.commit();
        if (summary) {
            *summary = done;
        }
        return true;
    } catch (const DemoFailure& failure) {
        QString reason = failure.reason;
        // The presenter's message is added only when the reason does not already quote it, so it
        // never appears twice.
        if (!presenter.last.isEmpty() && !reason.contains(presenter.last)) {
            reason += QStringLiteral(" (%1)").arg(presenter.last);
        }
        return failWith(QStringLiteral("the demo school was not created: %1").arg(reason));
    }
}

QString describeDemo(const DemoSummary& summary)
{
    // Each %n comes from the summary, and the counts are what the files held just before commit.
    QString text = QStringLiteral("Demo school created:\n"
                                  "  KVMATERIAS  %1 subjects in %2 courses\n"
                                  "  KVALUAP     %3 students\n"
                                  "  KVLIBRETA   %4 grade-book rows\n"
                                  "  KVAPRENDE   %5 catalogue contents\n"
                                  "  KVSEGUIR    %6 tracking rows, %7 of them marked\n"
                                  "Teachers' logins (D.N.I. and date of birth):\n")
                       .arg(summary.subjects)
                       .arg(summary.courses)
                       .arg(summary.students)
                       .arg(summary.gradeRows)
                       .arg(summary.contents)
                       .arg(summary.trackingRows)
                       .arg(summary.markedRows);
    for (const DemoLogin& login : summary.logins) {
        text += QStringLiteral("  D.N.I. %1, fecha de nacimiento %2 (%3: %4 %5)\n")
                    .arg(login.dni)
                    .arg(dayMonthYear(login.birthDate), login.teacher)
                    .arg(login.subjects)
                    .arg(login.subjects == 1 ? QStringLiteral("materia") : QStringLiteral("materias"));
    }
    return text;
}

} // namespace kv::admin
