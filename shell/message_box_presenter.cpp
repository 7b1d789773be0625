/*
 * Shows a Message in a modal QMessageBox parented to the active window. It maps the message's
 * kind, buttons and default answer onto the box, and maps the button pressed back to an Answer.
 */
#include "shell/message_box_presenter.h"

#include "shell/keyboard_return.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace kv {

Answer MessageBoxPresenter::present(const Message& message)
{
    // Made before the box, so it records the window active now. Its destructor runs after exec
    // returns and gives that window the keyboard back.
    const KeyboardReturn keyboardBack;
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(message.title);
    box.setText(message.text);
    switch (message.kind) {
    case MsgKind::Notice:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgKind::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgKind::Fatal:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    switch (message.buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // The messages are in English, and so are their answers, whatever
    // language the toolkit's own texts are in.
    const std::pair<QMessageBox::StandardButton, const char*> answers[] = {{QMessageBox::Ok, "&OK"},
        {QMessageBox::Yes, "&Yes"}, {QMessageBox::No, "&No"}, {QMessageBox::Cancel, "&Cancel"}};
    for (const auto& [button, text] : answers) {
        // button() yields null for buttons not in the chosen set, so only shown buttons are
        // relabelled.
        if (QAbstractButton* b = box.button(button)) {
            b->setText(QString::fromLatin1(text));
        }
    }
    switch (message.defaultAnswer) {
    case Answer::Ok:
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case Answer::Yes:
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case Answer::No:
        box.setDefaultButton(QMessageBox::No);
        break;
    case Answer::Cancel:
        box.setDefaultButton(QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    // Any other result, such as Ok, falls here. It reads as Ok for an Ok-only box, and Cancel
    // otherwise.
    default:
        return message.buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
    }
}

} // namespace kv
