/*
 * Edits one list row in place. EditInPlace keeps a copy of the row's record, puts a CellEditor
 * over the current cell, and feeds each key the editor reports back into that copy before it moves
 * to another column, completes the row or abandons it. While editing, the model shows the copy
 * instead of the record as read. complete takes the last text and writes the row only when it
 * differs from the record as read, then ends editing and reloads the list at the row's position.
 * moving_ and completing_ stop the focus changes this causes from completing the row again.
 */
#include "shell/edit_in_place.h"

#include "data/record/cp1252.h"
#include "data/store/history.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QValidator>

namespace kv {
namespace {

// Refuses characters the record files cannot hold.
class Windows1252Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // Input the encoder rejects is Invalid as a whole, so a keystroke adding such a character
        // is refused.
        return cp1252::encode(input) ? Acceptable : Invalid;
    }
};

} // namespace

CellEditor::CellEditor(QAbstractItemView* list, QWidget* parent)
    : QLineEdit(parent)
    , list_(list)
{
    setValidator(new Windows1252Validator(this));
    setFrame(false);
}

bool CellEditor::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // Ctrl+H stays the entry's own key, not the window's command, while a cell is edited.
        const auto* k = static_cast<QKeyEvent*>(e);
        // Only the keypad modifier is ignored: Ctrl+Shift+H and the like still reach the window.
        if (k->key() == Qt::Key_H && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            e->accept();
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Down:
        case Qt::Key_Up:
            // Keypad Enter is reported as Return so onAction needs one case; none of these keys
            // reach QLineEdit.
            emit action(k->key() == Qt::Key_Enter ? int(Qt::Key_Return) : k->key(), k->modifiers());
            return true;
        default:
            break;
        }
    }
    return QLineEdit::event(e);
}

void CellEditor::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // A popup taking the focus, such as the entry's own context menu, leaves editing running.
    if (e->reason() != Qt::PopupFocusReason) {
        emit focusLost();
    }
}

EditInPlace::EditInPlace(BrowseList& list, EditSettings settings)
    : QObject(&list)
    , list_(list)
    , settings_(std::move(settings))
{
}

int EditInPlace::nextEditable(int column, int step) const
{
    // Scans the editable columns forwards for the first after column, or backwards for the last
    // before it; with {2, 4, 6}, column 4 and step -1 give 2, and column 6 with step 1 gives -1.
    const auto& cols = settings_.editableColumns;
    for (int i = step > 0 ? 0 : static_cast<int>(cols.size()) - 1;
         i >= 0 && i < static_cast<int>(cols.size()); i += step) {
        if ((step > 0 && cols[i] > column) || (step < 0 && cols[i] < column)) {
            return cols[i];
        }
    }
    return -1;
}

void EditInPlace::startFirst()
{
    if (list_.hasRows() && !settings_.editableColumns.empty()) {
        // With no current row, editing starts at row 0.
        begin(std::max(0, list_.currentRow()), settings_.editableColumns.front());
    }
}

void EditInPlace::startAt(int row, int column)
{
    if (row < 0 || row >= list_.rowCount() || settings_.editableColumns.empty()) {
        return;
    }
    // With editable {2, 4, 6}, a click on column 5 gives 4; a click on column 1 finds none and
    // takes 2. This relies on the columns being in order.
    int target = -1;
    for (int c : settings_.editableColumns) {
        if (c <= column) {
            target = c; // the clicked one, or the nearest to its left
        }
    }
    if (target < 0) {
        target = settings_.editableColumns.front();
    }
    begin(row, target);
}

void EditInPlace::begin(int row, int column)
{
    if (editor_) {
        // A row already being edited is completed, and saved if changed, before another begins.
        complete();
    }
    list_.setCurrentRow(row);
    row_ = row;
    // A copy: the row as read stays in the model, to compare against on save.
    edited_ = list_.model().record(row);
    list_.model().setEditedRecord(row, &*edited_);
    list_.setEditing(true);
    // The entry stands over the cell beside the list rather than inside it,
    // so that a screen reader finds it among the window's controls; it
    // looks as the list's own cells do and follows the list when it scrolls.
    QAbstractItemView* view = list_.view();
    editor_ = new CellEditor(view, view->parentWidget());
    editor_->setFont(view->font());
    editor_->setPalette(view->viewport()->palette());
    for (QScrollBar* bar : {view->verticalScrollBar(), view->horizontalScrollBar()}) {
        // Any scroll moves the entry with its cell.
        connect(bar, &QScrollBar::valueChanged, editor_, [this] { placeEditor(); });
    }
    connect(editor_, &CellEditor::action, this, &EditInPlace::onAction);
    connect(editor_, &CellEditor::focusLost, this, [this] {
        if (!moving_ && editor_) {
            complete();
        }
    });
    moveTo(column);
    editor_->show();
    editor_->raise();
    editor_->setFocus(Qt::OtherFocusReason);
}

