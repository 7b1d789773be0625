#pragma once

// What a screen reader reads of a tab bar: the bar, and one page tab per
// tab that is selected when shown and focused only while the bar holds the
// keyboard focus (the toolkit's own reports the shown tab focused always).

#include <QTabBar>

namespace kv {

// A tab bar read as above; drawn and used as any tab bar.
class ReadableTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit ReadableTabBar(QWidget* parent = nullptr);
};

} // namespace kv
