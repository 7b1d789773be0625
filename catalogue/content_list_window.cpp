/*
 * Shows, in a dialog, the catalogue entries (KVAPRENDE) of one subject and runs add, change,
 * delete and undo on them. build() lays out the header labels, the list and the command buttons,
 * and routes buttons, keys, double-click, Enter and a popup menu to add(), change(), remove() and
 * undoLastChange(). prepare() writes the subject's fields into the header and fills the list. Each
 * command hands the entry to the content form through changeThroughForm(), which records a
 * completed form's history entries as one CatalogueChange at the end of app().catalogueChanges,
 * the stack that undoLastChange() pops from. After every command the list is reloaded at the
 * file's position, refilled or reset from the file, and the focus goes back to the list.
 */
#include "catalogue/content_list_window.h"

#include "catalogue/catalogue_layout.h"
#include "data/files/kvaprende.h"
#include "data/files/kvmaterias.h"
#include "format/picture.h"
#include "shell/browse_list.h"
#include "shell/change_undo.h"
#include "shell/layout_helpers.h"
#include "shell/list_view.h"
#include "shell/theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>

namespace kv {
namespace {

// The list's key and columns: nine columns, the two wide text columns first, then the codes
// right-aligned with left-aligned headers. The learning column has only a spoken header. The
// locator jumps by order number and the search matches the content's beginning.
BrowseSetup catalogueSetup()
{
    return {
        .key = KVAP::CLAVE_LEGAJO_ORDEN_MATERIA,
        // clang-format off
        .columns = {
            {.source = "KVAP:CONTENIDO_PRIORIZADO", .width = 200, .indent = 2, .border = true,
                .underline = true, .header = "CONTENIDO_PRIORIZADO", .spokenHeader = "Contenido priorizado", .namesRow = true, .picture = "@s255", .wholeTextTip = true},
            {.source = "KVAP:APRENDIZAJE_TRABAJO", .width = 1020, .indent = 2, .border = true,
                .underline = true, .spokenHeader = "Aprendizaje", .picture = "@s255", .wholeTextTip = true},
            {.source = "KVAP:DOCENTE", .width = 240, .indent = 2, .border = true, .underline = true,
                .header = "DOCENTE", .spokenHeader = "Docente", .picture = "@s60"},
            {.source = "KVAP:MATERIAS", .width = 240, .indent = 2, .border = true, .underline = true,
                .header = "MATERIAS", .spokenHeader = "Materias", .picture = "@s60"},
            {.source = "KVAP:NRO_ORDEN", .width = 28, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "NRO_ORDEN", .headerAlign = Qt::AlignLeft, .spokenHeader = "Número de orden", .picture = "@n-7"},
            {.source = "KVAP:COD_DOCENTE", .width = 56, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "COD_DOCENTE", .headerAlign = Qt::AlignLeft, .spokenHeader = "Código de docente", .picture = "@n-14"},
            {.source = "KVAP:COD_CURSO", .width = 56, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "COD_CURSO", .headerAlign = Qt::AlignLeft, .spokenHeader = "Código de curso", .picture = "@n-14"},
            {.source = "KVAP:COD_MATERIA", .width = 56, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "COD_MATERIA", .headerAlign = Qt::AlignLeft, .spokenHeader = "Código de materia", .picture = "@n-14"},
            {.source = "KVAP:NRO_REGISTRO", .width = 56, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "NRO_REGISTRO", .headerAlign = Qt::AlignLeft,
                .spokenHeader = "Número de registro", .picture = "@n-14"},
        },
        // clang-format on
        .locatorField = KVAP::NRO_ORDEN,
        // Digits find an order number, letters the beginning of a content.
        .searchField = KVAP::CONTENIDO_PRIORIZADO,
    };
}

} // namespace

// The procedure is registered as ABM_CONTENIDOS over the catalogue and subject files. subject_ is
// a member held by value, so the window keeps its own copy of the subject record.
ContentListWindow::ContentListWindow(AppState& app, const Record& subject, QWidget* parent)
    : ProcedureWindow(
        app, {QStringLiteral("ABM_CONTENIDOS"), {&app.dict.kvaprende, &app.dict.kvmaterias}, false}, parent)
    , subject_(subject)
{
    // Only layout and wiring happen here; the header texts and the list rows are filled later, in
    // prepare().
    build();
}

void ContentListWindow::build()
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf8(content_list_layout::kTitle));
    setAccessibleName(QStringLiteral("Contenidos priorizados de la materia"));
    setBackground(this, theme::kWindowBackground);
    // du converts every layout rectangle below from dialog units to pixels, so each place() call
    // depends on this font.
    const DialogUnits du = layOut(kvFont(theme::fixedFace(), 10), content_list_layout::kWindow);

    const QString consolas = theme::fixedFace();
    subjectName_ = displayText(this, consolas, layoutPoints(14), theme::kEmphasis);
    place(subjectName_, du, content_list_layout::kSubjectName);
    const double points12 = layoutPoints(12);
    cycleText_ = displayText(this, consolas, points12);
    courseText_ = displayText(this, consolas, points12);
    divisionText_ = displayText(this, consolas, points12);

    view_ = new ListView(this);
    // The list gets a white base and black text, whatever the window theme sets.
    QPalette p = view_->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    view_->setPalette(p);
    view_->setAccessibleName(QStringLiteral("Contenidos priorizados"));
    place(view_, du, content_list_layout::kList);

    // The commands stand in a row under the list, as raised buttons.
    const auto commandButton = [&](const QString& text, const QString& icon, const DialogRect& where) {
        QPushButton* b = flatButton(this, text, icon);
        b->setFlat(false);
        place(b, du, where);
        return b;
    };
    exitButton_
        = commandButton(QStringLiteral("&Salir"), QStringLiteral("SALIR"), content_list_layout::kExitButton);
    addButton_ = commandButton(
        QStringLiteral("&Agregar"), QStringLiteral("AGREGAR"), content_list_layout::kAddButton);
    changeButton_ = commandButton(
        QStringLiteral("&Modificar"), QStringLiteral("EDITAR"), content_list_layout::kChangeButton);
    deleteButton_ = commandButton(
        QStringLiteral("&Borrar"), QStringLiteral("BORRAR"), content_list_layout::kDeleteButton);
    undoButton_ = commandButton(
        QStringLiteral("&Deshacer"), QStringLiteral("DESHACER"), content_list_layout::kUndoButton);
    // app().catalogueChanges outlives this window, so the button may already have a change from an
    // earlier opening to describe.
    describeUndo();
    // As drawn: the list, then its commands left to right.
    setTabOrder(view_, addButton_);
    setTabOrder(addButton_, changeButton_);
    setTabOrder(changeButton_, deleteButton_);
    setTabOrder(deleteButton_, undoButton_);
    setTabOrder(undoButton_, exitButton_);

    Dictionary& d = app().dict;
    entries_ = new BrowseList(d.kvaprende, view_, du, catalogueSetup());
    // A filter, not a range: entries of other subjects are read past.
    entries_->setFilter(KVAP::COD_MATERIA, subject_.integer(KVM::NRO_REGISTRO));
    // Only change and delete need a highlighted row; add and undo stay enabled on an empty list.
    connect(entries_, &BrowseList::rowsChanged, this, [this](bool rows) {
        changeButton_->setEnabled(rows);
        deleteButton_->setEnabled(rows);
    });
    connect(exitButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(addButton_, &QPushButton::clicked, this, &ContentListWindow::add);
    connect(changeButton_, &QPushButton::clicked, this, &ContentListWindow::change);
    connect(deleteButton_, &QPushButton::clicked, this, &ContentListWindow::remove);
    connect(undoButton_, &QPushButton::clicked, this, &ContentListWindow::undoLastChange);
    connect(new QShortcut(QKeySequence::Undo, this), &QShortcut::activated, this,
        &ContentListWindow::undoLastChange);
    connect(view_, &QTableView::doubleClicked, this, &ContentListWindow::change);
    // A double-click and an entered row both open the highlighted entry for change.
    connect(entries_, &BrowseList::rowEntered, this, &ContentListWindow::change);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, &ContentListWindow::popupMenu);
    // The filter gives the list Insert, Delete and Ctrl+Enter before the view handles them.
    view_->installEventFilter(this);
}

