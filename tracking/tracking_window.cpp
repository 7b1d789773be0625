#include "tracking/tracking_window.h"

#include "catalogue/sync/content_sync.h"
#include "data/access/class_summary.h"
#include "data/files/kvaluap.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "data/store/history.h"
#include "format/picture.h"
#include "sheets/summary_weeks.h"
#include "shell/browse_combo.h"
#include "shell/change_undo.h"
#include "shell/layout_helpers.h"
#include "shell/list_view.h"
#include "shell/tab_bar_accessible.h"
#include "shell/text_room_label.h"
#include "shell/text_rules.h"
#include "shell/theme.h"
#include "tracking/history_window.h"
#include "tracking/observation_keeper.h"
#include "tracking/summary_view.h"
#include "tracking/tracking_layout.h"
#include "tracking/tracking_lists.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

namespace kv {
namespace {

// The box takes what the record's memo holds, one character a byte, a line break one.
const int kObservationLength = kvseguirFile().memos[KVG::OBSPPI].size;
// The characters left are counted from here down.
constexpr int kObservationRoomShownFrom = 100;

QTableView* listView(QWidget* parent, const QString& accessibleName, const QFont& font)
{
    auto* v = new ListView(parent);
    v->setAccessibleName(accessibleName);
    v->setFont(font);
    QPalette p = v->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Highlight, theme::kEmphasis);
    p.setColor(QPalette::HighlightedText, Qt::white);
    v->setPalette(p);
    return v;
}

// A button of the window; `purpose` is what a screen reader says besides its text.
QPushButton* commandButton(QWidget* parent, const QString& text, const QString& icon, const QString& purpose)
{
    QPushButton* b = flatButton(parent, text, icon);
    b->setAccessibleDescription(purpose);
    return b;
}

const QString kUndoPurpose = QStringLiteral("Deshacer su último cambio de esta sesión (Ctrl+Z)");

// A row of the grade book or of the tracking list as "Historial" and
// "Deshacer" name it: the student, the subject, and the content.
QString rowName(const Record& row, bool gradeBook, const QString& subjectName)
{
    return gradeBook ? QStringLiteral("%1 · %2").arg(row.text(KVL::ALUMNO).trimmed(), subjectName)
                     : QStringLiteral("%1 · %2 · %3")
                           .arg(row.text(KVG::ALUMNO).trimmed(), subjectName,
                               row.text(KVG::CONTENIDO_PRIORIZADO).trimmed());
}

} // namespace

TrackingWindow::TrackingWindow(AppState& app, Teacher teacher, QWidget* parent)
    : ProcedureWindow(app,
        {QStringLiteral("Ventana_Seguimiento_Notas"),
            {&app.dict.kvaprende, &app.dict.kvaluap, &app.dict.kvlibreta, &app.dict.kvmaterias,
                &app.dict.kvseguir},
            false, false}, // Esc never closes it: only "Salir" does
        parent)
    , teacher_(std::move(teacher))
{
    // Every change made from here on is recorded as this teacher's.
    history::setAuthor(QString::number(teacher_.dni), teacher_.name.trimmed(), QStringLiteral("kvapp"));
    build();
}

TrackingWindow::~TrackingWindow() = default;

void TrackingWindow::build()
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString::fromUtf8(tracking_layout::kTitle));
    setAccessibleName(QStringLiteral("Seguimiento de notas"));
    setBackground(this, theme::kWindowBackground);
    const DialogUnits du = layOut(kvFont(theme::textFace(), 8), tracking_layout::kWindow);

    // Made in the order of their numbers, which is also the order they stack in.
    buildSubjectArea(du);
    buildCommands(du);
    buildProgressTab(du);
    buildContentsTab(du);
    buildSummaryTab(du);

    // Tab order as the controls are drawn: the top band left to right, the
    // tab bar, then each tab's controls from its left column on, top to bottom.
    QWidget* order[] = {subjectBox_, historyButton_, undoButton_, printProgressButton_, printContentsButton_,
        printSummaryButton_, editGradesButton_, exitButton_, tabs_, gradeBookView_, studentView_,
        contentsButton_, editTrackingButton_, trackingView_, observationBox_, saveObservationButton_,
        summaryView_};
    for (size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }

    buildLists();
    connectCommands();
    connectTabKeys();
    showTab(0);
}

