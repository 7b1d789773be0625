/*
 * Makes screen readers hear messages. AlertLabel registers a factory that gives every widget of
 * that class an alert-message interface whose name is the label's text, and each showAlert sends
 * an alert event for it. announce puts the text into a control's accessible description, sends the
 * same alert, and attaches a single filter that clears the description when the control loses the
 * focus.
 */
#include "shell/announcement.h"

#include "shell/accessible_factory.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <algorithm>

namespace kv {
namespace {

class AlertLabelAccessible : public QAccessibleWidget {
public:
    explicit AlertLabelAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::AlertMessage)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            return static_cast<const QLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(t);
    }
};

// Returning null for every other class leaves those objects to the toolkit's own interfaces; the
// class name matched is the one the meta-object system reports for AlertLabel.
QAccessibleInterface* alertLabelInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("kv::AlertLabel") && object && object->isWidgetType()) {
        return new AlertLabelAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

// Clears the control's description when the control loses the focus: what
// was announced concerned what was being typed there.
class ForgetOnLeaving : public QObject {
public:
    explicit ForgetOnLeaving(QWidget* control)
        : QObject(control)
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            static_cast<QWidget*>(watched)->setAccessibleDescription(QString());
            // The filter detaches itself before its deferred deletion, so no later event reaches
            // it; returning false lets the focus change proceed as usual.
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

void sendAlert(QWidget* about)
{
    QAccessibleEvent alert(about, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

} // namespace

AlertLabel::AlertLabel(QWidget* parent)
    : QLabel(parent)
{
    installAccessibleFactoryOnce(alertLabelInterface);
}

void AlertLabel::showAlert(const QString& text)
{
    // Hidden and shown again, so that a screen reader hears the same text twice.
    hide();
    setText(text);
    show();
    sendAlert(this);
}

void announce(QWidget* control, const QString& text)
{
    control->setAccessibleDescription(text);
    if (text.isEmpty()) {
        return;
    }
    // A control announced several times keeps a single filter, found among its children, instead
    // of stacking one per announcement.
    const QObjectList& children = control->children();
    if (std::none_of(children.begin(), children.end(),
            [](const QObject* c) { return dynamic_cast<const ForgetOnLeaving*>(c) != nullptr; })) {
        new ForgetOnLeaving(control);
    }
    sendAlert(control);
}

} // namespace kv
