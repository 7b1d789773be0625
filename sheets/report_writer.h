#pragma once

// Turns records into pages following a layout's band flow:
//  - when a band is about to print at the top of a page, the page form and
//    the page header are printed first (the header shows the record being
//    printed and the caller's subject record as they are at that moment);
//  - bands follow one another down from the top of the detail area;
//  - a band that does not fit in the rest of the detail area starts a new
//    page, after the full page's footer;
//  - after the last record, the last page's footer;
//  - once every page is made, each page's marks (its number among them).
// With a break band, it is printed before every record whose break field
// differs (case-sensitively) from that of the record printed before it, on
// the page where that record's detail starts, and again, with its "continued" controls, at the top of a page
// on which the run of records goes on. A detail whose growing text does not fit its box grows to hold it; one
// taller than a page is printed in parts, page after page.

#include "data/record/record.h"
#include "sheets/page_model.h"
#include "sheets/report_layout.h"

#include <QByteArray>
#include <QDate>
#include <optional>

namespace kv::sheets {

class ReportWriter {
public:
    // `subject` is read whenever a header is printed; it must outlive the
    // writer. `made` is the day the page marks show.
    ReportWriter(const ReportLayout& layout, const Record& subject, QDate made = QDate::currentDate());

    // Prints the bands of one record.
    void take(const Record& row);
    // Prints the last page's footer and hands the pages over.
    SheetDocument finish();

    int rows() const { return rows_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }

private:
    struct Growth;

    std::optional<Growth> growthOf(const Band& band, const Record& row) const;
    double pageRoom() const;
    double firstPartHeight(const std::optional<Growth>& growth) const;
    void printGrowing(const Growth& growth, const Record& row);
    void printPart(const Growth& growth, int first, int last, const Record& row);
    bool fits(double height) const;
    void makeRoom(double height, const Record& row, bool runGoesOn);
    void startPage(const Record& row, bool runGoesOn);
    void printFlowing(const Band& band, const Record& row);
    void printBand(Page& page, const Band& band, QPointF origin, const Record& row);
    void printControl(
        Page& page, const Control& control, const FontSpec& font, QPointF origin, const Record& row);
    void printText(Page& page, const Control& control, const FontSpec& font, QRectF box, const QString& text);
    void closePage(const Record& row);
    QString valueOf(const Source& source, const Record& row) const;

    const ReportLayout& layout_;
    const Record& subject_;
    std::vector<Page> pages_;
    bool pageOpen_ = false;
    double cursor_ = 0; // where the next flowing band starts
    int rows_ = 0; // detail rows printed
    QDate made_;
    int pageNumber_ = 0; // of the page whose marks are printed
    std::optional<QByteArray> lastBreak_;
    std::optional<Record> lastRow_; // for the last page's footer
};

} // namespace kv::sheets
