/*
 * Runs the content form for Insert and Change, while Delete is passed on without a window. build
 * lays out the controls once. prepare resets the working entry from the caller's copy and ties it
 * to the subject each time the form opens. complete moves the typed text into the record, may ask
 * about marks, then writes. Three records share the work: given_ stays as handed in, entry_ is
 * edited, and snapshot_ holds the version last read, used to spot rewordings and unchanged
 * entries. When another station's change wins, the form reloads it and stays open; the user's
 * content stays recallable with Ctrl+H.
 */
#include "catalogue/content_form.h"

#include "catalogue/catalogue_layout.h"
#include "catalogue/content_delete.h"
#include "catalogue/content_history.h"
#include "catalogue/marks_question.h"
#include "data/access/entry_tracking.h"
#include "data/files/kvaprende.h"
#include "data/files/kvmaterias.h"
#include "shell/layout_helpers.h"
#include "shell/text_rules.h"
#include "shell/theme.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace kv {
namespace {

const QString kContentName = QStringLiteral("El contenido priorizado");
const QString kLearningName = QStringLiteral("El aprendizaje");

bool isRecallKey(const QKeyEvent* key)
{
    // Ctrl+H counts with or without the keypad flag; any further modifier such as Shift or Alt
    // makes it another key.
    return key->key() == Qt::Key_H && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

// Enter in the one-line content entry accepts the form.
bool isAcceptKey(const QKeyEvent* key)
{
    // Return and keypad Enter both count, only with no modifier besides the keypad flag.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

ContentForm::ContentForm(
    AppState& app, Request request, const Record& entry, const Record& subject, QWidget* parent)
    : ProcedureWindow(
        app, {kContentFormProcedure, {&app.dict.kvaprende, &app.dict.kvmaterias}, false}, parent)
    , request_(request)
    , given_(entry)
    , entry_(entry)
    , subject_(subject)
    , snapshot_(entry)
{
    build();
}

void ContentForm::build()
{
    // "P28$FORMWINDOW": dialog frame, system menu with close box, no maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf8(content_form_layout::kTitle));
    setAccessibleName(QStringLiteral("Contenido priorizado y su aprendizaje"));
    setBackground(this, theme::kWindowBackground);
    // Every later place() converts dialog units through du, measured on a 10-point fixed face.
    const DialogUnits du = layOut(kvFont(theme::fixedFace(), 10), content_form_layout::kWindow);

    // Both limits come from the file definition, so the edits refuse text that the record could
    // not hold.
    const int contentSize = kvaprendeFile().fields[KVAP::CONTENIDO_PRIORIZADO].size;
    const int learningSize = kvaprendeFile().memos[KVAP::APRENDIZAJE_TRABAJO].size;

    contentPrompt_ = transparentLabel(this, QStringLiteral("Contenido Priorizado:"), true);
    place(contentPrompt_, du, content_form_layout::kContentPrompt);

    content_ = new QLineEdit(this);
    content_->setAccessibleName(QStringLiteral("Contenido Priorizado"));
    contentPrompt_->setBuddy(content_);
    setEditColours(content_);
    content_->setValidator(new StorableTextValidator(
        contentSize, kContentName, [this](const QString& why) { refused(content_, why); }, content_));
    place(content_, du, content_form_layout::kContent);

    learning_ = new StorableTextEdit(learningSize, kLearningName, this);
    learning_->setAccessibleName(QStringLiteral("Aprendizaje"));
    setEditColours(learning_);
    learning_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves focus instead of typing a tab into the learning text.
    learning_->setTabChangesFocus(true);
    connect(
        learning_, &StorableTextEdit::refused, this, [this](const QString& why) { refused(learning_, why); });
    place(learning_, du, content_form_layout::kLearning);

    learningPrompt_ = transparentLabel(this, QStringLiteral("Aprendizaje:"), true);
    learningPrompt_->setBuddy(learning_);
    place(learningPrompt_, du, content_form_layout::kLearningPrompt);

    separator_ = new QFrame(this);
    separator_->setFrameShape(QFrame::HLine);
    separator_->setStyleSheet(QStringLiteral("color: black"));
    // A 1-pixel line from x 4 across 433 dialog units, at the separator's height.
    separator_->setGeometry(
        du.xToPixels(4), du.yToPixels(content_form_layout::kSeparatorY), du.xToPixels(433), 1);

    ok_ = flatButton(this, QStringLiteral("Aceptar"), QStringLiteral("OK01"));
    place(ok_, du, content_form_layout::kOkButton);

    cancel_ = flatButton(this, QStringLiteral("Cancelar"), QStringLiteral("NO01"));
    place(cancel_, du, content_form_layout::kCancelButton);

    setTabOrder(content_, learning_);
    setTabOrder(learning_, ok_);
    setTabOrder(ok_, cancel_);

    // Ctrl+H recalls from the history copy, Enter in the content accepts;
    // taken before the edits see them.
    content_->installEventFilter(this);
    learning_->installEventFilter(this);

    connect(ok_, &QPushButton::clicked, this, &ContentForm::complete);
    // Leaving never asks and never writes.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void ContentForm::prepare()
{
    // Centred on the screen, unless a saved placement says otherwise.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The entry as it came from the list, before the form ties it to the subject.
    entry_ = given_;
    snapshot_ = given_;
    setSubjectFields();
    showRecord();
    content_->setFocus();
}

void ContentForm::setSubjectFields()
{
    Record& e = entry_;
    const Record& m = subject_;
    e.setInteger(KVAP::COD_MATERIA, m.integer(KVM::NRO_REGISTRO));
    e.setInteger(KVAP::COD_CURSO, m.integer(KVM::COD_CURSO));
    e.setInteger(KVAP::COD_DOCENTE, m.integer(KVM::COD_PROFESOR));
    // Zero marks a new entry, which gets the record count plus one: 41 records give 42.
    if (e.integer(KVAP::NRO_ORDEN) == 0) {
        // Entries of all subjects count; kept as a 16-bit number.
        const auto next = app().dict.kvaprende.access.recordCount() + 1;
        e.setInteger(KVAP::NRO_ORDEN, static_cast<std::int16_t>(next));
    }
    e.setRawText(KVAP::MATERIAS, m.rawText(KVM::MATERIA));
    e.setRawText(KVAP::DOCENTE, m.rawText(KVM::PROFESOR));
}

void ContentForm::showRecord()
{
    const Record& e = entry_;
    content_->setText(e.text(KVAP::CONTENIDO_PRIORIZADO));
    // Puts the cursor at the start, so long content shows its beginning.
    content_->setCursorPosition(0);
    learning_->setStoredText(e.memo(KVAP::APRENDIZAJE_TRABAJO));
}

bool ContentForm::eventFilter(QObject* watched, QEvent* event)
{
    // ShortcutOverride is taken too, so no shortcut elsewhere claims Ctrl+H; only KeyPress
    // recalls, once per press.
    if ((watched == content_ || watched == learning_)
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && isRecallKey(static_cast<QKeyEvent*>(event))) {
        if (event->type() == QEvent::KeyPress) {
            recall(watched);
        }
        event->accept();
        return true;
    }
    // Only the content entry accepts on Enter; the learning text keeps the key.
    if (watched == content_ && event->type() == QEvent::KeyPress
        && isAcceptKey(static_cast<QKeyEvent*>(event))) {
        complete(); // as "Aceptar"
        return true;
    }
    return ProcedureWindow::eventFilter(watched, event);
}

void ContentForm::recall(QObject* field)
{
    // The history copy holds no memo: in the learning text the key does nothing.
    if (field == content_) {
        // Replaces the content with the last kept copy's content, empty when none was kept yet.
        content_->setText(contentInHistory(app()));
    }
}

void ContentForm::refused(QWidget* field, const QString& why)
{
    indicateRefusal(field, why);
    // Lets listeners such as tests see the refusal beside its mark on the field.
    emit inputRefused(why);
}

void ContentForm::backToContent()
{
    content_->setFocus();
}

bool ContentForm::acceptFields()
{
    Record& e = entry_;
    // The fields refuse what cannot be stored, so this holds; should it not,
    // nothing is stored cut.
    if (!e.setText(KVAP::CONTENIDO_PRIORIZADO, content_->text())) {
        refused(content_,
            *refusalFor(content_->text(), e.def().fields[KVAP::CONTENIDO_PRIORIZADO].size, kContentName));
        return false;
    }
    const QString learning = learning_->storableText();
    if (!e.setMemo(KVAP::APRENDIZAJE_TRABAJO, learning)) {
        refused(
            learning_, *refusalFor(learning, e.def().memos[KVAP::APRENDIZAJE_TRABAJO].size, kLearningName));
        return false;
    }
    return true;
}

void ContentForm::complete()
{
    // A refused field leaves everything unwritten and the form open.
    if (!acceptFields()) {
        return;
    }
    bool keepMarks = false;
    // Only a change can strand rows under the old wording; an insert has none yet.
    if (request_ == Request::Change && rewordsTheEntry()) {
        // The rows of the old wording would go with their marks: the teacher decides.
        if (const int students = studentsWithMarksFor(app().dict, snapshot_); students != 0) {
            const RewordingAnswer answer = askBeforeRewording(this, students);
            // Back returns to the content having written and kept nothing.
            if (answer == RewordingAnswer::Back) {
                backToContent();
                return;
            }
            keepMarks = answer == RewordingAnswer::KeepMarks;
        }
    }
    // Kept before writing, so after a failed or overtaken write Ctrl+H still brings the user's
    // content back.
    keepInContentHistory(app(), entry_);
    // When nothing was written the form stays open, with focus on the content.
    const bool done = request_ == Request::Change ? changeEntry(keepMarks) : insertEntry();
    if (done) {
        accept();
    } else {
        backToContent();
    }
}

bool ContentForm::rewordsTheEntry() const
{
    // Trailing spaces do not tie rows to an entry, nor untie them.
    const auto unpadded = [](QString text) {
        // "Suma  " and "Suma" compare equal here; leading spaces still count.
        while (text.endsWith(QLatin1Char(' '))) {
            text.chop(1);
        }
        return text;
    };
    const Record& e = entry_;
    return unpadded(e.text(KVAP::CONTENIDO_PRIORIZADO))
        != unpadded(snapshot_.text(KVAP::CONTENIDO_PRIORIZADO))
        || unpadded(e.memo(KVAP::APRENDIZAJE_TRABAJO)) != unpadded(snapshot_.memo(KVAP::APRENDIZAJE_TRABAJO));
}

Status ContentForm::writeChange(bool keepMarks, MsgArgs& failure)
{
    FileManager& aprende = app().dict.kvaprende.access;
    // Without keepMarks only the entry is updated. With it, rewordEntryWithItsRows also rewrites
    // the tracking rows in KVSEGUIR and names whichever file failed.
    if (!keepMarks) {
        const Status s = aprende.tryUpdate(entry_);
        // `failure` is filled even on success; callers read it only when the status is not Ok.
        failure = {aprende.name(), {}, aprende.lastErrorText()};
        return s;
    }
    const RewordResult r = rewordEntryWithItsRows(aprende, app().dict.kvseguir.access, entry_, snapshot_);
    failure = {r.file, {}, r.errorText};
    return r.status;
}

bool ContentForm::insertEntry()
{
    if (app().dict.kvaprende.access.insert(entry_) != Status::Ok) {
        return false; // reported; the user may correct or cancel
    }
    setResponse(Response::Completed);
    return true;
}

bool ContentForm::changeEntry(bool keepMarks)
{
    FileManager& aprende = app().dict.kvaprende.access;
    Record& e = entry_;
    // Unchanged against the version read: nothing is written and the form completes.
    if (e == snapshot_) {
        setResponse(Response::Completed);
        return true;
    }
    // The loop repeats only when the user answers Yes to retrying.
    for (;;) {
        MsgArgs args;
        const Status s = writeChange(keepMarks, args);
        if (s == Status::Ok) {
            setResponse(Response::Completed);
            return true;
        }
        if (s == Status::Changed) {
            // Rereads the record at the current position into the working entry.
            if (aprende.reget(aprende.position(), e) != Status::Ok) {
                // Deleted meanwhile: there is nothing left to change.
                app().errors.showMessage(Msg::RecordChangedOrDeleted, args);
                setResponse(Response::Cancelled);
                return true;
            }
            // The other station's record is shown; the user's content can be
            // recalled with Ctrl+H.
            app().errors.showMessage(Msg::ChangedByOtherStation, args);
            // The other station's version becomes the base, so the next accept compares against
            // it.
            snapshot_ = e;
            showRecord();
            // Keeps the form open, showing the other station's version.
            return false;
        }
        // A negative key number gives a message without a key name.
        if (s == Status::Duplicate && aprende.duplicateKey() >= 0) {
            const std::string_view label = e.def().keys[aprende.duplicateKey()].label;
            args.key = QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size()));
        }
        app().errors.showMessage(s == Status::Duplicate ? Msg::DuplicateKey : Msg::UpdateFailed, args);
        switch (app().errors.showMessage(Msg::UpdateRetry)) {
        case Answer::Yes:
            continue;
        case Answer::No:
            setResponse(Response::Cancelled);
            return true;
        // Any other answer keeps the form open and returns to the content.
        default:
            return false;
        }
    }
}

Response runContentForm(AppState& app, Request request, const Record& entry, const Record& subject)
{
    // Delete never builds the form.
    if (request == Request::Delete) {
        return runContentDelete(app, entry); // the entry the list read last
    }
    ContentForm form(app, request, entry, subject);
    return form.run();
}

} // namespace kv
