#include "shell/login_window.h"

#include "data/files/kvmaterias.h"
#include "shell/announcement.h"
#include "shell/layout_helpers.h"
#include "shell/login_layout.h"
#include "shell/theme.h"
#include "shell/typed_entry.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <utility>

namespace kv {
namespace {

const QString kNotFound = QStringLiteral("D.N.I. Docente No encontrado ..... ");
const QString kWrongDate = QStringLiteral("La fecha de nacimiento no es la del docente: escríbala de nuevo");

} // namespace

LoginWindow::LoginWindow(AppState& app, QWidget* parent)
    : ProcedureWindow(app, {QStringLiteral("Main"), {&app.dict.kvmaterias}, false, false}, parent)
{
    build();
}

void LoginWindow::build()
{
    // "P44$WINDOW": no caption, no system menu (so no close box), fixed size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // An empty title would show the program's name instead: one blank shows nothing.
    setWindowTitle(QStringLiteral(" "));
    setAccessibleName(QStringLiteral("Ingreso del docente"));
    setBackground(this, theme::kWindowBackground);
    const DialogUnits du = layOut(kvFont(theme::fixedFace(), 10), login_layout::kWindow);

    dniPrompt_ = transparentLabel(this, QStringLiteral("Ingresa tu D.N.I.:"), true);
    place(dniPrompt_, du, login_layout::kDniPrompt);

    dniEntry_ = new NumberEntry(this);
    dniEntry_->setAccessibleName(QStringLiteral("D.N.I."));
    dniPrompt_->setBuddy(dniEntry_);
    setEntryColours(dniEntry_);
    place(dniEntry_, du, login_layout::kDniEntry);

    teacherText_ = new AlertLabel(this);
    makeTransparent(teacherText_, true);
    teacherText_->setFont(layoutFont(theme::fixedFace(), 14, true));
    teacherText_->setAlignment(Qt::AlignCenter);
    setTextColour(teacherText_, theme::kEmphasis);
    teacherText_->setGeometry(du.xToPixels(login_layout::kTeacherTextX),
        du.yToPixels(login_layout::kTeacherNotFoundY), du.xToPixels(login_layout::kTeacherTextWidth),
        teacherText_->sizeHint().height());
    teacherText_->hide();

    separator_ = new QFrame(this);
    separator_->setFrameShape(QFrame::HLine);
    separator_->setStyleSheet(QStringLiteral("color: black"));
    separator_->setGeometry(du.xToPixels(login_layout::kTeacherTextX),
        du.yToPixels(login_layout::kSeparatorY), du.xToPixels(login_layout::kTeacherTextWidth), 1);

    acceptDniButton_ = flatButton(this, QStringLiteral("Aceptar"), QStringLiteral("OK04"));
    acceptDniButton_->setAccessibleDescription(QStringLiteral("Buscar el D.N.I."));
    place(acceptDniButton_, du, login_layout::kAcceptDniButton);

    passwordPrompt_ = transparentLabel(this, QStringLiteral("Contraseña:"), true);
    place(passwordPrompt_, du, login_layout::kPasswordPrompt);
    passwordPrompt_->hide();

    dateEntry_ = new DateEntry(this);
    dateEntry_->setAccessibleName(QStringLiteral("Fecha de nacimiento (ddmmaaaa)"));
    passwordPrompt_->setBuddy(dateEntry_);
    setEntryColours(dateEntry_);
    place(dateEntry_, du, login_layout::kDateEntry);
    dateEntry_->hide();

    birthDateHint_ = transparentLabel(this, QStringLiteral(" (Fecha de Nacimiento):"));
    QFont small = font();
    small.setPointSizeF(layoutPoints(9));
    birthDateHint_->setFont(small);
    place(birthDateHint_, du, login_layout::kBirthDateHint);
    birthDateHint_->hide();

    acceptDateButton_ = flatButton(this, QStringLiteral("Aceptar"), QStringLiteral("OK04"));
    acceptDateButton_->setAccessibleDescription(QStringLiteral("Ingresar con la fecha de nacimiento"));
    place(acceptDateButton_, du, login_layout::kAcceptDateButton);
    acceptDateButton_->setDefault(true);

    exitButton_ = flatButton(this, QStringLiteral("&Salir"), QStringLiteral("SALIR"));
    place(exitButton_, du, login_layout::kExitButton);

    setTabOrder(dniEntry_, acceptDniButton_);
    setTabOrder(acceptDniButton_, dateEntry_);
    setTabOrder(dateEntry_, acceptDateButton_);
    setTabOrder(acceptDateButton_, exitButton_);

    dniEntry_->installEventFilter(this);
    connect(dniEntry_, &NumberEntry::accepted, this, [this](std::int32_t v) {
        typedDni_ = v;
        lookUpTeacher();
    });
    connect(acceptDateButton_, &QPushButton::clicked, this, &LoginWindow::checkDate);
    connect(exitButton_, &QPushButton::clicked, this, [this] {
        if (const auto v = dniEntry_->value()) {
            typedDni_ = *v;
        }
        accept();
    });
}

void LoginWindow::offerChooseData(ChooseData choose)
{
    if (chooseDataButton_ || !choose) {
        return;
    }
    chooseDataButton_ = flatButton(this, QStringLiteral("Elegir &datos"), QStringLiteral("BIBLIOTECA"));
    chooseDataButton_->setAccessibleName(QStringLiteral("Elegir dónde están los datos de la escuela"));
    place(chooseDataButton_, DialogUnits(font()), login_layout::kChooseDataButton);
    connect(chooseDataButton_, &QPushButton::clicked, this, [this, choose = std::move(choose)] {
        if (choose()) {
            accept();
            return;
        }
        // The question had the keyboard; without a window manager nobody
        // gives it back. The teacher types on where the login was.
        activateWindow();
        if (dniEntry_->isVisible()) {
            dniEntry_->setFocus();
        } else {
            dateEntry_->setFocus();
        }
    });
}

void LoginWindow::prepare()
{
    typedDni_ = 0;
    dniEntry_->setValue(0);
    dateEntry_->setValue({});
    acceptDateButton_->hide();
    dniEntry_->setFocus();
}

bool LoginWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The lookup also runs when the D.N.I. entry receives the focus.
    if (watched == dniEntry_ && event->type() == QEvent::FocusIn) {
        lookUpTeacher();
    }
    return ProcedureWindow::eventFilter(watched, event);
}