// The teacher, the subjects and the highlighted subject's details, the tab bar.
void TrackingWindow::buildSubjectArea(const DialogUnits& du)
{
    const QString calibri = theme::textFace();
    teacherName_ = displayText(this, calibri, layoutPoints(14), theme::kEmphasis);
    place(teacherName_, du, tracking_layout::kTeacherName);

    subjectBox_ = new BrowseComboBox(this);
    subjectBox_->setAccessibleName(QStringLiteral("Materia"));
    // A drop-down is read by its value; its name comes from the label it is
    // the buddy of. The window draws no such label: this one stays hidden.
    auto* subjectLabel = new QLabel(QStringLiteral("Materia"), this);
    subjectLabel->setBuddy(subjectBox_);
    subjectLabel->hide();
    subjectBox_->setFont(layoutFont(calibri, 9, true));
    subjectBox_->setMaxVisibleItems(20);
    place(subjectBox_, du, tracking_layout::kSubjectBox);

    const double points10 = layoutPoints(10);
    cycleText_ = displayText(this, calibri, points10);
    courseText_ = displayText(this, calibri, points10, theme::kEmphasis);
    divisionText_ = displayText(this, calibri, points10, theme::kEmphasis);
    specialityText_ = displayText(this, calibri, points10, theme::kEmphasis);
    subjectName_ = displayText(this, calibri, points10, theme::kEmphasis);
    place(subjectName_, du, tracking_layout::kSubjectName);

    // The sheet: a tab bar over a framed area; the controls of each tab
    // stand at their own places in the window and are shown per tab.
    sheet_ = new QWidget(this);
    sheet_->setGeometry(0, du.yToPixels(tracking_layout::kTabBarY), width(),
        height() - du.yToPixels(tracking_layout::kTabBarY));
    sheet_->setStyleSheet(QStringLiteral("border-top: 1px solid #a0a0a0;"));
    tabs_ = new ReadableTabBar(this);
    tabs_->setFont(layoutFont(calibri, 9));
    tabs_->setAccessibleName(QStringLiteral("Hojas"));
    tabs_->addTab(QStringLiteral("Informe de Progreso"));
    tabs_->addTab(QStringLiteral("Contenidos"));
    tabs_->addTab(QStringLiteral("Resumen"));
    tabs_->move(0, du.yToPixels(tracking_layout::kTabBarY));
    tabs_->adjustSize();
    sheet_->setGeometry(0, du.yToPixels(tracking_layout::kTabBarY) + tabs_->height() - 1, width(),
        height() - du.yToPixels(tracking_layout::kTabBarY) - tabs_->height() + 1);
}

void TrackingWindow::buildCommands(const DialogUnits& du)
{
    exitButton_ = commandButton(
        this, QStringLiteral("&Salir"), QStringLiteral("SALIR"), QStringLiteral("Cerrar el programa"));
    place(exitButton_, du, tracking_layout::kExitButton);
    editGradesButton_ = commandButton(this, QStringLiteral("&Editar"), QStringLiteral("EDITAR"),
        QStringLiteral("Editar las notas del alumno en la libreta"));
    place(editGradesButton_, du, tracking_layout::kEditGradesButton);
    historyButton_ = commandButton(this, QStringLiteral("&Historial"), QStringLiteral("HISTORIAL"),
        QStringLiteral("Ver los cambios de la fila resaltada (Ctrl+H)"));
    place(historyButton_, du, tracking_layout::kHistoryButton);
    undoButton_ = commandButton(this, QStringLiteral("&Deshacer"), QStringLiteral("DESHACER"), kUndoPurpose);
    place(undoButton_, du, tracking_layout::kUndoButton);
}

