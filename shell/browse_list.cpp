#include "shell/browse_list.h"

#include "data/store/collation.h"
#include "shell/browse_combo.h"
#include "shell/list_view.h"
#include "shell/screen_fit.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>

namespace kv {
namespace {

std::vector<int> rowFieldIndexes(const FileDef& def, const BrowseSetup& setup)
{
    std::vector<const char*> labels = setup.rowFields;
    if (labels.empty()) {
        for (const ListColumn& c : setup.columns) {
            labels.push_back(c.source);
        }
    }
    std::vector<int> out;
    for (const char* l : labels) {
        const int f = def.fieldIndex(l);
        if (f >= 0) {
            out.push_back(f);
        }
    }
    return out;
}

// The headers of the columns within the list's width are shown whole: when
// one is wider than its column ("EN PROCESO" over a narrow mark column), the
// headers take a smaller size of the list's font.
void fitHeaderFont(QTableView* view)
{
    QHeaderView* header = view->horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const auto fits = [&](const QFont& font) {
        const QFontMetrics metrics(font);
        int x = 0;
        for (int c = 0; c < header->count(); ++c) {
            x += header->sectionSize(c);
            if (x > view->width()) {
                return true; // the rest lies beyond the visible width
            }
            const QString text = view->model()->headerData(c, Qt::Horizontal).toString();
            if (metrics.horizontalAdvance(text) + 2 * margin > header->sectionSize(c)) {
                return false;
            }
        }
        return true;
    };
    // Never below the smallest text of the windows.
    constexpr double kStep = 0.5;
    QFont font = header->font();
    while (!fits(font) && font.pointSizeF() - kStep >= kSmallestPoints) {
        font.setPointSizeF(font.pointSizeF() - kStep);
    }
    header->setFont(font);
}

} // namespace

int columnOf(const BrowseSetup& setup, std::string_view source)
{
    for (size_t c = 0; c < setup.columns.size(); ++c) {
        if (setup.columns[c].source == source) {
            return static_cast<int>(c);
        }
    }
    return -1;
}

std::vector<int> columnsOf(const BrowseSetup& setup, std::initializer_list<std::string_view> sources)
{
    std::vector<int> out;
    for (std::string_view s : sources) {
        out.push_back(columnOf(setup, s));
    }
    return out;
}

BrowseList::BrowseList(DataFile& file, QTableView* view, const DialogUnits& du, const BrowseSetup& setup)
    : QObject(view)
    , file_(file)
    , setup_(setup)
    , model_(file.access, setup.key, browseColumns(file.access.def(), setup.columns), this)
    , view_(view)
    , rowFields_(rowFieldIndexes(file.access.def(), setup))
    , highlighted_(file.access.def())
{
    model_.showOnlyColumnsWithin(view->width(), du);
    setUpTable(view, du);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!filling_) {
            loadHighlighted();
        }
    });
    view->installEventFilter(this);
}

BrowseList::BrowseList(DataFile& file, QComboBox* combo, const DialogUnits& du, const BrowseSetup& setup)
    : QObject(combo)
    , file_(file)
    , setup_(setup)
    , model_(file.access, setup.key, browseColumns(file.access.def(), setup.columns), this)
    , combo_(combo)
    , rowFields_(rowFieldIndexes(file.access.def(), setup))
    , highlighted_(file.access.def())
{
    model_.showOnlyColumnsWithin(combo->width(), du);
    auto* table = new ListView(combo);
    combo->setModel(&model_);
    combo->setView(table);
    setUpTable(table, du);
    view_ = table;
    if (auto* columns = dynamic_cast<BrowseComboBox*>(combo)) {
        std::vector<int> widths;
        for (int c = 0; c < model_.columnCount(); ++c) {
            widths.push_back(table->columnWidth(c));
        }
        columns->setColumnWidths(std::move(widths));
    }
    // The drop-down is as wide as the box and shows whole rows.
    table->horizontalHeader()->hide();
    connect(combo, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) {
            loadHighlighted();
        }
    });
    combo->installEventFilter(this);
}

void BrowseList::setUpTable(QTableView* view, const DialogUnits& du)
{
    if (!combo_) {
        view->setModel(&model_);
    }
    auto* delegate = new BrowseDelegate(model_, du, view);
    // Only the list that holds the focus shows its highlight in full colour;
    // a drop-down's rows are shown only while it is open.
    delegate->setFollowsFocus(!combo_);
    view->setItemDelegate(delegate);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list moves a highlight by rows: Tab goes on to the next control,
    // and columns beyond the width are simply not visible. Only the cell
    // editor may bring them into view while a row is edited.
    view->setTabKeyNavigation(false);
    QScrollBar* sideways = view->horizontalScrollBar();
    connect(sideways, &QScrollBar::valueChanged, this, [this, sideways](int value) {
        if (!editing_ && value != 0) {
            sideways->setValue(0);
        }
    });
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setHighlightSections(false);
    const auto& columns = model_.columns();
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        view->setColumnWidth(c, du.xToPixels(columns[c].format.width));
    }
    if (!combo_) {
        fitHeaderFont(view);
    }
}

