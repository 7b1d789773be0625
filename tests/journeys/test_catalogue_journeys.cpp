// The teacher adds a prioritised content through the catalogue's list and
// form; closing the catalogue gives every student of the course a tracking
// row for it.

#include "tests/journeys/journey_fixture.h"
#include "tests/journeys/school_records.h"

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
    ASSERT_TRUE(
        walk(Steps {click(tracking::kContenidosTab), click(tracking::kContenidosButton), shown(kCatalogue)}
            + row.toForm
            + Steps {shown(kContentForm), type(kContent), keys(QStringLiteral("Tab")), type(kLearning)}
            + row.accept + Steps {gone(kContentForm), click(catalogue::kSalir), gone(kCatalogue)}));

    const auto entries = rowsWhere(desktop->exportFile(QStringLiteral("KVAPRENDE")),
        QStringLiteral("KVAP:CONTENIDO_PRIORIZADO"), kContent);
    ASSERT_EQ(entries.size(), 1u) << "the entry is stored once";
    EXPECT_EQ(entries[0].at(QStringLiteral("KVAP:APRENDIZAJE_TRABAJO")), kLearning);
    EXPECT_EQ(entries[0].at(QStringLiteral("KVAP:COD_MATERIA")), kFirstSubject);

    const FirstSubject school(*desktop);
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
            {keys(QStringLiteral("Tab")), keys(QStringLiteral("Return"))}}),
    rowName<CatalogueRow>);

} // namespace
} // namespace kv::journey