void TrackingWindow::buildProgressTab(const DialogUnits& du)
{
    gradeBookView_ = listView(this, QStringLiteral("Libreta"), layoutFont(theme::fixedFace(), 9));
    place(gradeBookView_, du, tracking_layout::kGradeBook);
    printProgressButton_ = commandButton(this, QStringLiteral("&Planilla"), QStringLiteral("IMPPREV"),
        QStringLiteral("Imprimir el informe de progreso"));
    place(printProgressButton_, du, tracking_layout::kPrintProgressButton);
}

void TrackingWindow::buildContentsTab(const DialogUnits& du)
{
    const QFont list9 = layoutFont(theme::textFace(), 9);
    studentView_ = listView(this, QStringLiteral("Alumnos"), list9);
    place(studentView_, du, tracking_layout::kStudents);
    trackingView_ = listView(this, QStringLiteral("Contenidos del alumno"), list9);
    place(trackingView_, du, tracking_layout::kTrackingRows);
    observationBox_ = new StorableTextEdit(kObservationLength, QStringLiteral("La observación"), this);
    observationBox_->setAccessibleName(QStringLiteral("Observación PPI"));
    observationBox_->setCutsLongInsertions(true);
    observationBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    observationBox_->setTabChangesFocus(true); // Tab goes on to "Grabar Observacion PPI"
    setEntryColours(observationBox_);
    observationBox_->setFont(list9);
    place(observationBox_, du, tracking_layout::kObservationBox);
    observationBox_->hide();
    saveObservationButton_ = commandButton(this, QStringLiteral("Grabar Observacion PPI"),
        QStringLiteral("OK01"), QStringLiteral("Guardar la observación PPI del contenido"));
    place(saveObservationButton_, du, tracking_layout::kSaveObservationButton);
    saveObservationButton_->hide();
    // Shows itself with the box, when few characters are left or an edit was refused or cut.
    observationRoom_ = new TextRoomLabel(*observationBox_, kObservationRoomShownFrom,
        QStringLiteral("Caracteres que quedan en la observación"), this);
    place(observationRoom_, du, tracking_layout::kObservationRoom);
    printContentsButton_ = commandButton(this, QStringLiteral("&Planilla"), QStringLiteral("IMPPREV"),
        QStringLiteral("Imprimir los contenidos del curso"));
    place(printContentsButton_, du, tracking_layout::kPrintContentsButton);
    marksHint_ = transparentLabel(
        this, QStringLiteral("Logrado, Pendiente, en Proceso, PPI: Colocar X done corresponda"), true);
    place(marksHint_, du, tracking_layout::kMarksHint);
    contentsButton_ = commandButton(this, QStringLiteral("&Contenidos"), QStringLiteral("BIBLIOTECA"),
        QStringLiteral("Abrir el catálogo de contenidos de la materia"));
    place(contentsButton_, du, tracking_layout::kContentsButton);
    editTrackingButton_ = commandButton(this, QStringLiteral("&Modificar"), QStringLiteral("EDITAR"),
        QStringLiteral("Marcar el contenido del alumno"));
    place(editTrackingButton_, du, tracking_layout::kEditTrackingButton);
}

void TrackingWindow::connectCommands()
{
    connect(tabs_, &QTabBar::currentChanged, this, &TrackingWindow::showTab);
    connect(exitButton_, &QPushButton::clicked, this, [this] {
        completeEditing();
        if (keepObservation()) {
            accept();
        }
    });
    connect(editGradesButton_, &QPushButton::clicked, this, [this] {
        // "&Editar" edits the grade book: show it first when the other tab is up.
        tabs_->setCurrentIndex(0);
        gradeEditor_->startFirst();
    });
    connect(editTrackingButton_, &QPushButton::clicked, this, [this] { trackingEditor_->startFirst(); });
    connect(saveObservationButton_, &QPushButton::clicked, this, &TrackingWindow::saveObservation);
    connect(historyButton_, &QPushButton::clicked, this, &TrackingWindow::showHistory);
    connect(undoButton_, &QPushButton::clicked, this, &TrackingWindow::undoLastChange);
    connect(contentsButton_, &QPushButton::clicked, this, &TrackingWindow::editCatalogue);
    connect(printProgressButton_, &QPushButton::clicked, this, [this] { printSheet(true); });
    connect(printContentsButton_, &QPushButton::clicked, this, [this] { printSheet(false); });
    connect(observationBox_, &StorableTextEdit::refused, this,
        [this](const QString& why) { indicateRefusal(observationBox_, why); });
}

