/*
 * Shows the recorded changes of one row of a file in a read-only, five-column table, with the
 * newest change first, inside a procedure window. The constructor builds the widgets once.
 * `prepare` then fills the table by streaming history entries from the file's record store through
 * `addEntry`, one table row per entry. It reports a failed read, or a history with no entries, by
 * appending a note to the row-name label. `runHistoryWindow` builds the window on the stack and
 * runs it.
 */
#include "tracking/history_window.h"

#include "shell/history_texts.h"
#include "shell/layout_helpers.h"
#include "shell/theme.h"
#include "tracking/tracking_layout.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace kv {

HistoryWindow::HistoryWindow(
    AppState& app, FileManager& file, std::int64_t position, const QString& rowName, QWidget* parent)
    : ProcedureWindow(app, {QStringLiteral("Historial"), {}, false}, parent)
    , file_(file)
    , position_(position)
{
    // `build` needs `rowName` because the label that shows it is created there; `file_` and
    // `position_` are only read later, by `prepare`.
    build(rowName);
}

void HistoryWindow::build(const QString& rowName)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf8(history_layout::kTitle));
    setAccessibleName(QStringLiteral("Historial de la fila"));
    setBackground(this, theme::kWindowBackground);
    // Every `place` call and every column width below converts through these dialog units, taken
    // from a 9-point text font, so the layout scales with that font.
    const DialogUnits du = layOut(kvFont(theme::textFace(), 9), history_layout::kWindow);

    rowName_ = transparentLabel(this, rowName, true);
    place(rowName_, du, history_layout::kRowName);

    // Five columns, to match the five header labels, the five entries of `kColumnWidths` and the
    // five cells that `addEntry` fills.
    changes_ = new QTableWidget(0, 5, this);
    changes_->setAccessibleName(QStringLiteral("Cambios de la fila, el más reciente primero"));
    changes_->setHorizontalHeaderLabels({QStringLiteral("Fecha y hora"), QStringLiteral("Quién"),
        QStringLiteral("Campo"), QStringLiteral("Antes"), QStringLiteral("Después")});
    changes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    changes_->setSelectionBehavior(QAbstractItemView::SelectRows);
    changes_->setSelectionMode(QAbstractItemView::SingleSelection);
    changes_->setTabKeyNavigation(false); // Tab goes on to "Cerrar"
    changes_->setWordWrap(false);
    changes_->verticalHeader()->hide();
    // "Después" takes whatever width the first four columns leave over.
    changes_->horizontalHeader()->setStretchLastSection(true);
    // The widths 76, 152, 74, 104 and 120 are dialog units and become pixels through `du`; the
    // loop is bounded by the array, so adding a column means adding a width.
    for (int c = 0; c < static_cast<int>(std::size(history_layout::kColumnWidths)); ++c) {
        changes_->setColumnWidth(c, du.xToPixels(history_layout::kColumnWidths[c]));
    }
    place(changes_, du, history_layout::kChanges);

    closeButton_ = flatButton(this, QStringLiteral("&Cerrar"), QStringLiteral("SALIR"));
    closeButton_->setFlat(false);
    closeButton_->setAccessibleDescription(QStringLiteral("Cerrar el historial"));
    place(closeButton_, du, history_layout::kCloseButton);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
    // Focus goes from the table to the button, which matches the table's own Tab setting.
    setTabOrder(changes_, closeButton_);
}

void HistoryWindow::prepare()
{
    RecordStore* store = file_.store();
    // The row as it is now tells which import added it (when it is gone,
    // its own entries still show).
    HistoryFilter ofTheRow;
    // This filter asks for the entries at this position, newest first; it is kept only when the
    // row cannot be read.
    ofTheRow.position = position_;
    ofTheRow.newestFirst = true;
    // When the row still exists, `history::ofRecord` replaces the whole filter, built from the
    // record and its position.
    if (Record row(file_.def()); store && store->readAt(position_, row) == Status::Ok) {
        ofTheRow = history::ofRecord(row, position_);
    }
    // The callback returns true to keep reading after each entry; with no store nothing is read
    // and the status is `Status::Error`.
    const Status s = store ? store->readHistory(ofTheRow,
                         [this](const HistoryEntry& e) {
                             addEntry(e);
                             return true;
                         })
                           : Status::Error;
    if (s != Status::Ok) {
        // The error text comes from the store when there is one, otherwise from the file manager's
        // last error.
        rowName_->setText(rowName_->text() + QStringLiteral(": no se pudo leer el historial (")
            + (store ? store->errorText() : file_.lastErrorText()) + QStringLiteral(")"));
    } else if (changes_->rowCount() == 0) {
        rowName_->setText(rowName_->text() + QStringLiteral(": sin cambios registrados"));
    }
    // The first row holds the newest entry; it is highlighted only when one exists.
    if (changes_->rowCount() > 0) {
        changes_->setCurrentCell(0, 0);
    }
    changes_->setFocus();
}

void HistoryWindow::addEntry(const HistoryEntry& entry)
{
    // Each entry is appended, so the table keeps the order in which `readHistory` delivers
    // entries.
    const int row = changes_->rowCount();
    changes_->insertRow(row);
    const QString cells[] = {history_texts::when(entry), history_texts::who(entry),
        history_texts::what(entry), history_texts::before(entry), history_texts::after(entry)};
    for (int c = 0; c < static_cast<int>(std::size(cells)); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        item->setToolTip(cells[c]); // a long value is read whole there
        changes_->setItem(row, c, item);
    }
}

void runHistoryWindow(AppState& app, FileManager& file, std::int64_t position, const QString& rowName)
{
    // The window lives only while `run` executes.
    HistoryWindow w(app, file, position, rowName);
    w.run();
}

} // namespace kv