// Runs after build(): it formats the subject's name, cycle, course and division with their
// pictures, then fills the filtered list and focuses it.
void ContentListWindow::prepare()
{
    const Record& m = subject_;
    const DialogUnits du(font());
    subjectName_->setText(formatField(m, KVM::MATERIA, Picture::parse(u"@s60")));
    showField(cycleText_, du, m, KVM::CICLO, u"@s10", content_list_layout::kCycle);
    showField(courseText_, du, m, KVM::CURSO, u"@n2", content_list_layout::kCourse);
    showField(divisionText_, du, m, KVM::DIVISION, u"@s2", content_list_layout::kDivision);
    entries_->fill();
    view_->setFocus();
}

// contentForm is a hook in app().procedures. When it is unset, every command sees Cancelled, so
// the list is only reset and no change is recorded.
Response ContentListWindow::callForm(Request request, const Record& entry)
{
    if (!app().procedures.contentForm) {
        return Response::Cancelled;
    }
    return app().procedures.contentForm(app(), request, entry, subject_);
}

// written collects the history entries made while the form runs. A form that completed but wrote
// nothing leaves no change to undo, so nothing is pushed.
Response ContentListWindow::changeThroughForm(
    Request request, const Record& entry, std::optional<Record> before)
{
    history::WrittenEntries written;
    const Response response = callForm(request, entry);
    if (response != Response::Completed || written.entries().empty()) {
        return response;
    }
    CatalogueChange change;
    if (before) {
        change.before = wordingOf(*before);
    }
    FileManager& aprende = app().dict.kvaprende.access;
    Record stored(aprende.def());
    // The form is expected to leave the catalogue positioned at the entry it wrote. After a delete
    // there is no entry to read back, and a failed reget leaves change.after unset.
    if (request != Request::Delete && aprende.reget(aprende.position(), stored) == Status::Ok) {
        change.after = wordingOf(stored);
    }
    change.entries = written.entries();
    app().catalogueChanges.push_back(std::move(change));
    describeUndo();
    return response;
}