void TrackingWindow::buildLists()
{
    Dictionary& d = app().dict;
    const DialogUnits du(font());
    subjects_ = new BrowseList(d.kvmaterias, subjectBox_, du, subjectListSetup());
    subjectBox_->view()->setAccessibleName(QStringLiteral("Materias del docente"));
    subjects_->setRange(KVM::DNI_DOCENTE, teacher_.dni);
    grades_ = new BrowseList(d.kvlibreta, gradeBookView_, du, gradeBookSetup());
    students_ = new BrowseList(d.kvaluap, studentView_, du, studentListSetup());
    trackingRows_ = new BrowseList(d.kvseguir, trackingView_, du, trackingListSetup());
    gradeEditor_ = new EditInPlace(*grades_, gradeBookEditing());
    trackingEditor_ = new EditInPlace(*trackingRows_, trackingEditing());
    observation_ = std::make_unique<ObservationKeeper>(*trackingRows_, *observationBox_);

    connect(subjects_, &BrowseList::highlightChanged, this, &TrackingWindow::subjectChanged);
    connect(students_, &BrowseList::highlightChanged, this, &TrackingWindow::studentChanged);
    connect(trackingRows_, &BrowseList::highlightChanged, this, &TrackingWindow::trackingRowChanged);
    connect(grades_, &BrowseList::rowsChanged, editGradesButton_, &QWidget::setEnabled);
    connect(trackingRows_, &BrowseList::rowsChanged, editTrackingButton_, &QWidget::setEnabled);
    connect(gradeBookView_, &QTableView::doubleClicked, this,
        [this](const QModelIndex& i) { gradeEditor_->startAt(i.row(), i.column()); });
    connect(trackingView_, &QTableView::doubleClicked, this,
        [this](const QModelIndex& i) { trackingEditor_->startAt(i.row(), i.column()); });
    // Enter on a row edits it, as the list's change button does.
    connect(grades_, &BrowseList::rowEntered, gradeEditor_, &EditInPlace::startFirst);
    connect(trackingRows_, &BrowseList::rowEntered, trackingEditor_, &EditInPlace::startFirst);
    connect(gradeEditor_, &EditInPlace::recorded, this, &TrackingWindow::keepChange);
    connect(trackingEditor_, &EditInPlace::recorded, this, &TrackingWindow::keepChange);
}

void TrackingWindow::connectTabKeys()
{
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto& [key, step] : keys) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { turnTab(step); });
    }
    // A cell being edited keeps Ctrl+H and Ctrl+Z (its own undo) for itself.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this), &QShortcut::activated, this,
        &TrackingWindow::showHistory);
    connect(new QShortcut(QKeySequence::Undo, this), &QShortcut::activated, this,
        &TrackingWindow::undoLastChange);
}

void TrackingWindow::turnTab(int step)
{
    // A row being edited is completed first, as leaving it with Tab does; a
    // row that could not be saved keeps its tab up.
    if (!gradeEditor_->complete() || !trackingEditor_->complete()) {
        return;
    }
    tabs_->setCurrentIndex((tabs_->currentIndex() + step + tabs_->count()) % tabs_->count());
}

const Record& TrackingWindow::subject() const
{
    return subjects_->highlighted();
}

