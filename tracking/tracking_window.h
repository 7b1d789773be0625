#pragma once

// Ventana_Seguimiento_Notas: the teacher's subjects in a drop-down list with
// the highlighted subject's details; the tab "Informe de Progreso" with the
// subject's grade book, and the tab "Contenidos" with the course's students
// and the highlighted student's tracking rows. Marks are typed in place.

#include "shell/procedure_window.h"

#include <QString>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTabBar;
class QTableView;

namespace kv {

class BrowseList;
class DialogUnits;
class EditInPlace;
class ObservationKeeper;
class StorableTextEdit;
class TextRoomLabel;
class SummaryView;

class TrackingWindow : public ProcedureWindow {
    Q_OBJECT
public:
    // `teacher` is the one the login found: the subjects listed are theirs.
    TrackingWindow(AppState& app, Teacher teacher, QWidget* parent = nullptr);
    ~TrackingWindow() override;

    // Controls and lists by their use names, for tests.
    QComboBox* subjectList() const { return subjectBox_; }
    QTableView* gradeBook() const { return gradeBookView_; }
    QTableView* studentList() const { return studentView_; }
    QTableView* trackingList() const { return trackingView_; }
    BrowseList& subjects() const { return *subjects_; }
    BrowseList& grades() const { return *grades_; }
    BrowseList& students() const { return *students_; }
    BrowseList& tracking() const { return *trackingRows_; }
    EditInPlace& gradeEditor() const { return *gradeEditor_; }
    EditInPlace& trackingEditor() const { return *trackingEditor_; }
    QTabBar* tabs() const { return tabs_; }
    QPushButton* exitButton() const { return exitButton_; }
    QPushButton* editGradesButton() const { return editGradesButton_; }
    QPushButton* editTrackingButton() const { return editTrackingButton_; }
    QPushButton* printProgressButton() const { return printProgressButton_; }
    QPushButton* printContentsButton() const { return printContentsButton_; }
    QPushButton* contentsButton() const { return contentsButton_; }
    QPushButton* historyButton() const { return historyButton_; }
    QPushButton* undoButton() const { return undoButton_; }
    QPushButton* saveObservationButton() const { return saveObservationButton_; }
    StorableTextEdit* observationBox() const { return observationBox_; }
    TextRoomLabel* observationRoom() const { return observationRoom_; }
    QLabel* teacherName() const { return teacherName_; }
    QLabel* subjectName() const { return subjectName_; }
    QLabel* cycleText() const { return cycleText_; }
    SummaryView* summaryView() const { return summaryView_; }

protected:
    void prepare() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void build();
    void buildSubjectArea(const DialogUnits& du);
    void buildCommands(const DialogUnits& du);
    void buildProgressTab(const DialogUnits& du);
    void buildContentsTab(const DialogUnits& du);
    // "Resumen": the subject's figures at a glance, read again whenever it is shown.
    void buildSummaryTab(const DialogUnits& du);
    void showSummary();
    void openContentsOn(const QString& student);
    void buildLists();
    void connectCommands();
    // Ctrl+Tab and Ctrl+PgDn show the next tab, Ctrl+Shift+Tab and Ctrl+PgUp the previous one.
    void connectTabKeys();
    void turnTab(int step);
    void showTab(int index);
    void showSubject();
    // The highlighted subject's and student's values pushed to the lists that follow them.
    void followSubject();
    void followStudent();
    void subjectChanged();
    void studentChanged();
    void trackingRowChanged();
    void showObservationBoxIfPpi();
    // Before the highlight leaves the observation's row (another row,
    // student or subject, the other tab, a command): a changed observation
    // is stored. When that fails the answer is false and the teacher is
    // brought back to its row (once the event at hand is handled), the text
    // still in the box.
    bool keepObservation();
    void returnToObservation();
    // What the window's buttons do first: a row being edited is completed,
    // then every list's highlighted record is read again.
    void completeEditing();
    // Stores the observation's text, its entries kept as one change to undo.
    bool storeObservation();
    void saveObservation();
    // "Historial": the changes of the highlighted row of the tab shown.
    void showHistory();
    // "Deshacer": the teacher's last change of this session put back.
    void undoLastChange();
    void keepChange(const std::vector<HistoryEntry>& entries);
    // "Deshacer" says what it would take back (the button's tooltip and
    // what a screen reader reads of it).
    void describeUndo();
    // The list of the rows an entry's file holds; null for another file.
    BrowseList* listOf(const HistoryEntry& entry) const;
    void refreshAfterUndo();
    // After an undo: the row it changed read again and highlighted, in its
    // subject and tab, the focus on its list, and what was undone told at
    // the row; false for a row of no list of this window.
    bool showUndone(const std::vector<HistoryEntry>& change);
    void editCatalogue();
    void printSheet(bool progress);
    const Record& subject() const;

    Teacher teacher_;

    QLabel* teacherName_;
    QComboBox* subjectBox_;
    QLabel* cycleText_;
    QLabel* courseText_;
    QLabel* divisionText_;
    QLabel* specialityText_;
    QLabel* subjectName_;
    QTabBar* tabs_;
    QWidget* sheet_;
    QPushButton* exitButton_;
    QPushButton* editGradesButton_;
    QPushButton* historyButton_;
    QPushButton* undoButton_;
    QTableView* gradeBookView_;
    QPushButton* printProgressButton_;
    QTableView* studentView_;
    QTableView* trackingView_;
    StorableTextEdit* observationBox_;
    TextRoomLabel* observationRoom_;
    QPushButton* saveObservationButton_;
    QPushButton* printContentsButton_;
    QLabel* marksHint_;
    QPushButton* contentsButton_;
    QPushButton* editTrackingButton_;
    QWidget* summaryArea_;
    QPushButton* printSummaryButton_;
    SummaryView* summaryView_;

    BrowseList* subjects_ = nullptr;
    BrowseList* grades_ = nullptr;
    BrowseList* students_ = nullptr;
    BrowseList* trackingRows_ = nullptr;
    EditInPlace* gradeEditor_ = nullptr;
    EditInPlace* trackingEditor_ = nullptr;
    std::unique_ptr<ObservationKeeper> observation_;
    // Where the observation's row was highlighted: the subject's and the student's rows.
    int observationSubjectRow_ = -1;
    int observationStudentRow_ = -1;
    // The lists are being read again by the window: their highlight changes are not the teacher's.
    bool refreshing_ = false;
    bool returning_ = false; // bringing the teacher back to the observation's row
    // Each change this window wrote, newest last: what "Deshacer" takes back.
    struct OwnChange {
        std::vector<HistoryEntry> entries;
        QString row; // as "Historial" names it; empty when it was not listed
    };
    std::vector<OwnChange> ownChanges_;
};

void runTrackingWindow(AppState& app, const Teacher& teacher);

} // namespace kv
