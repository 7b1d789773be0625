#pragma once

// Historial: the changes of one row of the grade book or of the tracking
// list, newest first: when, who, which field, what it held before and after.

#include "shell/procedure_window.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace kv {

class HistoryWindow : public ProcedureWindow {
    Q_OBJECT
public:
    // The row at `position` of `file`; `rowName` is how the teacher knows it.
    HistoryWindow(AppState& app, FileManager& file, std::int64_t position, const QString& rowName,
        QWidget* parent = nullptr);

    QTableWidget* changes() const { return changes_; }
    QLabel* rowName() const { return rowName_; }
    QPushButton* closeButton() const { return closeButton_; }

protected:
    void prepare() override;

private:
    void build(const QString& rowName);
    void addEntry(const HistoryEntry& entry);

    FileManager& file_;
    std::int64_t position_;
    QLabel* rowName_;
    QTableWidget* changes_;
    QPushButton* closeButton_;
};

void runHistoryWindow(AppState& app, FileManager& file, std::int64_t position, const QString& rowName);

} // namespace kv