void TrackingWindow::followSubject()
{
    // The tracking rows are the highlighted student's in this subject: both make their range.
    const std::int32_t code = subject().integer(KVM::NRO_REGISTRO);
    grades_->setRange(KVL::COD_MATERIA, code);
    students_->setRange(KVA::COD_CURSO, subject().integer(KVM::COD_CURSO));
    trackingRows_->setRange(KVG::COD_MATERIA, code);
}

void TrackingWindow::followStudent()
{
    trackingRows_->setRange(KVG::NRO_LEGAJO, students_->highlighted().integer(KVA::LEGAJO));
}

void TrackingWindow::prepare()
{
    teacherName_->setText(Picture::parse(u"@s80").text(teacher_.name));
    // The lists fill in order: subjects, then what follows the first subject.
    {
        const QScopedValueRollback<bool> refreshing(refreshing_, true);
        subjects_->fill();
        followSubject();
        grades_->fill();
        students_->fill();
        followStudent();
        trackingRows_->fill();
    }
    showObservationBoxIfPpi();
    showSubject();
}

void TrackingWindow::buildSummaryTab(const DialogUnits& du)
{
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    summaryView_ = new SummaryView(scroll);
    scroll->setWidget(summaryView_);
    scroll->setFocusPolicy(Qt::NoFocus);
    place(scroll, du, tracking_layout::kGradeBook);
    summaryArea_ = scroll;
    printSummaryButton_ = commandButton(this, QStringLiteral("&Planilla"), QStringLiteral("IMPPREV"),
        QStringLiteral("Imprimir el resumen del curso"));
    place(printSummaryButton_, du, tracking_layout::kPrintProgressButton);
    connect(printSummaryButton_, &QPushButton::clicked, this, [this] {
        completeEditing();
        if (app().procedures.summarySheet) {
            app().procedures.summarySheet(app(), subject());
        }
    });
    connect(summaryView_, &SummaryView::studentChosen, this, &TrackingWindow::openContentsOn);
    connect(summaryView_, &SummaryView::contentChosen, this,
        [this](const QString& content, const QString& learning) {
            openContentsOn({});
            if (highlightContent(*trackingRows_, content, learning)) {
                trackingView_->setFocus(Qt::OtherFocusReason);
            }
        });
}

void TrackingWindow::showSummary()
{
    ClassSummary summary;
    const std::int32_t code = subject().integer(KVM::NRO_REGISTRO);
    if (readClassSummary(app().dict, code, summary) == Status::Ok) {
        sheets::SummaryWeeks weeks; // a history that cannot be read leaves the picture without its line
        sheets::readSummaryWeeks(app().dict, code, students_->highlighted().integer(KVA::LEGAJO), summary,
            QDate::currentDate(), weeks);
        summaryView_->showSummary(std::move(summary), std::move(weeks));
    }
}

// "Contenidos" on the student of a bar; a content's bar opens it on the
// highlighted student's row of that content.
void TrackingWindow::openContentsOn(const QString& student)
{
    tabs_->setCurrentIndex(1);
    if (!student.isEmpty()) {
        students_->findBeginning(student);
    }
    studentView_->setFocus(Qt::OtherFocusReason);
}

void TrackingWindow::showTab(int index)
{
    const bool summary = index == 2;
    if (summary && !keepObservation()) {
        return; // back on "Contenidos", at the observation's row
    }
    summaryArea_->setVisible(summary);
    printSummaryButton_->setVisible(summary);
    historyButton_->setEnabled(!summary); // the summary has no row of its own
    if (summary) {
        for (QWidget* w : std::initializer_list<QWidget*> {gradeBookView_, printProgressButton_, studentView_,
                 trackingView_, printContentsButton_, marksHint_, contentsButton_, editTrackingButton_,
                 observationBox_, saveObservationButton_}) {
            w->hide();
        }
        showSummary();
        summaryView_->setFocus(Qt::TabFocusReason);
        return;
    }
    const bool progress = index == 0;
    if (progress && !keepObservation()) {
        return; // back on "Contenidos", at the observation's row
    }
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* w : std::initializer_list<QWidget*> {gradeBookView_, printProgressButton_}) {
        w->setVisible(progress);
    }
    for (QWidget* w : std::initializer_list<QWidget*> {studentView_, trackingView_, printContentsButton_,
             marksHint_, contentsButton_, editTrackingButton_}) {
        w->setVisible(!progress);
    }
    if (progress) {
        observationBox_->hide();
        saveObservationButton_->hide();
    } else {
        showObservationBoxIfPpi();
    }
    // The focus was on a control of the tab now hidden (by key or by a click
    // on the tab): on to the first list of the new one, rather than to
    // whichever command the toolkit would pass it to.
    if (focus && !focus->isVisible()) {
        (progress ? gradeBookView_ : studentView_)->setFocus(Qt::TabFocusReason);
    }
}

