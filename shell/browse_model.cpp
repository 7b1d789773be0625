/*
 * Presents a key-ordered range of records from one file as a Qt table, reading them page by page
 * through a key reader and keeping every accepted row with its anchor. setRange builds a key
 * prefix that reload later applies to the reader, and rangeChanged compares it with the prefix in
 * use; canFetchMore and fetchMore then grow the rows as a view scrolls. An optional filter drops
 * records whose integer field holds another value. data answers each role with picture-formatted
 * single-line text, the whole stored text for tooltips or spoken text for accessibility. While a
 * record is set through setEditedRecord, it stands in for the stored record of its row.
 */
#include "shell/browse_model.h"

#include "data/store/key_encoding.h"

#include <QBrush>
#include <QRegularExpression>
#include <algorithm>

namespace kv {
namespace {

// A cell is one line: a line break in the stored text reads as a space.
QString oneLine(QString text)
{
    // \r\n is matched first, so a CRLF pair becomes one space rather than two.
    static const QRegularExpression lineBreak(QStringLiteral(R"(\r\n|[\r\n\x{2028}\x{2029}])"));
    return text.replace(lineBreak, QStringLiteral(" "));
}

} // namespace

std::vector<BrowseColumn> browseColumns(const FileDef& def, const std::vector<ListColumn>& columns)
{
    std::vector<BrowseColumn> out;
    for (const ListColumn& column : columns) {
        BrowseColumn c;
        c.field = def.fieldIndex(column.source);
        if (c.field < 0) {
            // A source that names no field is looked up among the memos instead.
            c.memo = def.memoIndex(column.source);
        }
        c.format = column;
        c.picture = Picture::parse(QString::fromUtf8(column.picture));
        out.push_back(c);
    }
    return out;
}

BrowseModel::BrowseModel(FileManager& file, int key, std::vector<BrowseColumn> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , file_(file)
    , reader_(file, key)
    , columns_(std::move(columns))
    , rangeProbe_(file.def())
{
}

// Range fields accumulate across calls. The prefix covers only the leading key components that are
// all range fields: with key components A, B, C and ranges set on A and C, fixed is 1 and only A's
// value bounds the range until B is set too.
void BrowseModel::setRange(int field, std::int32_t value)
{
    rangeProbe_.setInteger(field, value);
    if (std::find(rangeFields_.begin(), rangeFields_.end(), field) == rangeFields_.end()) {
        rangeFields_.push_back(field);
    }
    const KeyDef& key = file_.def().keys[reader_.key()];
    int fixed = 0;
    while (fixed < static_cast<int>(key.components.size())
        && std::find(rangeFields_.begin(), rangeFields_.end(), key.components[fixed].field)
            != rangeFields_.end()) {
        ++fixed;
    }
    range_ = keyPrefix(rangeProbe_, key, fixed);
}

void BrowseModel::setFilter(int field, std::int32_t value)
{
    // Only one filter is held; a later call replaces the earlier one.
    filter_ = Filter {field, value};
}

bool BrowseModel::rangeChanged() const
{
    // Compares with the prefix applied at the last reload, so setRange by itself never re-reads
    // anything.
    return range_ != lastRange_;
}

// Row numbers change here, so the edited record is dropped. With keep set, pages go on being read
// until the row at that position is in or the range ends, so a record deep in the range can still
// be highlighted.
void BrowseModel::reload(std::optional<std::int64_t> keep)
{
    beginResetModel();
    rows_.clear();
    lastAnchor_.reset();
    editedRow_ = -1;
    edited_ = nullptr;
    lastRange_ = range_;
    // An empty prefix means the whole key order with no range.
    if (lastRange_.isEmpty()) {
        reader_.clearRange();
    } else {
        reader_.setRange(lastRange_, prefixUpperBound(lastRange_));
    }
    atEnd_ = false;
    readMore(kPage);
    while (keep && !atEnd_ && rowOfPosition(*keep) < 0) {
        readMore(kPage);
    }
    endResetModel();
}

// Reads pages from the last anchor until `wanted` rows pass the filter or the range ends; when the
// filter accepts about half of each record, this reads about two pages.
void BrowseModel::readMore(int wanted)
{
    int accepted = 0;
    while (!atEnd_ && accepted < wanted) {
        const std::optional<KeyAnchor> from = lastAnchor_;
        int got = 0;
        const Status s
            = reader_.read(Direction::Forward, from, kPage, [&](const KeyAnchor& row, const Record& r) {
                  ++got;
                  // The anchor moves past rejected records too, so the next page does not read
                  // them again.
                  lastAnchor_ = row;
                  if (!filter_ || r.integer(filter_->field) == filter_->value) {
                      rows_.push_back({row, r});
                      ++accepted;
                  }
                  return true;
              });
        // A page shorter than kPage, or any failing status, marks the end of the range.
        if (s != Status::Ok || got < kPage) {
            atEnd_ = true;
        }
    }
}

// Searches only the rows read so far, so a record not yet fetched gives -1.
int BrowseModel::rowOfPosition(std::int64_t position) const
{
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        if (rows_[i].anchor.position == position) {
            return i;
        }
    }
    return -1;
}

void BrowseModel::fetchAll()
{
    while (!atEnd_) {
        fetchMore({});
    }
}

// The record is not owned, and data reads it on every call, so it must stay valid while it is set;
// passing null clears it, and both the old and the new row are repainted.
void BrowseModel::setEditedRecord(int row, const Record* record)
{
    const int old = editedRow_;
    editedRow_ = record ? row : -1;
    edited_ = record;
    if (old >= 0 && old < rowCount()) {
        emit dataChanged(index(old, 0), index(old, columnCount() - 1));
    }
    if (editedRow_ >= 0) {
        emit dataChanged(index(editedRow_, 0), index(editedRow_, columnCount() - 1));
    }
}

int BrowseModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int BrowseModel::columnCount(const QModelIndex& parent) const
{
    // The min keeps the count within the columns that exist.
    return parent.isValid() ? 0 : std::min(shownColumns_, static_cast<int>(columns_.size()));
}

// A column is shown when its left edge lies within the width: with a width of 300 and three 120 px
// columns, the edges fall at 0, 120 and 240, so all three are shown and the third is cut at 300.
// The reset makes views ask for the column count again.
void BrowseModel::showOnlyColumnsWithin(int width, const DialogUnits& du)
{
    beginResetModel();
    int x = 0;
    shownColumns_ = 0;
    for (const BrowseColumn& c : columns_) {
        if (x >= width) {
            break;
        }
        x += du.xToPixels(c.format.width);
        ++shownColumns_;
    }
    endResetModel();
}

QString BrowseModel::cellText(const Record& record, int column) const
{
    const BrowseColumn& c = columns_[column];
    if (c.field >= 0) {
        return formatField(record, c.field, c.picture);
    }
    if (c.memo >= 0) {
        return formatMemo(record, c.memo, c.picture);
    }
    return {};
}

QString BrowseModel::wholeText(const Record& record, int column) const
{
    const BrowseColumn& c = columns_[column];
    if (c.field >= 0) {
        return record.text(c.field);
    }
    if (c.memo >= 0) {
        return record.memo(c.memo);
    }
    return {};
}

QVariant BrowseModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const ListColumn& f = columns_[index.column()].format;
    const Record& r = (index.row() == editedRow_ && edited_) ? *edited_ : rows_[index.row()].record;
    switch (role) {
    case Qt::DisplayRole:
        return oneLine(cellText(r, index.column()));
    case Qt::AccessibleTextRole:
        // Trimmed so a screen reader skips the padding that pictures add.
        return oneLine(cellText(r, index.column())).trimmed();
    case Qt::AccessibleDescriptionRole:
        return cellPlace(index.row(), index.column());
    case Qt::ToolTipRole:
        // The unformatted stored text, and only for columns whose format asks for it.
        return f.wholeTextTip ? QVariant(wholeText(r, index.column())) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(f.align | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return f.background ? QVariant(QBrush(*f.background)) : QVariant();
    case Qt::ForegroundRole:
        return f.text ? QVariant(QBrush(*f.text)) : QVariant();
    default:
        return {};
    }
}

QVariant BrowseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section >= columnCount()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return QString::fromUtf8(columns_[section].format.header);
    }
    if (role == Qt::AccessibleTextRole) {
        return spokenHeader(section);
    }
    if (role == Qt::TextAlignmentRole) {
        const ListColumn& f = columns_[section].format;
        return QVariant::fromValue(f.headerAlign.value_or(f.align) | Qt::AlignVCenter);
    }
    return {};
}

