// The teacher adds a prioritised content through the catalogue's list and
// form; closing the catalogue gives every student of the course a tracking
// row for it. A typo fixed in an entry whose rows hold marks asks first,
// and the rows keep their marks or start blank as answered.

#include "tests/journeys/journey_fixture.h"
#include "tests/journeys/school_records.h"

#include <algorithm>
#include <map>
#include <set>

namespace kv::journey {
namespace {

using journey::PrintTo;

const QString kContent = QStringLiteral("Estadística: tablas y gráficos de barras");
const QString kLearning = QStringLiteral("Lee e interpreta gráficos sencillos.");

struct CatalogueRow {
    std::string name;
    Steps toForm; // in the open catalogue, up to the form
    Steps accept; // with both fields typed, up to the form's closing
};

class CatalogueJourney : public JourneyTable<CatalogueRow> { };

TEST_P(CatalogueJourney, NewEntryGivesEveryStudentATrackingRow)
{
    const CatalogueRow& row = GetParam();
    ASSERT_TRUE(walk(logInByEnter()));
    const FirstSubject before(*desktop);
    ASSERT_TRUE(
        walk(Steps {click(tracking::kContenidosTab), click(tracking::kContenidosButton), shown(kCatalogue)}
            + row.toForm
            + Steps {shown(kContentForm), type(kContent), keys(QStringLiteral("Tab")), type(kLearning)}
            + row.accept + Steps {gone(kContentForm), click(catalogue::kSalir), gone(kCatalogue)}));

    // The tracking rows are made when the catalogue closes.
    const FirstSubject school(*desktop, before);
    const auto entries = rowsWhere(desktop->exportFile(QStringLiteral("KVAPRENDE")),
        QStringLiteral("KVAP:CONTENIDO_PRIORIZADO"), kContent);
    ASSERT_EQ(entries.size(), 1u) << "the entry is stored once";
    EXPECT_EQ(entries[0].at(QStringLiteral("KVAP:APRENDIZAJE_TRABAJO")), kLearning);
    EXPECT_EQ(entries[0].at(QStringLiteral("KVAP:COD_MATERIA")), kFirstSubject);

    QStringList course;
    for (const Fields& s : school.courseStudents()) {
        course << s.at(QStringLiteral("KVA:LEGAJO"));
    }
    QStringList withRow;
    for (const Fields& t : rowsWhere(school.tracking, QStringLiteral("KVG:CONTENIDO_PRIORIZADO"), kContent)) {
        EXPECT_EQ(t.at(QStringLiteral("KVG:COD_MATERIA")), kFirstSubject);
        EXPECT_EQ(t.at(QStringLiteral("KVG:APRENDIZAJE_TRABAJO")), kLearning);
        EXPECT_EQ(t.at(QStringLiteral("KVG:LOGRADO")) + t.at(QStringLiteral("KVG:PPI")), QString());
        withRow << t.at(QStringLiteral("KVG:NRO_LEGAJO"));
    }
    course.sort();
    withRow.sort();
    EXPECT_EQ(withRow, course) << "one new row for each student of the course";
}

INSTANTIATE_TEST_SUITE_P(Ways, CatalogueJourney,
    ::testing::Values(
        CatalogueRow {"AgregarAndAceptarClicked", {click(catalogue::kAgregar)}, {click(catalogue::kAceptar)}},
        // Insert on the list; Tab from the learning text to "Aceptar", Enter.
        CatalogueRow {"InsertKeyAndEnterOnAceptar", {keys(QStringLiteral("Insert"))},
            {keys(QStringLiteral("Tab")), keys(QStringLiteral("Return"))}},
        // Shift+Tab back to the one-line content, where Enter accepts the form.
        CatalogueRow {"EnterInTheContentEntry", {click(catalogue::kAgregar)},
            {keys(QStringLiteral("shift+Tab")), keys(QStringLiteral("Return"))}}),
    rowName<CatalogueRow>);

struct CatalogueKeyRow {
    std::string name;
    Steps keys; // in the catalogue list
    bool last; // the last entry is highlighted, else the first
    Steps answer; // after "Aceptar": the question an entry with marks brings up, answered
    QString change = QStringLiteral("alt+m"); // the key that changes the highlighted entry
};

class CatalogueKeyJourney : public JourneyTable<CatalogueKeyRow> { };

// Home and End move the catalogue's highlight; "&Modificar" then changes
// that entry (its learning gets a sentence more).
TEST_P(CatalogueKeyJourney, ChangesTheEntryTheKeysHighlighted)
{
    const CatalogueKeyRow& row = GetParam();
    const auto subjectEntries = [this] {
        return rowsWhere(desktop->exportFile(QStringLiteral("KVAPRENDE")), QStringLiteral("KVAP:COD_MATERIA"),
            kFirstSubject);
    };
    ASSERT_TRUE(walk(logInByEnter()));
    const FirstSubject school(*desktop);
    const auto before = subjectEntries();
    ASSERT_TRUE(walk(Steps {click(tracking::kContenidosTab), click(tracking::kContenidosButton),
                         shown(kCatalogue), click(catalogue::kList)}
        + row.keys
        + Steps {keys(row.change), shown(kContentForm), keys(QStringLiteral("Tab ctrl+End")),
            type(QStringLiteral(" Con ejemplos.")), click(catalogue::kAceptar)}
        + row.answer + Steps {gone(kContentForm), click(catalogue::kSalir), gone(kCatalogue)}));
    const FirstSubject synchronised(*desktop, school); // the old rows go, new ones come
    const auto after = subjectEntries();

    ASSERT_EQ(after.size(), before.size());
    std::vector<QString> changedOrder;
    QString highest;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const QString order = before[i].at(QStringLiteral("KVAP:NRO_ORDEN"));
        if (highest.isEmpty() || order.toInt() > highest.toInt()) {
            highest = order;
        }
        if (after[i] != before[i]) {
            changedOrder.push_back(order);
            EXPECT_TRUE(after[i]
                            .at(QStringLiteral("KVAP:APRENDIZAJE_TRABAJO"))
                            .endsWith(QStringLiteral(" Con ejemplos.")));
        }
    }
    ASSERT_EQ(changedOrder.size(), 1u) << "exactly one entry is changed";
    EXPECT_EQ(changedOrder[0], row.last ? highest : QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Keys, CatalogueKeyJourney,
    ::testing::Values(CatalogueKeyRow {"EndInCatalogueList", {keys(QStringLiteral("End"))}, true, {}},
        // The demo's first entry has marks: they are kept.
        CatalogueKeyRow {"HomeInCatalogueList", {keys(QStringLiteral("Down Down Home"))}, false,
            {shown(kRewordingQuestion), keys(QStringLiteral("Return")), gone(kRewordingQuestion)}},
        CatalogueKeyRow {
            "EnterInCatalogueList", {keys(QStringLiteral("End"))}, true, {}, QStringLiteral("Return")}),
    rowName<CatalogueKeyRow>);

struct RewordingRow {
    std::string name;
    QString answer; // keys in the question
    bool keep; // the rows keep their marks
};

class RewordingJourney : public JourneyTable<RewordingRow> { };

// The first entry's tracking rows of the subject, by record number.
std::map<QString, Fields> entryRows(const ExportedTable& tracking, const QString& content)
{
    std::map<QString, Fields> rows;
    for (const Fields& t : rowsWhere(tracking, QStringLiteral("KVG:CONTENIDO_PRIORIZADO"), content)) {
        if (t.at(QStringLiteral("KVG:COD_MATERIA")) == kFirstSubject) {
            rows[t.at(QStringLiteral("KVG:NRO_REGISTRO"))] = t;
        }
    }
    return rows;
}

// A full stop added to the content of the subject's first entry, whose
// rows hold marks: the question comes up, and the exported rows show the
// answer's effect. The catalogue is left by its key with the mouse aside:
// the keyboard came back to it when the question and the form closed.
TEST_P(RewordingJourney, AFullStopAddedToAMarkedEntryKeepsOrBlanksItsMarksAsAnswered)
{
    const RewordingRow& row = GetParam();
    ASSERT_TRUE(walk(logInByEnter()));
    const FirstSubject before(*desktop);
    QString content;
    int firstOrder = 0;
    for (const Fields& e : rowsWhere(desktop->exportFile(QStringLiteral("KVAPRENDE")),
             QStringLiteral("KVAP:COD_MATERIA"), kFirstSubject)) {
        const int order = e.at(QStringLiteral("KVAP:NRO_ORDEN")).toInt();
        if (content.isEmpty() || order < firstOrder) {
            content = e.at(QStringLiteral("KVAP:CONTENIDO_PRIORIZADO"));
            firstOrder = order;
        }
    }
    const QString reworded = content + u'.';
    const std::map<QString, Fields> oldRows = entryRows(before.tracking, content);
    ASSERT_FALSE(oldRows.empty());
    ASSERT_TRUE(std::any_of(oldRows.begin(), oldRows.end(), [](const auto& r) {
        return r.second.at(QStringLiteral("KVG:LOGRADO")) == QStringLiteral("X");
    })) << "the demo's first entry has marks";

    ASSERT_TRUE(walk(Steps {click(tracking::kContenidosTab), click(tracking::kContenidosButton),
        shown(kCatalogue), click(catalogue::kList), keys(QStringLiteral("Home alt+m")), shown(kContentForm),
        keys(QStringLiteral("End")), type(QStringLiteral(".")), click(catalogue::kAceptar),
        shown(kRewordingQuestion), pointerAside(), keys(row.answer), gone(kRewordingQuestion),
        gone(kContentForm), keys(QStringLiteral("alt+s")), gone(kCatalogue)}));
    const FirstSubject after(*desktop, before);

    EXPECT_TRUE(entryRows(after.tracking, content).empty()) << "no row keeps the old wording";
    const std::map<QString, Fields> newRows = entryRows(after.tracking, reworded);
    if (row.keep) {
        std::map<QString, Fields> expected = oldRows;
        for (auto& [number, fields] : expected) {
            fields[QStringLiteral("KVG:CONTENIDO_PRIORIZADO")] = reworded;
        }
        EXPECT_EQ(newRows, expected) << "same numbers, marks and observations, new wording";
        return;
    }
    std::set<QString> oldStudents, newStudents;
    for (const auto& [number, fields] : oldRows) {
        oldStudents.insert(fields.at(QStringLiteral("KVG:NRO_LEGAJO")));
    }
    for (const auto& [number, fields] : newRows) {
        EXPECT_FALSE(oldRows.count(number)) << "a new row, " << number.toStdString();
        newStudents.insert(fields.at(QStringLiteral("KVG:NRO_LEGAJO")));
        for (const char* field : {"KVG:LOGRADO", "KVG:PENDIENTE", "KVG:ENPROCESO", "KVG:PPI", "KVG:OBSPPI"}) {
            EXPECT_EQ(fields.at(QString::fromLatin1(field)), QString()) << field;
        }
    }
    EXPECT_EQ(newStudents, oldStudents) << "one blank row for each student who had one";
}

// The question answered with Esc goes back to the form, which has the
// keyboard again even with the mouse off every window and no window
// manager to hand it back: the next Esc leaves the form.
TEST_F(Journey, AfterTheRewordingQuestionTheKeysGoBackToTheForm)
{
    ASSERT_TRUE(walk(logInByEnter()));
    ASSERT_TRUE(walk({click(tracking::kContenidosTab), click(tracking::kContenidosButton), shown(kCatalogue),
        click(catalogue::kList), keys(QStringLiteral("Home alt+m")), shown(kContentForm),
        keys(QStringLiteral("End")), type(QStringLiteral(".")), click(catalogue::kAceptar),
        shown(kRewordingQuestion), pointerAside(), keys(QStringLiteral("Escape")), gone(kRewordingQuestion),
        keys(QStringLiteral("Escape")), gone(kContentForm)}));
}

INSTANTIATE_TEST_SUITE_P(Answers, RewordingJourney,
    ::testing::Values(RewordingRow {"KeepMarksByEnter", QStringLiteral("Return"), true},
        RewordingRow {"StartBlankByItsKey", QStringLiteral("alt+b"), false}),
    rowName<RewordingRow>);

} // namespace
} // namespace kv::journey