void TrackingWindow::showSubject()
{
    const Record& m = subject();
    const DialogUnits du(font());
    showField(cycleText_, du, m, KVM::CICLO, u"@s11", tracking_layout::kCycle);
    showField(courseText_, du, m, KVM::CURSO, u"@n3", tracking_layout::kCourse);
    showField(divisionText_, du, m, KVM::DIVISION, u"@s4", tracking_layout::kDivision);
    showField(specialityText_, du, m, KVM::ESPECIALIDAD, u"@s40", tracking_layout::kSpeciality);
    subjectName_->setText(formatField(m, KVM::MATERIA, Picture::parse(u"@s60")));
}

void TrackingWindow::subjectChanged()
{
    if (refreshing_ || !keepObservation()) {
        return;
    }
    {
        const QScopedValueRollback<bool> refreshing(refreshing_, true);
        followSubject();
        grades_->refreshIfRangeChanged();
        students_->refreshIfRangeChanged();
        followStudent();
        // The tracking rows are read again even when their range stayed the same.
        if (!trackingRows_->refreshIfRangeChanged()) {
            trackingRows_->resetFromFile();
        }
    }
    showObservationBoxIfPpi();
    showSubject();
    if (summaryArea_->isVisible()) {
        showSummary();
    }
}

void TrackingWindow::studentChanged()
{
    if (refreshing_ || !keepObservation()) {
        return;
    }
    {
        const QScopedValueRollback<bool> refreshing(refreshing_, true);
        followStudent();
        trackingRows_->refreshIfRangeChanged();
    }
    showObservationBoxIfPpi();
}

void TrackingWindow::trackingRowChanged()
{
    if (refreshing_) {
        return;
    }
    const bool storing = observation_->pending();
    if (!keepObservation()) {
        return;
    }
    if (storing && !trackingEditor_->isEditing()) {
        // The row left shows its new observation.
        const QScopedValueRollback<bool> refreshing(refreshing_, true);
        trackingRows_->resetFromFile();
    }
    showObservationBoxIfPpi();
}

void TrackingWindow::showObservationBoxIfPpi()
{
    if (returning_) {
        return;
    }
    const Record& g = trackingRows_->highlighted();
    const bool ppi
        = trackingRows_->hasRows() && g.text(KVG::PPI) == QLatin1String("X") && tabs_->currentIndex() == 1;
    // A text not stored yet stays in the box until it is.
    if (ppi && !observation_->pending()) {
        observation_->show(*highlightedPosition(*trackingRows_), g);
        observationSubjectRow_ = subjects_->currentRow();
        observationStudentRow_ = students_->currentRow();
    }
    observationBox_->setVisible(ppi);
    saveObservationButton_->setVisible(ppi);
}

bool TrackingWindow::keepObservation()
{
    if (returning_ || !observation_ || !observation_->pending()) {
        return true;
    }
    if (storeObservation()) {
        return true;
    }
    // Once the click or key that moved the highlight has been handled whole:
    // a list that is still taking a click would highlight the clicked row again.
    returning_ = true;
    QTimer::singleShot(0, this, &TrackingWindow::returnToObservation);
    return false;
}

