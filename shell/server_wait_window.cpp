/*
 * Shows a modal wait window once a server request has run past kShowAfter, and ends the program
 * when its one button is pressed. keepWaiting is called again and again while a request is
 * outstanding. It returns true at once below the threshold or with no Qt application. Past it, the
 * first call builds the dialog, every call refreshes the elapsed seconds, and the first call of
 * each wait shows the window. It then runs a short event pass without timers and reports whether
 * to go on. waitOver hides the window and releases keyboardBack_.
 */
#include "shell/server_wait_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

namespace kv {

namespace {

// Closing the window or Esc do not give up: only the button does.
class WaitDialog final : public QDialog {
public:
    using QDialog::QDialog;

protected:
    // Ignoring close events and doing nothing on reject keeps the window up against the title
    // bar's close button and Esc, while hide() from waitOver still takes it down.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
    void reject() override { }
};

} // namespace

ServerWaitWindow::ServerWaitWindow(std::function<void()> endProgram)
    : endProgram_(std::move(endProgram))
{
}

ServerWaitWindow::~ServerWaitWindow() = default;

void ServerWaitWindow::endNow()
{
    // _Exit skips atexit handlers and static destructors, so nothing is unwound.
    std::_Exit(1);
}

void ServerWaitWindow::build()
{
    dialog_ = std::make_unique<WaitDialog>();
    dialog_->setWindowTitle(QStringLiteral("Esperando al servidor"));
    dialog_->setAccessibleName(QStringLiteral("Esperando al servidor"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(dialog_.get());
    auto* text = new QLabel(QStringLiteral("El servidor de la escuela todavía no responde; KVAPP sigue "
                                           "esperando.\n\nSi cierra KVAPP, lo que ya estaba guardado queda "
                                           "guardado; lo que se estaba guardando en este momento, no."),
        dialog_.get());
    text->setWordWrap(true);
    layout->addWidget(text);
    waited_ = new QLabel(dialog_.get());
    waited_->setAccessibleName(QStringLiteral("Tiempo de espera"));
    layout->addWidget(waited_);
    auto* buttons = new QDialogButtonBox(dialog_.get());
    QPushButton* end = buttons->addButton(QStringLiteral("&Cerrar KVAPP"), QDialogButtonBox::DestructiveRole);
    end->setAccessibleName(QStringLiteral("Cerrar KVAPP"));
    // The click only sets a flag; keepWaiting reads it after its event pass, so endProgram_ runs
    // from keepWaiting, not from inside the click.
    QObject::connect(end, &QPushButton::clicked, dialog_.get(), [this] { gaveUp_ = true; });
    layout->addWidget(buttons);
    dialog_->setMinimumWidth(420);
}

bool ServerWaitWindow::keepWaiting(std::chrono::milliseconds waited)
{
    // Below kShowAfter, as at 1500 ms, nothing is shown; without an application object there is no
    // window to show, so waiting goes on.
    if (waited < kShowAfter || !QApplication::instance()) {
        return true;
    }
    if (!dialog_) {
        build();
    }
    // Whole seconds, truncated: 2999 ms reads as 2 s.
    waited_->setText(QStringLiteral("Esperando desde hace %1 s").arg(waited.count() / 1000));
    // Only the first call of a wait resets gaveUp_ and takes keyboardBack_, before the window
    // takes the focus; later calls only refresh the text.
    if (!dialog_->isVisible()) {
        gaveUp_ = false;
        keyboardBack_.emplace();
        dialog_->show();
        dialog_->raise();
        dialog_->activateWindow();
    }
    // Timers stay for later: what they would start could need the server
    // this request is still waiting for.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::X11ExcludeTimers, 50);
    if (!gaveUp_) {
        return true;
    }
    endProgram_();
    return false;
}

void ServerWaitWindow::waitOver()
{
    if (dialog_ && dialog_->isVisible()) {
        dialog_->hide();
    }
    // Reset even when no window was shown; a held KeyboardReturn is destroyed here.
    keyboardBack_.reset();
}

} // namespace kv
