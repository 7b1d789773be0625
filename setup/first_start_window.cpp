/*
 * A dialog that asks where the school's data are, offering three exclusive choices, plus
 * askForPlace, which shows the dialog and keeps the answer. offer fills the dialog from a kept
 * answer before exec. accept dispatches to folderAnswer, serverAnswer or demoAnswer depending on
 * the checked choice. Each of these either returns an answer or shows a problem and returns
 * nothing, which keeps the dialog open. The demo maker and the server test arrive as functions.
 * Once the dialog is accepted, chosen holds the answer, which askForPlace saves to the
 * configuration file and turns into a StorageChoice through storageFor.
 */
#include "setup/first_start_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv::setup {
namespace {

// Indents the entries under their choice.
constexpr int kEntryIndent = 24;

// Parented to the dialog, so the dialog owns and deletes the label.
QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Each row starts with kEntryIndent pixels of space so its widgets stand to the right of the
// choice above them; the layout gets its parent when added.
QHBoxLayout* indented()
{
    auto* row = new QHBoxLayout;
    row->addSpacing(kEntryIndent);
    return row;
}

} // namespace

FirstStartWindow::FirstStartWindow(MakeDemo makeDemo, TestServer testServer, QWidget* parent)
    : QDialog(parent)
    , makeDemo_(std::move(makeDemo))
    , testServer_(std::move(testServer))
{
    setWindowTitle(QStringLiteral("KVAPP - Datos de la escuela"));
    setAccessibleName(QStringLiteral("Dónde están los datos de la escuela"));
    auto* layout = new QVBoxLayout(this);

    auto* question = wrappedLabel(QStringLiteral("¿Dónde están los datos de la escuela?"), this);
    QFont bigger = question->font();
    bigger.setBold(true);
    question->setFont(bigger);
    layout->addWidget(question);

    // Hidden until offer gives a non-empty note.
    note_ = wrappedLabel(QString(), this);
    note_->hide();
    layout->addWidget(note_);

    folderChoice_
        = new QRadioButton(QStringLiteral("En una &carpeta (por ejemplo, en la unidad compartida)"), this);
    folderChoice_->setAccessibleName(QStringLiteral("En una carpeta"));
    layout->addWidget(folderChoice_);
    auto* folderRow = indented();
    folderEntry_ = new QLineEdit(this);
    folderEntry_->setAccessibleName(QStringLiteral("Carpeta de los datos"));
    folderRow->addWidget(folderEntry_, 1);
    browseButton_ = new QPushButton(QStringLiteral("&Buscar..."), this);
    browseButton_->setAccessibleName(QStringLiteral("Buscar la carpeta"));
    // Keeps Buscar from becoming the default button when it has focus, so Enter keeps pressing
    // Aceptar.
    browseButton_->setAutoDefault(false);
    folderRow->addWidget(browseButton_);
    layout->addLayout(folderRow);

    serverChoice_ = new QRadioButton(QStringLiteral("En el &servidor de la escuela"), this);
    serverChoice_->setAccessibleName(QStringLiteral("En el servidor de la escuela"));
    layout->addWidget(serverChoice_);
    auto* serverRow = indented();
    serverEntry_ = new QLineEdit(this);
    serverEntry_->setAccessibleName(QStringLiteral("Conexión al servidor"));
    serverEntry_->setPlaceholderText(QStringLiteral("host=servidor dbname=kvapp user=docentes"));
    serverRow->addWidget(serverEntry_, 1);
    layout->addLayout(serverRow);
    auto* serverHintRow = indented();
    auto* serverHint = wrappedLabel(
        QStringLiteral("La contraseña no va aquí: se guarda en el archivo .pgpass de cada usuario."), this);
    serverHintRow->addWidget(serverHint, 1);
    layout->addLayout(serverHintRow);

    demoChoice_
        = new QRadioButton(QStringLiteral("La escuela de &demostración, para probar el programa"), this);
    demoChoice_->setAccessibleName(QStringLiteral("La escuela de demostración"));
    layout->addWidget(demoChoice_);

    // The group makes exactly one choice checked. The folder choice starts checked, so accept runs
    // folderAnswer unless another choice is picked.
    auto* group = new QButtonGroup(this);
    for (QRadioButton* choice : {folderChoice_, serverChoice_, demoChoice_}) {
        group->addButton(choice);
    }
    folderChoice_->setChecked(true);

    problem_ = wrappedLabel(QString(), this);
    problem_->setAccessibleName(QStringLiteral("Problema"));
    QPalette red = problem_->palette();
    // QLabel draws its text with the WindowText role, so this turns only the problem text red.
    red.setColor(QPalette::WindowText, QColor(176, 0, 0));
    problem_->setPalette(red);
    problem_->hide();
    layout->addWidget(problem_);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    ok->setAccessibleName(QStringLiteral("Aceptar"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setAccessibleName(QStringLiteral("Cancelar"));
    layout->addWidget(buttons);

    // accept is virtual, so this reaches the override below: the checks run there, and the dialog
    // closes only when they produce an answer.
    connect(buttons, &QDialogButtonBox::accepted, this, &FirstStartWindow::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FirstStartWindow::reject);
    connect(browseButton_, &QPushButton::clicked, this, &FirstStartWindow::browse);
    // Typing into an entry (or looking for a folder) chooses its answer.
    connect(browseButton_, &QPushButton::clicked, folderChoice_, [this] { folderChoice_->setChecked(true); });
    // textEdited fires only on the user's typing, not on setText, so offer and browse filling an
    // entry do not move the choice.
    connect(folderEntry_, &QLineEdit::textEdited, folderChoice_, [this] { folderChoice_->setChecked(true); });
    connect(serverEntry_, &QLineEdit::textEdited, serverChoice_, [this] { serverChoice_->setChecked(true); });
    // The minimum width is seventy widths of 'x' in the dialog's font, so it grows with the font
    // size.
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 70);
    folderChoice_->setFocus();
}

void FirstStartWindow::offer(const std::optional<ChosenPlace>& place, const QString& note)
{
    // The note is shown only when it has text; with no place, the dialog stays as the constructor
    // left it, with the folder choice checked and both entries empty.
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
    if (!place) {
        return;
    }
    if (place->kind == ChosenPlace::Kind::Server) {
        serverEntry_->setText(place->where);
        serverChoice_->setChecked(true);
        serverChoice_->setFocus();
    } else if (QDir::cleanPath(place->where) == QDir::cleanPath(demoFolder())) {
        demoChoice_->setChecked(true);
        demoChoice_->setFocus();
    } else {
        // Shown with native separators; folderAnswer converts them back.
        folderEntry_->setText(QDir::toNativeSeparators(place->where));
        folderChoice_->setChecked(true);
    }
}

void FirstStartWindow::browse()
{
    const QString dir = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Carpeta de los datos de la escuela"), folderEntry_->text());
    // Gives the keyboard back to this dialog after the folder dialog closes.
    activateWindow();
    // An empty result means the folder dialog was cancelled; the entry keeps its text.
    if (!dir.isEmpty()) {
        folderEntry_->setText(QDir::toNativeSeparators(dir));
    }
}

void FirstStartWindow::showProblem(const QString& text)
{
    // The problem stays shown until accept hides it on the next attempt.
    problem_->setText(text);
    problem_->show();
}

std::optional<ChosenPlace> FirstStartWindow::folderAnswer()
{
    const QString typed = folderEntry_->text().trimmed();
    if (typed.isEmpty()) {
        showProblem(QStringLiteral("Escriba la carpeta de los datos, o búsquela con \"Buscar...\"."));
        folderEntry_->setFocus();
        return std::nullopt;
    }
    // Only a leading "~/" is expanded: "~/datos" becomes the home path plus "/datos", since mid(1)
    // keeps the slash. A bare "~" is left as typed. The result then gets forward slashes and is
    // cleaned.
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(
        typed.startsWith(QLatin1String("~/")) ? QDir::homePath() + typed.mid(1) : typed));
    if (!QFileInfo(folder).isDir()) {
        // The message quotes the text as typed, not the cleaned path.
        showProblem(QStringLiteral("No existe la carpeta %1.").arg(typed));
        folderEntry_->setFocus();
        return std::nullopt;
    }
    // An existing folder without school files is taken only on Yes, as a new empty school; No is
    // the default button.
    if (!folderHoldsSchool(folder)) {
        const auto answer = QMessageBox::question(this, QStringLiteral("KVAPP"),
            QStringLiteral(
                "La carpeta %1 no tiene datos de KVAPP. ¿Empezar en ella una escuela nueva, vacía?")
                .arg(typed),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        activateWindow(); // the keyboard back from the message, with or without a window manager
        if (answer != QMessageBox::Yes) {
            folderEntry_->setFocus();
            return std::nullopt;
        }
    }
    // A relative path is made absolute against the current directory, e.g. "datos" becomes the
    // current directory plus "/datos".
    return ChosenPlace {ChosenPlace::Kind::Folder, QFileInfo(folder).absoluteFilePath()};
}

std::optional<ChosenPlace> FirstStartWindow::serverAnswer()
{
    const QString conninfo = serverEntry_->text().trimmed();
    // An empty string and one that namesServer rejects get the same message with an example.
    if (conninfo.isEmpty() || !namesServer(conninfo)) {
        showProblem(QStringLiteral("Escriba la conexión al servidor, por ejemplo "
                                   "host=servidor dbname=kvapp user=docentes."));
        serverEntry_->setFocus();
        return std::nullopt;
    }
    // The test blocks until the server answers or gives up, so a wait cursor covers it; the cursor
    // is restored before any problem is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString failure = testServer_(conninfo);
    QApplication::restoreOverrideCursor();
    if (!failure.isEmpty()) {
        showProblem(QStringLiteral("No se pudo conectar con el servidor: %1").arg(failure));
        serverEntry_->setFocus();
        return std::nullopt;
    }
    return ChosenPlace {ChosenPlace::Kind::Server, conninfo};
}

std::optional<ChosenPlace> FirstStartWindow::demoAnswer()
{
    const QString folder = demoFolder();
    // Made once; chosen again, the same demo school is used as it was left.
    if (!folderHoldsSchool(folder)) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QString error;
        const bool made = makeDemo_(folder, &error);
        QApplication::restoreOverrideCursor();
        // A failure leaves chosen_ empty, so the dialog stays open for another choice.
        if (!made) {
            showProblem(QStringLiteral("No se pudo crear la escuela de demostración en %1: %2")
                            .arg(QDir::toNativeSeparators(folder), error));
            return std::nullopt;
        }
    }
    // The demo is kept as a Folder answer, which is why offer recognises it by its path.
    return ChosenPlace {ChosenPlace::Kind::Folder, folder};
}