void TrackingWindow::returnToObservation()
{
    tabs_->setCurrentIndex(1);
    if (subjects_->currentRow() != observationSubjectRow_) {
        subjects_->setCurrentRow(observationSubjectRow_); // the lists follow it
    }
    if (students_->currentRow() != observationStudentRow_) {
        students_->model().fetchAll();
        students_->setCurrentRow(observationStudentRow_);
    }
    if (highlightedPosition(*trackingRows_) != observation_->row()) {
        const QScopedValueRollback<bool> refreshing(refreshing_, true);
        trackingRows_->reloadAt(*observation_->row());
    }
    returning_ = false;
    showObservationBoxIfPpi();
    observationRoom_->tell(QStringLiteral("La observación no se guardó: sigue aquí para grabarla de nuevo."));
    observationBox_->setFocus();
}

void TrackingWindow::completeEditing()
{
    gradeEditor_->complete();
    trackingEditor_->complete();
    for (BrowseList* l : {subjects_, grades_, students_, trackingRows_}) {
        l->updateViewRecord();
    }
}

void TrackingWindow::saveObservation()
{
    completeEditing();
    if (!trackingRows_->hasRows()) {
        return; // no row to store it in
    }
    // Written even when unchanged, over what another station may have written meanwhile.
    if (!storeObservation()) {
        observationRoom_->tell(
            QStringLiteral("La observación no se guardó: sigue aquí para grabarla de nuevo."));
        return;
    }
    {
        const QScopedValueRollback<bool> refreshing(refreshing_, true);
        trackingRows_->resetFromFile();
    }
    showObservationBoxIfPpi();
}

bool TrackingWindow::storeObservation()
{
    history::WrittenEntries written;
    if (!observation_->store()) {
        return false;
    }
    written.keep();
    keepChange(written.entries());
    return true;
}

void TrackingWindow::keepChange(const std::vector<HistoryEntry>& entries)
{
    if (entries.empty()) {
        return;
    }
    // Named by its row as it is listed now: the highlight may have moved on
    // already (Down stores the row it leaves).
    QString row;
    if (BrowseList* rows = listOf(entries.front())) {
        const int at = rows->model().rowOfPosition(entries.front().position);
        if (at >= 0) {
            row = rowName(rows->model().record(at), rows == grades_, subject().text(KVM::MATERIA).trimmed());
        }
    }
    ownChanges_.push_back({entries, row});
    describeUndo();
}

void TrackingWindow::describeUndo()
{
    if (ownChanges_.empty()) {
        describeUndoButton(undoButton_, kUndoPurpose, nullptr);
    } else {
        describeUndoButton(undoButton_, kUndoPurpose, &ownChanges_.back().entries, ownChanges_.back().row);
    }
}

BrowseList* TrackingWindow::listOf(const HistoryEntry& entry) const
{
    for (BrowseList* rows : {grades_, trackingRows_}) {
        if (entry.file == QLatin1String(rows->file().access.def().label)) {
            return rows;
        }
    }
    return nullptr;
}

void TrackingWindow::showHistory()
{
    if (gradeEditor_->isEditing() || trackingEditor_->isEditing()) {
        return; // the cell's own key
    }
    const int tab = tabs_->currentIndex();
    if (tab == 2) {
        return; // the summary has no row of its own
    }
    BrowseList& rows = tab == 0 ? *grades_ : *trackingRows_;
    const std::optional<std::int64_t> position = highlightedPosition(rows);
    if (!position) {
        return;
    }
    rows.updateViewRecord();
    runHistoryWindow(app(), rows.file().access, *position,
        rowName(rows.highlighted(), tab == 0, subject().text(KVM::MATERIA).trimmed()));
}

