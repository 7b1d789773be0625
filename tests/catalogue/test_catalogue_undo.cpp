// "Deshacer" in the catalogue: an entry reworded so that its rows started
// blank is put back with its old wording and its rows' marks, the rows of
// the new wording gone, after the synchronisation did its part.

#include "catalogue/content_list_window.h"
#include "catalogue/sync/content_sync.h"
#include "data/files/kvaprende.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "data/store/history.h"
#include "shell/browse_list.h"
#include "tests/catalogue/catalogue_files.h"
#include "tests/support/gui_support.h"
#include "tests/support/test_support.h"

#include <QAbstractItemView>
#include <QPushButton>
#include <gtest/gtest.h>
#include <map>

namespace kv {
namespace {

constexpr std::int32_t kSubject = 7;
constexpr std::int32_t kCourse = 3;
const QString kContent = QStringLiteral("Escritura de textos narrativos");
const QString kReworded = QStringLiteral("Escritura de cuentos");

class CatalogueUndo : public ::testing::Test {
protected:
    CatalogueUndo()
    {
        app.errors.setPresenter(&recorder);
        files.subject(kSubject, kCourse);
        files.student(100, QStringLiteral("ALUMNO 0"), kCourse);
        files.student(101, QStringLiteral("ALUMNO 1"), kCourse);
        files.entry({kSubject, kContent, QStringLiteral("Escribe un cuento."), 1});
        EXPECT_TRUE(files.sync(kSubject).ok);
        subject = files.subjectRecord(kSubject);
        // The form, standing in: the content reworded, the rows left to start blank.
        app.procedures.contentForm = [](AppState& a, Request, const Record& entry, const Record&) {
            Record e = entry;
            e.setText(KVAP::CONTENIDO_PRIORIZADO, kReworded);
            return a.dict.kvaprende.access.tryUpdate(e) == Status::Ok ? Response::Completed
                                                                      : Response::Cancelled;
        };
    }

    void markLogrado(std::int32_t legajo)
    {
        FileManager& seguir = app.dict.kvseguir.access;
        Record g(seguir.def());
        seguir.setRecordOrder();
        while (seguir.nextInRecordOrder(g) == Status::Ok) {
            if (g.integer(KVG::NRO_LEGAJO) == legajo) {
                g.setText(KVG::LOGRADO, QStringLiteral("X"));
                ASSERT_EQ(seguir.update(g), Status::Ok);
                return;
            }
        }
    }

    // Each student's rows: content and LOGRADO; with `at`, the row's position first.
    std::map<std::int32_t, QStringList> rows(bool at = false)
    {
        test::RecordedErrors quiet;
        Dictionary reader(quiet.errors, folder.path());
        std::map<std::int32_t, QStringList> out;
        FileManager& seguir = reader.kvseguir.access;
        Record g(seguir.def());
        seguir.setRecordOrder();
        while (seguir.nextInRecordOrder(g) == Status::Ok) {
            out[g.integer(KVG::NRO_LEGAJO)] << (at ? QString::number(seguir.position()) + "@" : QString())
                    + g.text(KVG::CONTENIDO_PRIORIZADO) + "|" + g.text(KVG::LOGRADO);
        }
        return out;
    }

    // "Contenidos" as the tracking window runs it: the catalogue, then the
    // synchronisation, whose rows go with the catalogue's changes.
    void contenidos(const std::function<void(ContentListWindow&)>& script)
    {
        ContentListWindow w(app, subject);
        test::runWindow(w, [&] { script(w); });
        history::WrittenEntries synchronised;
        ASSERT_TRUE(synchroniseContents(app.dict, subject).ok);
        attachRowChanges(app.catalogueChanges, synchronised.entries());
    }

    test::TempFolder folder;
    test::CatalogueFiles files {folder.path()};
    test::RecordingPresenter recorder;
    AppState app {folder.path()};
    Record subject {kvmateriasFile()};
};

TEST_F(CatalogueUndo, DeshacerPutsBackTheOldWordingAndTheMarksOfItsRows)
{
    markLogrado(100);
    ASSERT_EQ(rows().at(100), QStringList {kContent + "|X"});
    const auto marked = rows(true); // the rows come back where they were

    contenidos([](ContentListWindow&) { test::pressOnFocus(Qt::Key_Return, Qt::ControlModifier); });
    EXPECT_EQ(rows().at(100), QStringList {kReworded + "|"});

    // The next time: Ctrl+Z in the catalogue, then the synchronisation again.
    contenidos([](ContentListWindow& w) {
        // The button says what it would take back, and its purpose alone once it did.
        const QString purpose = QStringLiteral(
            "Deshacer su último cambio del catálogo en esta sesión, con las marcas de sus filas (Ctrl+Z)");
        EXPECT_EQ(w.undoButton()->accessibleDescription(),
            purpose + QStringLiteral(": Contenido priorizado %1 → %2").arg(kContent, kReworded));
        test::pressOnFocus(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(w.undoButton()->accessibleDescription(), purpose);
        EXPECT_EQ(w.list().highlighted().text(KVAP::CONTENIDO_PRIORIZADO), kContent);
        // Told at the entry: its wording, not the marks its rows get back with it.
        EXPECT_EQ(w.list().view()->accessibleDescription(),
            QStringLiteral("Se deshizo su cambio: Contenido priorizado %1 → %2.").arg(kReworded, kContent));
    });
    EXPECT_EQ(rows(true), marked);
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_TRUE(app.catalogueChanges.empty());
}

TEST_F(CatalogueUndo, DeshacerIsRefusedWhenARowOfTheNewWordingWasMarkedSince)
{
    contenidos([](ContentListWindow&) { test::pressOnFocus(Qt::Key_Return, Qt::ControlModifier); });
    markLogrado(101); // a row the rewording added, marked since
    contenidos([](ContentListWindow& w) { test::clickAt(w.undoButton()); });
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].id, Msg::UndoRefused);
    EXPECT_EQ(rows().at(101), QStringList {kReworded + "|X"});
}

} // namespace
} // namespace kv