// The first shown column that names the row, or column 0 when none does.
int BrowseModel::namingColumn() const
{
    for (int c = 0; c < columnCount(); ++c) {
        if (columns_[c].format.namesRow) {
            return c;
        }
    }
    return 0;
}

QString BrowseModel::spokenHeader(int column) const
{
    const ListColumn& f = columns_[column].format;
    return QString::fromUtf8(f.spokenHeader ? f.spokenHeader : f.header);
}

QString BrowseModel::cellPlace(int row, int column) const
{
    // The spoken header, then the texts of the other naming columns, without empty parts and
    // joined by commas, for example "Nota, Pérez".
    QStringList parts {spokenHeader(column)};
    const Record& r = (row == editedRow_ && edited_) ? *edited_ : rows_[row].record;
    for (int c = 0; c < columnCount(); ++c) {
        if (columns_[c].format.namesRow && c != column) {
            parts << cellText(r, c).trimmed();
        }
    }
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

bool BrowseModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !atEnd_;
}

void BrowseModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || atEnd_) {
        return;
    }
    const int before = rowCount();
    readMore(kPage);
    const int after = rowCount();
    if (after > before) {
        // The rows are already in place; tell the view about them.
        std::vector<Row> added(
            std::make_move_iterator(rows_.begin() + before), std::make_move_iterator(rows_.end()));
        // readMore appends directly to rows_, but views must hear beginInsertRows before the rows
        // exist, so the new rows are taken out and put back between the two calls.
        rows_.erase(rows_.begin() + before, rows_.end());
        beginInsertRows({}, before, after - 1);
        for (Row& r : added) {
            rows_.push_back(std::move(r));
        }
        endInsertRows();
    }
}

} // namespace kv
