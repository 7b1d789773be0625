// The catalogue list of a subject, with a stand-in for the content form that
// takes the same requests and gives the same responses.

#include "catalogue/content_list_window.h"
#include "data/files/kvaprende.h"
#include "data/files/kvmaterias.h"
#include "shell/browse_list.h"
#include "tests/support/gui_support.h"
#include "tests/support/test_support.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <gtest/gtest.h>

namespace kv {
namespace {

class ContentListTest : public ::testing::Test {
protected:
    ContentListTest()
    {
        app.errors.setPresenter(&recorder);
        shownSubject.setInteger(KVM::NRO_REGISTRO, 7);
        shownSubject.setText(KVM::MATERIA, QStringLiteral("Ciencias Naturales"));
        app.procedures.contentForm
            = [this](AppState& a, Request request, const Record& entry, const Record& shown) {
                  return standInForm(a, request, entry, shown);
              };
    }

    void addEntry(int subject, int order, const QString& content, const QString& learning = {})
    {
        test::addRecord(app.dict.kvaprende.access,
            {{"KVAP:COD_MATERIA", subject}, {"KVAP:NRO_ORDEN", order}, {"KVAP:CONTENIDO_PRIORIZADO", content},
                {"KVAP:APRENDIZAJE_TRABAJO", learning}});
    }

    // Does what the form does for each request, without a window.
    Response standInForm(AppState& a, Request request, const Record& entry, const Record& shown)
    {
        requests.push_back(request);
        entriesHanded.push_back(entry.text(KVAP::CONTENIDO_PRIORIZADO));
        EXPECT_EQ(shown.integer(KVM::NRO_REGISTRO), 7);
        Record e = entry;
        Status s = Status::Ok;
        if (request == Request::Insert) {
            e.setInteger(KVAP::COD_MATERIA, 7);
            e.setInteger(
                KVAP::NRO_ORDEN, static_cast<std::int32_t>(a.dict.kvaprende.access.recordCount() + 1));
            e.setText(KVAP::CONTENIDO_PRIORIZADO, nextContent);
            s = a.dict.kvaprende.access.insert(e);
        } else if (request == Request::Change) {
            e.setText(KVAP::CONTENIDO_PRIORIZADO, nextContent);
            s = a.dict.kvaprende.access.update(e);
        } else if (request == Request::Delete) {
            s = a.dict.kvaprende.access.deleteRecord();
        }
        return s == Status::Ok ? Response::Completed : Response::Cancelled;
    }

    static void clickRow(QTableView* view, int row)
    {
        test::clickAt(view->viewport(), view->visualRect(view->model()->index(row, 0)).center());
    }

    QStringList shown(ContentListWindow& w)
    {
        QStringList out;
        BrowseList& l = w.list();
        for (int r = 0; r < l.rowCount(); ++r) {
            out << l.model().record(r).text(KVAP::CONTENIDO_PRIORIZADO);
        }
        return out;
    }