int BrowseList::currentRow() const
{
    if (combo_) {
        return combo_->currentIndex();
    }
    const QModelIndex i = view_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void BrowseList::setCurrentRow(int row)
{
    if (combo_) {
        combo_->setCurrentIndex(row);
        return;
    }
    if (row < 0 || row >= model_.rowCount()) {
        view_->setCurrentIndex({});
        return;
    }
    // The current cell is the one that names the row: a screen reader then
    // says the student or the content, not the file number.
    const QModelIndex i = model_.index(row, model_.namingColumn());
    view_->setCurrentIndex(i);
    view_->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(i);
}

void BrowseList::setEditing(bool editing)
{
    editing_ = editing;
    if (!editing && view_) {
        view_->horizontalScrollBar()->setValue(0);
    }
}

void BrowseList::loadHighlighted()
{
    const int row = currentRow();
    if (row >= 0 && row < model_.rowCount()) {
        highlighted_ = model_.record(row);
        file_.access.adopt(model_.position(row), highlighted_);
    } else if (model_.rowCount() == 0) {
        for (int f : rowFields_) {
            highlighted_.clearField(f);
        }
    }
    emit highlightChanged();
}

void BrowseList::fill()
{
    filling_ = true;
    model_.reload();
    setCurrentRow(model_.rowCount() > 0 ? 0 : -1);
    filling_ = false;
    loadHighlighted();
    emit rowsChanged(hasRows());
}

bool BrowseList::refreshIfRangeChanged()
{
    if (!model_.rangeChanged()) {
        return false;
    }
    fill();
    return true;
}

void BrowseList::reloadAt(std::int64_t position)
{
    filling_ = true;
    model_.reload(position);
    const int row = model_.rowOfPosition(position);
    setCurrentRow(row >= 0 ? row : (model_.rowCount() > 0 ? 0 : -1));
    filling_ = false;
    loadHighlighted();
    emit rowsChanged(hasRows());
}

void BrowseList::resetFromFile()
{
    const int row = currentRow();
    if (row >= 0 && row < model_.rowCount()) {
        reloadAt(model_.position(row));
    } else {
        fill();
    }
}

void BrowseList::updateViewRecord()
{
    const int row = currentRow();
    if (row >= 0 && row < model_.rowCount()) {
        file_.access.reget(model_.position(row), highlighted_);
    }
}

bool BrowseList::locate(QChar ch)
{
    if (setup_.locatorField < 0 || model_.rowCount() == 0) {
        return false;
    }
    model_.fetchAll();
    const FieldDef& fd = file_.access.def().fields[setup_.locatorField];
    // By base letter, as the lists are ordered: "a" finds "Álvarez" but not
    // "Ñandú"; capitals and small letters alike only when case is ignored.
    const collation::Level level
        = setup_.locatorIgnoresCase ? collation::Level::Letters : collation::Level::LettersAndCase;
    const int start = std::max(0, currentRow());
    const int n = model_.rowCount();
    // From the row after the highlighted one, around to the top.
    for (int k = 1; k <= n; ++k) {
        const int row = (start + k) % n;
        const Record& r = model_.record(row);
        const QString value = fd.type == FieldType::Text ? r.text(setup_.locatorField)
                                                         : QString::number(r.integer(setup_.locatorField));
        if (!value.isEmpty()
            && collation::compare(QStringView(value).left(1), QStringView(&ch, 1), level) == 0) {
            setCurrentRow(row);
            return true;
        }
    }
    return false;
}

bool BrowseList::findBeginning(const QString& typed)
{
    if (setup_.searchField < 0 || model_.rowCount() == 0 || typed.isEmpty()) {
        return false;
    }
    // The whole range, not only the rows read so far.
    model_.fetchAll();
    const int start = std::max(0, currentRow());
    const int n = model_.rowCount();
    for (int k = 0; k < n; ++k) {
        const int row = (start + k) % n;
        const QString value = model_.record(row).text(setup_.searchField);
        if (value.size() >= typed.size()
            && collation::compare(QStringView(value).left(typed.size()), typed, collation::Level::Letters)
                == 0) {
            setCurrentRow(row);
            return true;
        }
    }
    return false;
}

void BrowseList::takeTyped(QChar ch)
{
    const bool goesOn = !typed_.isEmpty() && sinceTyped_.isValid() && sinceTyped_.elapsed() < kTypingPause;
    sinceTyped_.start();
    if (!goesOn) {
        typed_ = QString(ch);
        // The step locator first; a list whose locator is on another field
        // (the catalogue's order number) finds the letter in its text.
        if (!locate(ch) && setup_.searchField >= 0 && setup_.searchField != setup_.locatorField) {
            findBeginning(typed_);
        }
        return;
    }
    typed_ += ch;
    if (findBeginning(typed_)) {
        return;
    }
    // The same letter again ("mm"): on to the next row beginning with it.
    if (typed_.count(ch) == typed_.size()) {
        locate(ch);
    }
}

bool BrowseList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString t = key->text();
        if (t.size() == 1 && t[0].isPrint() && !t[0].isSpace()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            takeTyped(t[0]);
            return true;
        }
        if (!combo_ && !editing_) {
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
                    break; // Ctrl+Enter and the like are the window's
                }
                if (hasRows()) {
                    emit rowEntered();
                }
                return true;
            case Qt::Key_Home:
                setCurrentRow(model_.rowCount() > 0 ? 0 : -1);
                return true;
            case Qt::Key_End:
                model_.fetchAll();
                setCurrentRow(model_.rowCount() - 1);
                return true;
            case Qt::Key_Left:
            case Qt::Key_Right:
                return true; // the highlight is a whole row: nothing to move sideways
            default:
                break;
            }
        }
    }
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && !combo_) {
        // The highlight shows whether the list holds the focus.
        view_->viewport()->update();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kv
