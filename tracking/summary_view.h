#pragma once

// The tab "Resumen": the pictures of the highlighted subject's figures,
// drawn by the same code as the sheet. Up and Down move between the bars,
// Enter or a click opens "Contenidos" on the bar's student or content.

#include "sheets/summary_picture.h"

#include <QWidget>

class QScrollArea;

namespace kv {

class SummaryView : public QWidget {
    Q_OBJECT
public:
    explicit SummaryView(QWidget* parent = nullptr);

    void showSummary(ClassSummary summary, sheets::SummaryWeeks weeks = {});
    // The figures in words, a bar per line, as a screen reader reads them.
    QString describe() const;
    // Where the bar that `describe` gives on line `bar` is drawn, in pixels;
    // empty when there is none.
    QRect barArea(int bar) const;

signals:
    void studentChosen(const QString& name);
    void contentChosen(const QString& content, const QString& learning);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layOut();
    QScrollArea* scrollArea() const;
    void bringIntoSight(int bar);
    double unitsPerPixel() const;
    void highlight(int bar);
    void choose(int bar);
    QString barText(int bar) const;

    ClassSummary summary_;
    sheets::SummaryWeeks weeks_;
    sheets::SummaryPicture picture_;
    int current_ = 0;
};

} // namespace kv
