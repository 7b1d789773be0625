#pragma once

// ABM_CONTENIDOS: the catalogue of prioritised contents of one subject.
// Adding, changing and deleting are done by the content form
// (Cargar_Contenido), called with the matching request.

#include "shell/procedure_window.h"

#include <optional>

class QLabel;
class QPushButton;
class QTableView;

namespace kv {

class BrowseList;

class ContentListWindow : public ProcedureWindow {
    Q_OBJECT
public:
    // `subject`: the KVMATERIAS record whose entries are listed.
    ContentListWindow(AppState& app, const Record& subject, QWidget* parent = nullptr);

    BrowseList& list() const { return *entries_; }
    QTableView* listView() const { return view_; }
    QPushButton* addButton() const { return addButton_; }
    QPushButton* changeButton() const { return changeButton_; }
    QPushButton* deleteButton() const { return deleteButton_; }
    QPushButton* undoButton() const { return undoButton_; }
    QPushButton* exitButton() const { return exitButton_; }

    // The three commands, as the buttons, keys and popup menu run them.
    void add();
    void change();
    void remove();
    // "Deshacer": the last catalogue change of this session put back, the
    // entry's wording and the marks of its rows with it.
    void undoLastChange();

protected:
    void prepare() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    // Calls the form with a request on `entry`; returns its response.
    Response callForm(Request request, const Record& entry);
    // Calls the form and, when it completed, keeps what it wrote as one
    // change; `before` is the entry as read, none for a new one.
    Response changeThroughForm(Request request, const Record& entry, std::optional<Record> before);
    void popupMenu(const QPoint& where);
    // "Deshacer" says what it would take back.
    void describeUndo();

    Record subject_;
    QLabel* subjectName_;
    QLabel* cycleText_;
    QLabel* courseText_;
    QLabel* divisionText_;
    QTableView* view_;
    QPushButton* exitButton_;
    QPushButton* addButton_;
    QPushButton* changeButton_;
    QPushButton* deleteButton_;
    QPushButton* undoButton_;
    BrowseList* entries_ = nullptr;
};

void runContentList(AppState& app, const Record& subject);

} // namespace kv
