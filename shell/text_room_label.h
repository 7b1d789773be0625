#pragma once

// Beside a multi-line text box that holds a limited number of characters:
// how many are left once few are, and what became of an edit the box
// refused or cut. It shows only while the box does and has something to say.

#include <QLabel>

namespace kv {

class StorableTextEdit;

class TextRoomLabel : public QLabel {
    Q_OBJECT
public:
    // Counts from `showFrom` characters left down; `accessibleName` names it for screen readers.
    TextRoomLabel(StorableTextEdit& box, int showFrom, const QString& accessibleName, QWidget* parent);

    // Says `notice` until the box's text changes again.
    void tell(const QString& notice);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void countRoom();
    void showIfUseful();

    StorableTextEdit& box_;
    int showFrom_;
    bool telling_ = false;
};

} // namespace kv