void EditInPlace::moveTo(int column)
{
    column_ = column;
    const BrowseColumn& c = list_.model().columns()[column];
    // A column whose picture gives no width takes up to 255 characters.
    const int width = c.picture.width > 0 ? c.picture.width : 255;
    // Scrolling and moving the entry may take its focus; moving_ keeps that from completing the
    // row.
    moving_ = true;
    editor_->setMaxLength(width);
    // The text stays where the cell shows it, so it does not jump when editing ends.
    editor_->setAlignment((c.format.align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    list_.view()->scrollTo(list_.model().index(row_, column));
    placeEditor();
    moving_ = false;
    // Receiving the focus is an event of the cell like any other.
    if (settings_.normalise) {
        settings_.normalise(*edited_, column_);
    }
    showColumn();
}

void EditInPlace::showColumn()
{
    const BrowseColumn& c = list_.model().columns()[column_];
    QString value;
    if (c.field >= 0) {
        value = edited_->text(c.field);
    } else if (c.memo >= 0) {
        value = edited_->memo(c.memo);
    }
    // A longer value is shown cut to the entry's length; for a memo, takeText keeps the rest.
    editor_->setText(value.left(editor_->maxLength()));
    editor_->selectAll();
    // Set again so the view repaints with the normalised copy.
    list_.model().setEditedRecord(row_, &*edited_);
    nameEditor();
}

void EditInPlace::placeEditor()
{
    if (!editor_) {
        return;
    }
    const QAbstractItemView* view = list_.view();
    const QRect cell = view->visualRect(list_.model().index(row_, column_));
    editor_->setGeometry(
        QRect(view->viewport()->mapTo(editor_->parentWidget(), cell.topLeft()), cell.size()));
}

void EditInPlace::nameEditor()
{
    // "ETAPA 1, ACUÑA, Ignacio": the column and the row. A new column is a
    // new place for a screen reader, as if the focus had moved there.
    const QString place = list_.model().cellPlace(row_, column_);
    // An unchanged name means the same place: no new focus event is sent.
    if (editor_->accessibleName() == place) {
        return;
    }
    editor_->setAccessibleName(place);
    if (editor_->hasFocus()) {
        QAccessibleEvent moved(editor_, QAccessible::Focus);
        QAccessible::updateAccessibility(&moved);
    }
}

void EditInPlace::takeText()
{
    const BrowseColumn& c = list_.model().columns()[column_];
    const QString typed = editor_->text();
    if (c.field >= 0) {
        edited_->setTextCut(c.field, typed);
    } else if (c.memo >= 0) {
        // The cell edits the start of the memo; the rest is kept.
        const QString whole = edited_->memo(c.memo);
        // With a length of 255, a 300-character memo and 10 characters typed, the memo becomes
        // those 10 followed by its characters 255 to 299.
        edited_->setMemoCut(c.memo, typed + whole.mid(editor_->maxLength()));
    }
    if (settings_.normalise) {
        settings_.normalise(*edited_, column_);
    }
}

void EditInPlace::onAction(int key, Qt::KeyboardModifiers modifiers)
{
    if (!editor_) {
        return;
    }
    // Every action first takes the text and shows the normalised value, even Escape, whose copy is
    // then discarded.
    takeText();
    showColumn();
    const int column = column_;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Shift+Tab may arrive as Backtab or as Tab with Shift.
        const bool back = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
        const int next = nextEditable(column, back ? -1 : 1);
        if (next >= 0) {
            moveTo(next);
        } else if (!back) {
            const int row = row_;
            if (complete() && settings_.tabContinues && row + 1 < list_.rowCount()) {
                begin(row + 1, settings_.editableColumns.front());
            }
        }
        break;
    }
    case Qt::Key_Return:
        complete();
        break;
    case Qt::Key_Escape:
        abandon();
        break;
    case Qt::Key_Down:
    case Qt::Key_Up: {
        const int row = row_ + (key == Qt::Key_Down ? 1 : -1);
        // The next row is begun only after a successful save; on the first or last row the row is
        // still completed.
        if (complete() && row >= 0 && row < list_.rowCount()) {
            begin(row, column);
        }
        break;
    }
    default:
        break;
    }
}

bool EditInPlace::save()
{
    const int row = row_;
    const Record& asRead = list_.model().record(row);
    const std::int64_t position = list_.model().position(row);
    // Compared with the record as read, not the file, so an unchanged row costs no write.
    if (*edited_ == asRead) {
        return true; // nothing changed: nothing is written
    }
    DataFile& file = list_.file();
    // The access layer is given the row's position and record as read before the relation manager
    // updates with the edited copy.
    file.access.adopt(position, asRead);
    history::WrittenEntries written;
    const bool ok = file.relate.update(*edited_) == Status::Ok;
    if (ok) {
        // The entries are kept and reported only after a successful update, and recorded is
        // emitted only when there are any.
        written.keep();
        emit saved();
        if (!written.entries().empty()) {
            emit recorded(written.entries());
        }
    }
    return ok;
}

bool EditInPlace::complete()
{
    if (!editor_ || completing_) {
        // A call made while a save runs returns true at once, so a message shown by the save
        // cannot complete the row twice.
        return true;
    }
    const QScopedValueRollback<bool> once(completing_, true);
    takeText();
    // Taken before end, which clears the edited record the model shows.
    const std::int64_t position = list_.model().position(row_);
    const bool ok = save();
    end();
    // Read again, the saved row highlighted (after a failure: as the file holds it now).
    list_.reloadAt(position);
    return ok;
}

void EditInPlace::abandon()
{
    if (!editor_) {
        return;
    }
    end();
    // The model no longer has an edited record, so the cells repaint with the record as read.
    list_.view()->viewport()->update();
    list_.setCurrentRow(row_);
}

void EditInPlace::end()
{
    // editor_ is cleared before hiding, and moving_ set, so the focus loss from hiding does not
    // call complete.
    moving_ = true;
    CellEditor* e = editor_;
    editor_ = nullptr;
    list_.model().setEditedRecord(-1, nullptr);
    if (e) {
        e->hide();
        e->deleteLater();
    }
    edited_.reset();
    moving_ = false;
    list_.setEditing(false);
    // The focus goes back to the list.
    list_.view()->setFocus();
    emit finished();
}

} // namespace kv