void LoginWindow::closeEvent(QCloseEvent* e)
{
    // Only "Salir" and a login end this window (Esc does nothing either); it
    // has no close box, and a close request from the desktop is refused too.
    e->ignore();
}

void LoginWindow::showTeacherText(const QString& text, int y)
{
    const DialogUnits du(font());
    teacherText_->move(teacherText_->x(), du.yToPixels(y));
    teacherText_->showAlert(text.trimmed());
}

void LoginWindow::lookUpTeacher()
{
    teacherSubject_.reset();
    if (typedDni_ == 0) {
        return; // no teacher has D.N.I. 0
    }
    // Not looked up again on the entry's focus while a failure is being told.
    const std::int32_t dni = std::exchange(typedDni_, 0);
    FileManager& subjects = app().dict.kvmaterias.access;
    Record subject(subjects.def());
    subject.setInteger(KVM::DNI_DOCENTE, dni);
    const Status read = subjects.fetch(KVM::CLAVE_DNI_PROFESOR, subject, subject);
    if (read == Status::Error) {
        // Told through the file's outcome listener. The number stays,
        // selected: Enter looks it up again.
        teacherText_->hide();
        acceptDateButton_->hide();
        dniEntry_->selectAll();
        return;
    }
    typedDni_ = dni;
    if (read == Status::Ok && subject.integer(KVM::DNI_DOCENTE) == dni) {
        teacherSubject_ = subject;
        // The date row first, and the focus on it, before the D.N.I. row
        // goes: the focus passes from one entry to the other and nowhere else.
        const DialogUnits du(font());
        acceptDateButton_->move(du.xToPixels(login_layout::kAcceptDniButton.x), acceptDateButton_->y());
        acceptDateButton_->show();
        for (QWidget* w : {static_cast<QWidget*>(passwordPrompt_), static_cast<QWidget*>(birthDateHint_),
                 static_cast<QWidget*>(dateEntry_)}) {
            w->move(w->x(), du.yToPixels(login_layout::kDateRowFoundY));
            w->show();
        }
        {
            // Leaving the entry accepts it again: the D.N.I. was just looked up.
            const QSignalBlocker lookedUp(dniEntry_);
            dateEntry_->setFocus();
            dniPrompt_->hide();
            dniEntry_->hide();
            acceptDniButton_->hide();
        }
        announce(dniEntry_, QString());
        showTeacherText(subject.text(KVM::PROFESOR), login_layout::kTeacherFoundY);
    } else {
        showTeacherText(kNotFound, login_layout::kTeacherNotFoundY);
        announce(dniEntry_, kNotFound.trimmed());
        acceptDateButton_->hide();
        // Enter leaves the focus here: the next number typed replaces this one.
        dniEntry_->selectAll();
    }
}

void LoginWindow::checkDate()
{
    const auto typed = dateEntry_->value();
    const auto typeAgain = [this] {
        // Nothing shown; the teacher simply types the date again over this one.
        // A screen reader is told.
        dateEntry_->setFocus();
        dateEntry_->selectAll();
        announce(dateEntry_, kWrongDate);
    };
    if (!typed) {
        typeAgain(); // not a date: nothing to compare
        return;
    }
    if (!teacherSubject_ || teacherSubject_->date(KVM::KVP_FECHANAC).dayNumber() != typed->dayNumber()) {
        typeAgain();
        return;
    }
    const Record& subject = *teacherSubject_;
    if (app().procedures.trackingWindow) {
        app().procedures.trackingWindow(
            app(), Teacher {subject.integer(KVM::DNI_DOCENTE), subject.text(KVM::PROFESOR)});
    }
    accept();
}

void runMain(AppState& app, const LoginWindow::ChooseData& chooseData)
{
    LoginWindow window(app);
    window.offerChooseData(chooseData);
    window.run();
}

} // namespace kv
