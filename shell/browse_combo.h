#pragma once

// A drop-down list whose closed box shows the highlighted row as the list
// does, column by column, not only its first column.

#include <QComboBox>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

namespace kv {

class BrowseComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    // Column widths in pixels, as the drop-down's columns, once the model
    // is set: from then on the box also describes the highlighted row to a
    // screen reader, which reads a drop-down's value as its first column
    // alone (a teacher of "Música" in four courses would hear it four times).
    void setColumnWidths(std::vector<int> widths);

    // The highlighted row's columns that begin inside the box, each where it
    // stands and as its width lets it be read ("Educació…").
    struct ShownColumn {
        QRect place;
        QString whole;
        QString shown;
        int alignment;
    };
    std::vector<ShownColumn> shownColumns() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    // Under the pointer, the whole row when the box cuts any of its texts.
    bool event(QEvent* e) override;

private:
    QRect textField() const;
    // The texts of the highlighted row that the box shows, whole.
    QStringList rowTexts() const;
    void describeRow();

    std::vector<int> widths_;
};

} // namespace kv