void TrackingWindow::undoLastChange()
{
    completeEditing();
    if (!keepObservation()) {
        return;
    }
    if (ownChanges_.empty()) {
        app().errors.showMessage(Msg::NothingToUndo,
            {{}, QStringLiteral("No queda ningún cambio suyo de esta sesión para deshacer."), {}});
        return;
    }
    const std::vector<HistoryEntry> change = ownChanges_.back().entries;
    const UndoOutcome outcome = undoAndTell(app(), change);
    if (changeIsSettled(outcome)) {
        ownChanges_.pop_back();
        describeUndo();
    }
    // Done, the window goes to the row it put back and reads it there;
    // otherwise the lists are read again as they stand.
    if (outcome.result != UndoOutcome::Result::Done || !showUndone(change)) {
        refreshAfterUndo();
    }
}

bool TrackingWindow::showUndone(const std::vector<HistoryEntry>& change)
{
    const HistoryEntry& changed = change.front();
    BrowseList* rows = listOf(changed);
    if (!rows) {
        return false;
    }
    // The row may be in another subject, of another student, on the other
    // tab: the lists follow as when the teacher moves there.
    const int subjectRow = rowWhere(*subjects_, KVM::NRO_REGISTRO, changed.subject);
    if (subjectRow >= 0 && subjectRow != subjects_->currentRow()) {
        subjects_->setCurrentRow(subjectRow);
    }
    tabs_->setCurrentIndex(rows == grades_ ? 0 : 1);
    if (rows == trackingRows_) {
        const int studentRow = rowWhere(*students_, KVA::LEGAJO, changed.student);
        if (studentRow >= 0 && studentRow != students_->currentRow()) {
            students_->setCurrentRow(studentRow);
        }
    }
    {
        const QScopedValueRollback<bool> refreshing(refreshing_, true);
        rows->reloadAt(changed.position);
    }
    showObservationBoxIfPpi();
    QAbstractItemView* view = rows->view();
    view->setFocus(Qt::OtherFocusReason);
    tellUndone(view, change);
    return true;
}

void TrackingWindow::refreshAfterUndo()
{
    {
        const QScopedValueRollback<bool> refreshing(refreshing_, true);
        grades_->resetFromFile();
        trackingRows_->resetFromFile();
    }
    showObservationBoxIfPpi();
}

void TrackingWindow::editCatalogue()
{
    completeEditing();
    if (!keepObservation()) {
        return; // the synchronisation may remove the observation's row
    }
    const Record shown = subject();
    if (app().procedures.contentList) {
        app().procedures.contentList(app(), shown);
    }
    history::WrittenEntries synchronised;
    const SyncResult result = synchroniseContents(app().dict, shown);
    if (result.ok) {
        // The rows go with the catalogue change that made them come or go,
        // to be taken back with it.
        attachRowChanges(app().catalogueChanges, synchronised.entries());
    }
    if (!result.ok) {
        // Nothing of the synchronisation was kept: say so rather than go on silently.
        app().errors.showMessage(Msg::UpdateFailed, {app().dict.kvseguir.access.name(), {}, result.error});
    }
    // The new rows are shown at once, the highlighted student kept.
    {
        const QScopedValueRollback<bool> refreshing(refreshing_, true);
        students_->resetFromFile();
        trackingRows_->resetFromFile();
    }
    showObservationBoxIfPpi();
    showSubject();
}

void TrackingWindow::printSheet(bool progress)
{
    completeEditing();
    if (!keepObservation()) {
        return; // the sheet would print the observation as it was
    }
    const Record shown = subject();
    auto& procedure = progress ? app().procedures.progressSheet : app().procedures.contentsSheet;
    if (procedure) {
        procedure(app(), shown);
    }
    showObservationBoxIfPpi();
    showSubject();
}

void TrackingWindow::closeEvent(QCloseEvent* e)
{
    // A close request from the desktop acts as "Salir", after completing the row being edited.
    completeEditing();
    if (!keepObservation()) {
        e->ignore();
        return;
    }
    ProcedureWindow::closeEvent(e);
}

void runTrackingWindow(AppState& app, const Teacher& teacher)
{
    TrackingWindow w(app, teacher);
    w.run();
}

} // namespace kv