void FirstStartWindow::accept()
{
    // Hides the previous attempt's problem so that only the current one can show.
    problem_->hide();
    // chosen_ is reassigned on every attempt, so a failed attempt leaves it empty.
    chosen_ = folderChoice_->isChecked() ? folderAnswer()
        : serverChoice_->isChecked()     ? serverAnswer()
                                         : demoAnswer();
    if (chosen_) {
        QDialog::accept();
    }
}

std::optional<StorageChoice> askForPlace(
    const StartDecision& decision, const QString& configPath, const MakeDemo& makeDemo, QWidget* parent)
{
    // The dialog lives on the stack for this call; testServer is wrapped to fit TestServer.
    FirstStartWindow window(
        makeDemo, [](const QString& conninfo) { return testServer(conninfo); }, parent);
    // offer must run before exec so that the kept answer and the note show when the dialog opens.
    window.offer(decision.offered, decision.note);
    // Cancel, Escape or closing the window give nothing.
    if (window.exec() != QDialog::Accepted || !window.chosen()) {
        return std::nullopt;
    }
    QString error;
    // A failed save shows its reason followed by the warning's own sentence, and the answer is
    // still returned below.
    if (!saveChosenPlace(configPath, *window.chosen(), &error)) {
        QMessageBox::warning(parent, QStringLiteral("KVAPP"),
            QStringLiteral("%1 KVAPP usará estos datos ahora, pero la próxima vez volverá a preguntar.")
                .arg(error));
    }
    // A server answer gets the configuration file's folder for its KVAPP.INI.
    return storageFor(*window.chosen(), configPath);
}

} // namespace kv::setup