// A blank record built from the file's definition, with no before-wording. On completion, the list
// reloads at the new entry's position and highlights it.
void ContentListWindow::add()
{
    if (changeThroughForm(Request::Insert, Record(entries_->file().access.def()), std::nullopt)
        == Response::Completed) {
        entries_->reloadAt(app().dict.kvaprende.access.position());
    } else {
        entries_->resetFromFile();
    }
    view_->setFocus();
}

void ContentListWindow::change()
{
    if (!entries_->hasRows()) {
        return;
    }
    // The highlighted record is brought up to date before it goes to the form. It is passed both
    // as the entry to edit and as the before-snapshot kept in the change.
    entries_->updateViewRecord();
    if (changeThroughForm(Request::Change, entries_->highlighted(), entries_->highlighted())
        == Response::Completed) {
        entries_->reloadAt(app().dict.kvaprende.access.position());
    } else {
        entries_->resetFromFile();
    }
    view_->setFocus();
}

void ContentListWindow::remove()
{
    if (!entries_->hasRows()) {
        return;
    }
    // The row is remembered before the form runs so the highlight can stay nearby. For example,
    // with 5 rows and row 4 deleted, the refilled list has 4 rows and row 3 is selected.
    const int row = entries_->currentRow();
    entries_->updateViewRecord();
    if (changeThroughForm(Request::Delete, entries_->highlighted(), entries_->highlighted())
        == Response::Completed) {
        // The list closes up around the gap.
        entries_->fill();
        entries_->setCurrentRow(std::min(row, entries_->rowCount() - 1));
    } else {
        entries_->resetFromFile();
    }
    view_->setFocus();
}

// Takes back the newest change in the session stack and refreshes the list around the entry it
// touched.
void ContentListWindow::undoLastChange()
{
    std::vector<CatalogueChange>& changes = app().catalogueChanges;
    if (changes.empty()) {
        app().errors.showMessage(Msg::NothingToUndo,
            {{}, QStringLiteral("No queda ningún cambio suyo del catálogo en esta sesión para deshacer."),
                {}});
        view_->setFocus();
        return;
    }
    // A copy, not a reference: pop_back() below destroys the stored change, and tellUndone() still
    // needs its entries.
    const std::vector<HistoryEntry> change = changes.back().entries;
    const UndoOutcome out = undoAndTell(app(), change);
    // Only a settled outcome pops the change; an unsettled one stays on the stack for another
    // attempt.
    if (changeIsSettled(out)) {
        changes.pop_back();
        describeUndo();
    }
    // The entry as it is now, highlighted when it is still listed.
    FileManager& aprende = app().dict.kvaprende.access;
    // A done undo with a nonzero file position reloads the list at that entry; any other outcome
    // refills it from the start.
    if (out.result == UndoOutcome::Result::Done && aprende.position() != 0) {
        entries_->reloadAt(aprende.position());
    } else {
        entries_->fill();
    }
    view_->setFocus();
    // Only a Done outcome is announced, after the focus is back on the list.
    if (out.result == UndoOutcome::Result::Done) {
        tellUndone(view_, change);
    }
}

// Passes the button the last change's entries, or null when the session has no change.
void ContentListWindow::describeUndo()
{
    static const QString purpose = QStringLiteral(
        "Deshacer su último cambio del catálogo en esta sesión, con las marcas de sus filas (Ctrl+Z)");
    const std::vector<CatalogueChange>& changes = app().catalogueChanges;
    describeUndoButton(undoButton_, purpose, changes.empty() ? nullptr : &changes.back().entries);
}

// Change and Delete are greyed out on an empty list. The menu opens at the click point, which
// arrives in viewport coordinates and is mapped to screen coordinates, and exec() blocks until a
// choice is made.
void ContentListWindow::popupMenu(const QPoint& where)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Insert"), this, &ContentListWindow::add);
    menu.addAction(QStringLiteral("&Change"), this, &ContentListWindow::change)
        ->setEnabled(entries_->hasRows());
    menu.addAction(QStringLiteral("&Delete"), this, &ContentListWindow::remove)
        ->setEnabled(entries_->hasRows());
    menu.exec(view_->viewport()->mapToGlobal(where));
}

// Handled keys return true so the view does not act on them too. Plain Enter, without Control,
// passes on to the base class.
bool ContentListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Insert) {
            add();
            return true;
        }
        if (k->key() == Qt::Key_Delete) {
            remove();
            return true;
        }
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            && (k->modifiers() & Qt::ControlModifier)) {
            change();
            return true;
        }
    }
    return ProcedureWindow::eventFilter(watched, event);
}

// The dialog lives on the stack for the duration of run(); Salir closes it through accept().
void runContentList(AppState& app, const Record& subject)
{
    ContentListWindow w(app, subject);
    w.run();
}

} // namespace kv
