/*
 * Builds the synthetic district that the benchmarks measure and writes it into files. Fixed tables
 * and formulas turn a legajo, subject or row number into its course, names and texts. The course
 * layout and the per-entry texts are computed once, on first use, and every later call shares
 * them. placeOf maps a running tracking-row number onto a course, student, subject and entry, and
 * fillTracking turns that place into field values. trackingFile inserts those rows into a cached
 * folder, while addCatalogue, addStudents and addSubjects fill the other files through the helpers
 * that stop the process on failure.
 */
#include "bench/bench_data.h"

#include "data/access/file_manager.h"
#include "data/files/kvseguir.h"
#include "reporting/error_service.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <array>
#include <iterator>
#include <random>
#include <unistd.h>
#include <vector>

namespace kv::bench {

QString baseDir()
{
    // An unset variable also reads as empty, so both cases fall back to the temporary folder.
    const QString env = qEnvironmentVariable("KV_BENCH_DIR");
    return env.isEmpty() ? QDir::tempPath() + QStringLiteral("/kvapp-bench") : env;
}

namespace district {
namespace {

// Courses of 30 to 35 students, legajos numbered course after course.
struct Courses {
    std::vector<std::int32_t> first; // index 0 is course 1
    std::vector<int> count;
    // Strictly ascending from 0, which the binary search in placeOf relies on.
    std::vector<std::int64_t> rowsBefore; // tracking rows of the courses before
};

const Courses& courses()
{
    // A static local is initialised once, on the first call, even across threads.
    static const Courses table = [] {
        Courses c;
        std::int32_t next = 1;
        std::int64_t rows = 0;
        for (int course = 1; next <= kStudents; ++course) {
            // Sizes cycle 31, 32, 33, 34, 35, 30 as course * 7 % 6 runs 1..5, 0. The last course
            // is cut to the students left, so 5,000 students give 154 courses, the last of 29.
            const int size = std::min(30 + course * 7 % 6, kStudents - next + 1);
            c.first.push_back(next);
            c.count.push_back(size);
            c.rowsBefore.push_back(rows);
            next += size;
            // A course of 31 adds 31 * 5 * 40 = 6,200 rows.
            rows += static_cast<std::int64_t>(size) * kSubjectsPerCourse * kEntriesPerSubject;
        }
        return c;
    }();
    return table;
}

const char16_t* const kSurnames[] = {u"GONZÁLEZ", u"RODRÍGUEZ", u"GÓMEZ", u"FERNÁNDEZ", u"LÓPEZ", u"DÍAZ",
    u"MARTÍNEZ", u"PÉREZ", u"GARCÍA", u"SÁNCHEZ", u"ROMERO", u"SOSA", u"ÁLVAREZ", u"TORRES", u"RUIZ",
    u"RAMÍREZ", u"FLORES", u"BENÍTEZ", u"ACOSTA", u"MEDINA", u"HERRERA", u"SUÁREZ", u"AGUIRRE", u"GIMÉNEZ",
    u"GUTIÉRREZ", u"PEREYRA", u"ROJAS", u"MOLINA", u"CASTRO", u"ORTIZ", u"NÚÑEZ", u"IBÁÑEZ", u"PEÑA",
    u"ÉCIJA", u"OJEDA", u"VEGA", u"LUNA", u"CABRERA", u"RÍOS", u"QUIROGA"};
const char16_t* const kGivenNames[]
    = {u"María", u"Juan", u"Sofía", u"Mateo", u"Valentina", u"Santiago", u"Martina", u"Benjamín", u"Lucía",
        u"Joaquín", u"Catalina", u"Tomás", u"Emilia", u"Agustín", u"Julieta", u"Bautista", u"Camila",
        u"Nicolás", u"Florencia", u"Ramón", u"Inés", u"Ángel", u"Ximena", u"Iñaki", u"Zoe"};
const char16_t* const kSubjectNames[]
    = {u"Matemática", u"Prácticas del Lenguaje", u"Ciencias Naturales", u"Ciencias Sociales",
        u"Educación Artística", u"Educación Física", u"Inglés", u"Formación Ética y Ciudadana"};
const char16_t* const kTopics[] = {u"Números naturales", u"Operaciones con fracciones", u"Lectura de cuentos",
    u"Escritura de textos narrativos", u"Los seres vivos y su ambiente", u"El cuerpo humano y la salud",
    u"Geometría: figuras y cuerpos", u"Medidas de longitud, peso y capacidad",
    u"La vida en la ciudad y en el campo", u"Historia de la región", u"Energía y materiales",
    u"Ortografía y puntuación", u"Expresión oral", u"Música y movimiento", u"Juegos reglados y deportes",
    u"Derechos de niñas y niños"};
const char16_t* const kWords[] = {u"lectura", u"escritura", u"comprensión", u"resolución", u"problemas",
    u"números", u"cálculo", u"mental", u"estimación", u"situaciones", u"cotidianas", u"textos", u"narrativos",
    u"expositivos", u"ambiente", u"diversidad", u"relaciones", u"comunidad", u"región", u"año", u"niñas",
    u"niños", u"grupo", u"ejemplos", u"entorno", u"registro", u"observación", u"información", u"mapas",
    u"esquemas", u"procedimientos", u"estrategias", u"propias", u"compañeros", u"producción", u"revisión",
    u"oral", u"escrita", u"energía", u"materiales", u"cambios", u"fenómenos", u"naturales", u"sociales"};
const char16_t* const kLinks[] = {u"de", u"y", u"en", u"con", u"para", u"a partir de", u"según", u"entre"};
const char16_t* const kVerbs[] = {u"Reconoce", u"Identifica", u"Explica", u"Compara", u"Resuelve",
    u"Describe", u"Produce", u"Interpreta", u"Organiza", u"Argumenta"};

// A text of about `length` characters (never more): a start, then words
// joined now and then by short links, and a full stop. Words that do not
// fit are passed over until a few in a row do not.
QString sentence(std::mt19937& rng, QString text, int length)
{
    bool link = false;
    // The loop ends only after 20 draws in a row are too long, so texts end up close to their
    // limit.
    for (int misses = 0; misses < 20;) {
        const QString word = link ? QString::fromUtf16(kLinks[rng() % std::size(kLinks)])
                                  : QString::fromUtf16(kWords[rng() % std::size(kWords)]);
        // One character is counted for the space before the word and one for the final full stop.
        if (text.size() + 1 + word.size() + 1 > length) {
            ++misses;
            continue;
        }
        misses = 0;
        text += QLatin1Char(' ') + word;
        // A link follows a word one time in three and is never followed by another link.
        link = !link && rng() % 3 == 0;
    }
    return text + QLatin1Char('.');
}

struct Texts {
    std::vector<QString> contents;
    std::vector<QString> learnings;
};

const Texts& texts()
{
    static const Texts table = [] {
        Texts t;
        for (int s = 1; s <= kSubjects; ++s) {
            for (int e = 0; e < kEntriesPerSubject; ++e) {
                // Seeding by subject and entry makes each entry's texts independent of the order
                // they are built in.
                std::mt19937 rng(static_cast<std::uint32_t>(s * 1000 + e));
                const QString topic = QString::fromUtf16(kTopics[rng() % std::size(kTopics)]);
                // Contents fit their field of 255; learnings are memos.
                t.contents.push_back(sentence(rng, topic + QStringLiteral(" %1:").arg(e + 1),
                    std::uniform_int_distribution(26, 250)(rng)));
                t.learnings.push_back(sentence(rng, QString::fromUtf16(kVerbs[rng() % std::size(kVerbs)]),
                    std::uniform_int_distribution(24, 300)(rng)));
            }
        }
        return t;
    }();
    return table;
}

std::size_t entryIndex(std::int32_t subject, int entry)
{
    // Entries are stored subject after subject, 40 apiece, and subjects past 200 wrap: subject 201
    // reads subject 1's texts.
    return static_cast<std::size_t>((subject - 1) % kSubjects * kEntriesPerSubject + entry);
}

} // namespace

int courseCount()
{
    return static_cast<int>(courses().first.size());
}

std::int32_t firstStudentOf(int course)
{
    // Courses are 1-based, so course must lie within 1..courseCount().
    return courses().first[static_cast<std::size_t>(course - 1)];
}

int studentCount(int course)
{
    return courses().count[static_cast<std::size_t>(course - 1)];
}

std::int32_t subjectOf(int course, int j)
{
    // Courses take consecutive blocks of five subjects and wrap after 200: course 1 has subjects
    // 1..5, course 40 has 196..200, and course 41 has 1..5 again.
    return 1 + ((course - 1) * kSubjectsPerCourse + j) % kSubjects;
}

int courseOfSubject(std::int32_t subject)
{
    // Gives only the first course of a subject: subject 7 maps to course 2, never to a later
    // course that shares it.
    return 1 + (subject - 1) / kSubjectsPerCourse;
}

QString studentName(std::int32_t legajo)
{
    // A different name for each of the 40,000 first legajos.
    const int k = static_cast<int>((static_cast<std::int64_t>(legajo) * 7919) % 40'000);
    // 7919 shares no factor with 40,000, so k takes each residue once for legajos 1..40,000, and
    // the three indexes split k into 40 × 40 × 25 combinations. For example, legajo 1 gives k
    // 7919, surnames 39 and 37, and given name 4.
    return QString::fromUtf16(kSurnames[k % 40]) + QLatin1Char(' ')
        + QString::fromUtf16(kSurnames[k / 40 % 40]) + QStringLiteral(", ")
        + QString::fromUtf16(kGivenNames[k / 1600 % 25]);
}

QString subjectName(std::int32_t subject)
{
    // The name cycles every 8 subjects and the number every 56: subject 8 is name 0 number 2, and
    // subject 57 repeats subject 1.
    return QString::fromUtf16(kSubjectNames[subject % 8]) + QStringLiteral(" %1").arg(1 + subject / 8 % 7);
}

QString teacherName()
{
    return QStringLiteral("FERNÁNDEZ, Claudia Inés");
}

QString contentText(std::int32_t subject, int entry)
{
    return texts().contents[entryIndex(subject, entry)];
}

QString learningText(std::int32_t subject, int entry)
{
    return texts().learnings[entryIndex(subject, entry)];
}

} // namespace district

namespace {

struct RowPlace {
    int course;
    std::int32_t legajo;
    std::int32_t subject;
    int entry;
};

RowPlace placeOf(std::int64_t n)
{
    using namespace district;
    const auto& before = courses().rowsBefore;
    // Rows past the district's million start again at its first row.
    n %= std::int64_t {kStudents} * kSubjectsPerCourse * kEntriesPerSubject;
    // Finds the last course starting at or before n; since rowsBefore[0] is 0, stepping back never
    // leaves the vector.
    const auto at = std::upper_bound(before.begin(), before.end(), n) - 1;
    const int course = static_cast<int>(at - before.begin()) + 1;
    const std::int64_t r = n - *at;
    const int size = studentCount(course);
    // Within a course the student changes fastest, then the entry, then the subject. In course 1,
    // n 31 is legajo 1 entry 1, and n 1,240 is legajo 1, subject 2, entry 0.
    return {course, firstStudentOf(course) + static_cast<std::int32_t>(r % size),
        subjectOf(course, static_cast<int>(r / (std::int64_t {size} * kEntriesPerSubject))),
        static_cast<int>(r / size % kEntriesPerSubject)};
}

} // namespace

std::int32_t studentOf(std::int64_t n)
{
    return placeOf(n).legajo;
}

void fillOrStop(Record& record, FieldSettings fields)
{
    if (const QString refused = fillRecord(record, fields); !refused.isEmpty()) {
        // qFatal ends the process with the refusal text.
        qFatal("%s", qPrintable(refused));
    }
}

void insertOrStop(FileManager& file, FieldSettings fields)
{
    if (const RecordOutcome outcome = insertRecord(file, fields); !outcome.ok()) {
        qFatal("%s", qPrintable(outcome.error));
    }
}

void fillTracking(Record& r, std::int64_t n)
{
    using namespace district;
    const RowPlace p = placeOf(n);
    // Most rows carry one mark; some none yet.
    const auto mark = [&](int which) { return (n * 2654435761 >> 7) % 5 == which ? "X" : ""; };
    fillOrStop(r,
        {{"KVG:NRO_LEGAJO", p.legajo}, {"KVG:COD_MATERIA", p.subject}, {"KVG:NRO_ORDEN", p.entry + 1},
            {"KVG:ALUMNO", CutText {studentName(p.legajo)}},
            {"KVG:MATERIAS", CutText {subjectName(p.subject)}},
            {"KVG:CONTENIDO_PRIORIZADO", CutText {contentText(p.subject, p.entry)}},
            {"KVG:APRENDIZAJE_TRABAJO", CutText {learningText(p.subject, p.entry)}}, {"KVG:LOGRADO", mark(0)},
            {"KVG:PENDIENTE", mark(1)}, {"KVG:ENPROCESO", mark(2)}, {"KVG:COD_CURSO", p.course},
            {"KVG:INGRESO", QString::number((p.subject - 1) * kEntriesPerSubject + p.entry + 1)},
            {"KVG:OPERADOR", CutText {teacherName()}}, {"KVG:DOCENTE", CutText {teacherName()}},
            {"KVG:COD_DOCENTE", kTeacherCode}});
}

void addCatalogue(FileManager& aprende)
{
    using namespace district;
    for (std::int32_t s = 1; s <= kSubjects; ++s) {
        for (int e = 0; e < kEntriesPerSubject; ++e) {
            // Entry numbers run 1..8,000 in subject order.
            insertOrStop(aprende,
                {{"KVAP:NRO_REGISTRO", (s - 1) * kEntriesPerSubject + e + 1}, {"KVAP:COD_MATERIA", s},
                    {"KVAP:COD_CURSO", courseOfSubject(s)}, {"KVAP:COD_DOCENTE", kTeacherCode},
                    {"KVAP:NRO_ORDEN", e + 1}, {"KVAP:MATERIAS", CutText {subjectName(s)}},
                    {"KVAP:DOCENTE", CutText {teacherName()}},
                    {"KVAP:CONTENIDO_PRIORIZADO", CutText {contentText(s, e)}},
                    {"KVAP:APRENDIZAJE_TRABAJO", CutText {learningText(s, e)}}});
        }
    }
}

void addStudents(FileManager& alumnos)
{
    using namespace district;
    for (int course = 1; course <= courseCount(); ++course) {
        for (int i = 0; i < studentCount(course); ++i) {
            // Legajos are consecutive across courses, so they run 1..5,000.
            const std::int32_t legajo = firstStudentOf(course) + i;
            insertOrStop(alumnos,
                {{"KVA:LEGAJO", legajo}, {"KVA:APELLIDO_NOMBRE", CutText {studentName(legajo)}},
                    {"KVA:COD_CURSO", course}});
        }
    }
}

void addSubjects(FileManager& materias, std::int32_t teacherDni, int course)
{
    using namespace district;
    for (std::int32_t s = 1; s <= kSubjects; ++s) {
        // Course 0 takes every subject, each under its first course; otherwise only the course's
        // five subjects are taken.
        const bool taken = course == 0 || std::ranges::any_of(std::array {0, 1, 2, 3, 4}, [&](int j) {
            return subjectOf(course, j) == s;
        });
        if (taken) {
            insertOrStop(materias,
                {{"KVM:NRO_REGISTRO", s}, {"KVM:MATERIA", CutText {subjectName(s)}},
                    {"KVM:COD_CURSO", course == 0 ? courseOfSubject(s) : course},
                    {"KVM:COD_PROFESOR", kTeacherCode}, {"KVM:DNI_DOCENTE", teacherDni}});
        }
    }
}

QString trackingFile(std::int64_t rows)
{
    const QString dir = baseDir() + QStringLiteral("/district-tracking-%1").arg(rows);
    const QString path = dir + QStringLiteral("/KVSEGUIR.TPS");
    // An existing file is reused as is.
    if (QFile::exists(path)) {
        return dir;
    }
    QDir().mkpath(dir);
    // Rows are written in a side folder and moved in last, so an interrupted build never leaves a
    // partial file at the path checked above; its leftovers are wiped first.
    const QString building = dir + QStringLiteral("/building");
    QDir(building).removeRecursively();
    QDir().mkpath(building);
    {
        // The closing brace destroys the file manager before the file is moved.
        ErrorService errors;
        Record buffer(kvseguirFile());
        FileManager fm(kvseguirFile(), errors, building);
        fm.beginBatch();
        for (std::int64_t n = 0; n < rows; ++n) {
            fillTracking(buffer, n);
            // Rows past a million repeat places but keep distinct numbers.
            buffer.setInteger(KVG::NRO_REGISTRO, static_cast<std::int32_t>(n + 1));
            if (fm.tryInsert(buffer) != Status::Ok) {
                qFatal("tracking row %lld: %s", static_cast<long long>(n), qPrintable(fm.lastErrorText()));
            }
        }
        fm.endBatch();
    }
    QFile::rename(building + QStringLiteral("/KVSEGUIR.TPS"), path);
    QDir(building).removeRecursively();
    return dir;
}

void copyToDisk(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite an existing file, so the old copy goes first.
    QFile::remove(to);
    QFile::copy(from, to);
    QFile copy(to);
    // fsync pushes the copy to the disk now, so a later timed sync does not pay for it.
    if (!copy.open(QIODevice::ReadWrite) || ::fsync(copy.handle()) != 0) {
        qFatal("cannot copy %s to the disk", qPrintable(to));
    }
}

QString scratchCopy(const QString& dir, const char* name)
{
    const QString target = baseDir() + QStringLiteral("/scratch-") + QString::fromLatin1(name);
    // Only *.TPS files lying directly in dir are copied.
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    for (const QString& f : QDir(dir).entryList({QStringLiteral("*.TPS")}, QDir::Files)) {
        copyToDisk(dir + QLatin1Char('/') + f, target + QLatin1Char('/') + f);
    }
    return target;
}

} // namespace kv::bench
