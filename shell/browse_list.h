#pragma once

// A list over one record file: the model, the view it drives (a table, or
// the drop-down of a combo box), the list's working copy of the highlighted
// row, re-reading when the range moves, the step locator and
// the search by the letters typed in quick succession.

#include "data/access/dictionary.h"
#include "shell/browse_delegate.h"
#include "shell/browse_model.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <initializer_list>
#include <string_view>

class QAbstractItemView;
class QComboBox;
class QTableView;

namespace kv {

struct BrowseSetup {
    int key = 0;
    std::vector<ListColumn> columns = {};
    // Fields the row holds, cleared in the working copy when the list is empty;
    // none named: the fields of the columns.
    std::vector<const char*> rowFields = {};
    int locatorField = -1;
    bool locatorIgnoresCase = true;
    // Letters typed in quick succession find the first row whose text field
    // begins with them, capitals and accents alike; -1: no such search.
    int searchField = -1;
};

// The position of the column that shows `source` ("KVL:FINAL1"); -1 when none does.
int columnOf(const BrowseSetup& setup, std::string_view source);
// The positions of the columns that show `sources`, in their order.
std::vector<int> columnsOf(const BrowseSetup& setup, std::initializer_list<std::string_view> sources);

class BrowseList : public QObject {
    Q_OBJECT
public:
    BrowseList(DataFile& file, QTableView* view, const DialogUnits& du, const BrowseSetup& setup);
    BrowseList(DataFile& file, QComboBox* combo, const DialogUnits& du, const BrowseSetup& setup);

    DataFile& file() const { return file_; }
    BrowseModel& model() { return model_; }
    QAbstractItemView* view() const { return view_; }

    // Set by the window when what the list follows moves; read at the next fill.
    void setRange(int field, std::int32_t value) { model_.setRange(field, value); }
    void setFilter(int field, std::int32_t value) { model_.setFilter(field, value); }

    // Reads from the start and highlights the first row.
    void fill();
    // Reads again from the start when the range value moved; true when it did.
    bool refreshIfRangeChanged();
    // Reads again around the highlighted record (kept highlighted when it is still there).
    void resetFromFile();
    // Reads again and highlights the record at `position`.
    void reloadAt(std::int64_t position);

    // The highlighted row: the list's working copy, its own (its row fields
    // cleared when the list is empty).
    const Record& highlighted() const { return highlighted_; }
    int rowCount() const { return model_.rowCount(); }
    bool hasRows() const { return model_.rowCount() > 0; }
    int currentRow() const;
    void setCurrentRow(int row);
    // The highlighted row as its window has just written it (the file's
    // current record).
    void takeWritten(const Record& written) { highlighted_ = written; }
    // The highlighted record read again from the file into the working copy.
    void updateViewRecord();

    // While a row is edited in place, the view may scroll sideways to the
    // edited cell; otherwise it always shows its first columns.
    void setEditing(bool editing);

    // Moves the highlight to the next row whose locator field begins with
    // `ch`; false when no row does.
    bool locate(QChar ch);
    // Moves the highlight to the first row, from the highlighted one on and
    // around to the top, whose search field begins with `typed`; false when
    // no row does.
    bool findBeginning(const QString& typed);
    // A character typed into the list: the step locator for the first one;
    // one typed within kTypingPause of the one before adds to the letters
    // searched for.
    void takeTyped(QChar ch);

    static constexpr int kTypingPause = 1000; // milliseconds

signals:
    // The highlighted row changed (the working copy holds it now).
    void highlightChanged();
    void rowsChanged(bool hasRows);
    // Enter was pressed on the highlighted row (outside editing).
    void rowEntered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpTable(QTableView* view, const DialogUnits& du);
    void loadHighlighted();

    DataFile& file_;
    BrowseSetup setup_;
    BrowseModel model_;
    QAbstractItemView* view_ = nullptr;
    QComboBox* combo_ = nullptr;
    std::vector<int> rowFields_;
    Record highlighted_;
    bool filling_ = false;
    bool editing_ = false;
    QString typed_; // the letters typed in quick succession so far
    QElapsedTimer sinceTyped_;
};

} // namespace kv
