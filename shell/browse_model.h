#pragma once

// The rows of a list: one file read in the order of one key, limited to a
// range (the key's leading components equal to values the window sets) and/or
// a filter (one field equal to a value the window sets), a page at a time as
// the view asks for more. Each row keeps the record as read and its position.

#include "data/access/file_manager.h"
#include "data/access/key_reader.h"
#include "format/dialog_units.h"
#include "format/picture.h"
#include "shell/list_column.h"

#include <QAbstractTableModel>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace kv {

// What one column shows: a field or a memo of the file, through its format.
struct BrowseColumn {
    int field = -1;
    int memo = -1;
    ListColumn format;
    Picture picture;
};

// The columns of a table, with the field or memo each shows found in `def`.
std::vector<BrowseColumn> browseColumns(const FileDef& def, const std::vector<ListColumn>& columns);

class BrowseModel : public QAbstractTableModel {
    Q_OBJECT
public:
    BrowseModel(FileManager& file, int key, std::vector<BrowseColumn> columns, QObject* parent = nullptr);

    FileManager& file() const { return file_; }
    const std::vector<BrowseColumn>& columns() const { return columns_; }

    // The range: the key's leading components hold the values set here, as
    // far as each of them has one (the first component at least). Takes
    // effect at the next read.
    void setRange(int field, std::int32_t value);
    // Only records whose `field` holds `value` are rows.
    void setFilter(int field, std::int32_t value);

    // Reads from the start of the range. With `keep`, reads on until the
    // record at that position is among the rows (or the range ends).
    void reload(std::optional<std::int64_t> keep = std::nullopt);
    // Whether the range value now differs from the one last read.
    bool rangeChanged() const;

    const Record& record(int row) const { return rows_[row].record; }
    std::int64_t position(int row) const { return rows_[row].anchor.position; }
    int rowOfPosition(std::int64_t position) const;
    // Loads every remaining row of the range (End key, locator).
    void fetchAll();

    // Columns that begin beyond `width` (pixels) are never seen, as the list
    // does not scroll sideways to them: they are not the model's, so a
    // screen reader does not offer them either. Their fields stay in the rows.
    void showOnlyColumnsWithin(int width, const DialogUnits& du);

    // While a row is edited in place, the view shows the edited values.
    void setEditedRecord(int row, const Record* record);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    QString cellText(const Record& record, int column) const;
    // The column that names a row (the student, the content); the first one when none is marked.
    int namingColumn() const;
    // The column's header as a screen reader says it.
    QString spokenHeader(int column) const;
    // What a screen reader says about a cell besides its value: its column
    // and what names its row ("ETAPA 1, ACUÑA, Ignacio").
    QString cellPlace(int row, int column) const;
    // The stored text of a text column, without its picture's cut.
    QString wholeText(const Record& record, int column) const;

    static constexpr int kPage = 40;

private:
    struct Row {
        KeyAnchor anchor;
        Record record;
    };
    // Reads up to `wanted` more rows that pass the filter; false at the end.
    void readMore(int wanted);

    FileManager& file_;
    KeyReader reader_;
    std::vector<BrowseColumn> columns_;
    Record rangeProbe_; // the values of the range's fields
    std::vector<int> rangeFields_; // the fields given a value
    QByteArray range_; // empty: the whole file
    struct Filter {
        int field;
        std::int32_t value;
    };
    std::optional<Filter> filter_;
    QByteArray lastRange_;
    std::optional<KeyAnchor> lastAnchor_; // last record read, filtered out or not
    std::vector<Row> rows_;
    bool atEnd_ = true;
    int shownColumns_ = std::numeric_limits<int>::max();
    int editedRow_ = -1;
    const Record* edited_ = nullptr;
};

} // namespace kv