    test::TempFolder folder;
    test::RecordingPresenter recorder;
    AppState app {folder.path()};
    Record shownSubject {kvmateriasFile()};
    std::vector<Request> requests;
    QStringList entriesHanded; // the content of the entry handed with each request
    QString nextContent = QStringLiteral("Nuevo");
};

TEST_F(ContentListTest, AnEmptyCatalogueOffersOnlyAdding)
{
    addEntry(8, 1, QStringLiteral("De otra materia"));
    ContentListWindow w(app, shownSubject);
    test::runWindow(w, [&] {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Caption"));
        EXPECT_EQ(w.list().rowCount(), 0);
        EXPECT_FALSE(w.changeButton()->isEnabled());
        EXPECT_FALSE(w.deleteButton()->isEnabled());
        EXPECT_TRUE(w.addButton()->isEnabled());
        ASSERT_EQ(QApplication::focusWidget(), w.listView());
        test::pressOnFocus(Qt::Key_Insert);
        EXPECT_EQ(shown(w), (QStringList {"Nuevo"}));
        EXPECT_EQ(w.list().currentRow(), 0);
        EXPECT_TRUE(w.changeButton()->isEnabled());
        test::clickAt(w.exitButton());
    });
    EXPECT_EQ(requests, (std::vector<Request> {Request::Insert}));
    EXPECT_EQ(entriesHanded, (QStringList {QString()}));
}

TEST_F(ContentListTest, OnlyTheSubjectsEntriesInOrderNumberOrder)
{
    addEntry(7, 3, QStringLiteral("C"));
    addEntry(8, 2, QStringLiteral("otra"));
    addEntry(7, 1, QStringLiteral("A"), QStringLiteral("Lee\ny escribe"));
    addEntry(7, 3, QStringLiteral("C bis")); // the same order number: both listed, side by side
    addEntry(9, 3, QStringLiteral("otra más"));
    ContentListWindow w(app, shownSubject);
    test::runWindow(w, [&] {
        EXPECT_EQ(shown(w), (QStringList {"A", "C", "C bis"}));
        for (const BrowseColumn& c : w.list().model().columns()) {
            EXPECT_TRUE(c.field >= 0 || c.memo >= 0) << c.format.source;
        }
        // A line break in the learning reads as a space, on the one line of the row, and
        // as it is in the tooltip that shows the text whole.
        EXPECT_EQ(w.list().model().index(0, 1).data().toString(), QStringLiteral("Lee y escribe"));
        EXPECT_EQ(
            w.list().model().index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("Lee\ny escribe"));
        // The highlight moves by rows, the list never sideways; Tab goes on to
        // the first command under it, "Agregar".
        ASSERT_EQ(QApplication::focusWidget(), w.listView());
        test::pressOnFocus(Qt::Key_End);
        EXPECT_EQ(w.list().currentRow(), 2);
        test::pressOnFocus(Qt::Key_Right);
        test::pressOnFocus(Qt::Key_Home);
        EXPECT_EQ(w.list().currentRow(), 0);
        EXPECT_EQ(w.listView()->horizontalScrollBar()->value(), 0);
        test::pressOnFocus(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), w.addButton());
    });
}

TEST_F(ContentListTest, ChangesAndDeletesGoThroughTheFormAndTheListFollows)
{
    addEntry(7, 1, QStringLiteral("A"));
    addEntry(7, 2, QStringLiteral("B"));
    addEntry(7, 3, QStringLiteral("C"));
    ContentListWindow w(app, shownSubject);
    test::runWindow(w, [&] {
        // A new entry is listed and highlighted at its place (last here).
        nextContent = QStringLiteral("D");
        test::clickAt(w.addButton());
        EXPECT_EQ(shown(w), (QStringList {"A", "B", "C", "D"}));
        EXPECT_EQ(w.list().currentRow(), 3);

        clickRow(w.listView(), 1);
        nextContent = QStringLiteral("B cambiado");
        test::clickAt(w.changeButton());
        EXPECT_EQ(shown(w), (QStringList {"A", "B cambiado", "C", "D"}));
        EXPECT_EQ(w.list().currentRow(), 1);

        // Deleted at once, no question; the list closes up around the gap.
        clickRow(w.listView(), 1);
        test::pressOnFocus(Qt::Key_Delete);
        EXPECT_EQ(shown(w), (QStringList {"A", "C", "D"}));
        EXPECT_EQ(w.list().currentRow(), 1);
    });
    EXPECT_EQ(requests, (std::vector<Request> {Request::Insert, Request::Change, Request::Delete}));
    // A blank entry to add; to change and delete, the highlighted one.
    EXPECT_EQ(entriesHanded, (QStringList {QString(), "B", "B cambiado"}));
    EXPECT_TRUE(recorder.messages.empty());
}

} // namespace
} // namespace kv

namespace kv {
namespace {

// Enter on a row changes it, as "&Modificar" does; digits find an order number
// through the step locator, letters typed quickly the beginning of a content,
// capitals and accents alike.
TEST_F(ContentListTest, EnterChangesTheRowAndTypedLettersFindTheContent)
{
    addEntry(7, 1, QStringLiteral("Lectura comprensiva"));
    addEntry(7, 2, QStringLiteral("Escritura de textos"));
    addEntry(7, 3, QStringLiteral("Números naturales"));
    addEntry(7, 4, QStringLiteral("Oralidad"));
    struct Case {
        const char* typed;
        int row;
    };
    const Case cases[] = {{"3", 2}, {"e", 1}, {"nu", 2}, {"ÓR", 3}, {"esx", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ContentListWindow w(app, shownSubject);
        test::runWindow(w, [&] {
            ASSERT_EQ(QApplication::focusWidget(), w.listView());
            test::typeIntoFocus(QString::fromUtf8(c.typed));
            EXPECT_EQ(w.list().currentRow(), c.row);
        });
    }

    ContentListWindow w(app, shownSubject);
    test::runWindow(w, [&] {
        test::typeIntoFocus(QStringLiteral("or"));
        nextContent = QStringLiteral("Oralidad y escucha");
        test::pressOnFocus(Qt::Key_Return);
        EXPECT_EQ(shown(w).last(), QStringLiteral("Oralidad y escucha"));
        EXPECT_EQ(QApplication::focusWidget(), w.listView());
    });
    EXPECT_EQ(requests, (std::vector<Request> {Request::Change}));
    EXPECT_EQ(entriesHanded, (QStringList {"Oralidad"}));
}

TEST_F(ContentListTest, SalirHasAnAltKeyOfItsOwn)
{
    ContentListWindow w(app, shownSubject);
    test::runWindow(w, [&] {
        EXPECT_EQ(QKeySequence::mnemonic(w.exitButton()->text()), QKeySequence(Qt::ALT | Qt::Key_S));
        EXPECT_EQ(test::clashingAltKeys(&w), QStringList {});
        test::pressOnFocus(Qt::Key_S, Qt::AltModifier); // as a click
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }));
    });
}

} // namespace
} // namespace kv
