/*
 * Gives ReadableTabBar an accessible interface of its own: a page tab list for the bar, whose
 * children are PageTab interfaces, one per tab index. The bar's interface creates them lazily and
 * registers them with QAccessible. The constructor installs readableTabBar as a factory, and that
 * factory answers only for the class name kv::ReadableTabBar. Each PageTab keeps a guarded pointer
 * to the bar and its index, and reads name, rectangle and state from the bar on every query. It is
 * therefore current for as long as its index exists. The bar's interface keeps the registered ids
 * and deletes them when it is destroyed.
 */
#include "shell/tab_bar_accessible.h"

#include "shell/accessible_factory.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <vector>

namespace kv {
namespace {

class PageTab : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PageTab(QTabBar* bar, int index)
        : bar_(bar)
        , index_(index)
    {
    }

    // Invalid once the bar is destroyed, because the QPointer goes null, or once the tab count has
    // dropped to index_ or below; every reader checks this first.
    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    // A tab has no QObject of its own, so its window is the one its bar's interface reports.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent()->window(); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(bar_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name) {
            return {};
        }
        // The mnemonic's "&" is drawn as an underline, not read; "&&" is an "&".
        QString name = bar_->tabText(index_);
        // U+0001 marks each doubled ampersand so that removing the single ones leaves it; "R&&D
        // &Notas" becomes "R&D Notas".
        name.replace(QLatin1String("&&"), QStringLiteral("\u0001"));
        name.remove(QLatin1Char('&'));
        name.replace(QChar(1), QLatin1Char('&'));
        return name;
    }
    void setText(QAccessible::Text, const QString&) override { }

    QRect rect() const override
    {
        if (!isValid()) {
            return {};
        }
        const QRect r = bar_->tabRect(index_);
        // tabRect is in the bar's coordinates, and accessibility reports screen coordinates.
        return QRect(bar_->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = bar_->currentIndex() == index_;
        // Selected follows the current tab alone; focused also needs the bar to hold the keyboard
        // focus.
        s.focused = s.selected && bar_->hasFocus();
        s.invisible = !bar_->isVisible() || !bar_->isTabVisible(index_);
        s.disabled = !bar_->isTabEnabled(index_);
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // Only the action interface is offered, and its one action, press, makes this tab current.
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (isValid() && name == pressAction()) {
            bar_->setCurrentIndex(index_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QTabBar> bar_;
    int index_;
};

class TabBarAccessible : public QAccessibleWidget {
public:
    explicit TabBarAccessible(QTabBar* bar)
        : QAccessibleWidget(bar, QAccessible::PageTabList)
    {
    }

    // Each PageTab registered by child() is deleted here by its id.
    ~TabBarAccessible() override
    {
        for (QAccessible::Id id : tabs_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return bar()->count(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= bar()->count()) {
            return nullptr;
        }
        // Creates every missing index up to the one asked for, so tabs_[i] is always the tab at
        // index i; asking first for child 3 creates 0 through 3. Entries are only ever appended,
        // so tabs_ can be longer than count().
        while (static_cast<int>(tabs_.size()) <= index) {
            auto* tab = new PageTab(bar(), static_cast<int>(tabs_.size()));
            tabs_.push_back(QAccessible::registerAccessibleInterface(tab));
        }
        return QAccessible::accessibleInterface(tabs_[index]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (size_t i = 0; i < tabs_.size(); ++i) {
            // Only tabs that were already created can be found; any other interface gives -1.
            if (QAccessible::accessibleInterface(tabs_[i]) == child) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    QAccessibleInterface* focusChild() const override
    {
        // With no tabs, currentIndex is -1 and child(-1) gives null.
        return bar()->hasFocus() ? child(bar()->currentIndex()) : nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the bar wins over the widget's default text.
        if (t == QAccessible::Name && !widget()->accessibleName().isEmpty()) {
            return widget()->accessibleName();
        }
        return QAccessibleWidget::text(t);
    }

private:
    QTabBar* bar() const { return static_cast<QTabBar*>(widget()); }

    // mutable because the const child() creates interfaces on demand.
    mutable std::vector<QAccessible::Id> tabs_;
};

QAccessibleInterface* readableTabBar(const QString& className, QObject* object)
{
    // Any other class gets null, so the other factories or the default can answer.
    if (className == QLatin1String("kv::ReadableTabBar") && object && object->isWidgetType()) {
        return new TabBarAccessible(static_cast<QTabBar*>(object));
    }
    return nullptr;
}

} // namespace

ReadableTabBar::ReadableTabBar(QWidget* parent)
    : QTabBar(parent)
{
    // Installed here so that a query for this bar reaches readableTabBar.
    installAccessibleFactoryOnce(readableTabBar);
}

} // namespace kv
