#pragma once

// Cargar_Contenido: the content update form. It adds a catalogue entry (a
// prioritised content with its learning) to a subject or changes an entry
// the list read; a delete request is carried out without any window (see
// content_delete.h). Each time the form opens it ties the entry to the
// subject (number, course, teacher, names) and gives a new entry the next
// order number. The form keeps its own working copy of the entry.

#include "shell/procedure_window.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {

class StorableTextEdit;

class ContentForm : public ProcedureWindow {
    Q_OBJECT
public:
    // `request` is Insert or Change; `entry` the KVAPRENDE record to change
    // (as the list read it) or to start from, `subject` its KVMATERIAS record.
    ContentForm(AppState& app, Request request, const Record& entry, const Record& subject,
        QWidget* parent = nullptr);

    // Controls by their use names, for tests.
    QLineEdit* contentEntry() const { return content_; }
    StorableTextEdit* learningText() const { return learning_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* contentPrompt() const { return contentPrompt_; }
    QLabel* learningPrompt() const { return learningPrompt_; }
    QFrame* line() const { return separator_; }

signals:
    // A field refused what was typed or pasted; `why` is shown to the user.
    void inputRefused(const QString& why);

protected:
    void prepare() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void setSubjectFields();
    void showRecord();
    void complete();
    bool acceptFields();
    bool insertEntry();
    // True when the form is to close (written, or given up); `response` is set.
    // `keepMarks`: the tracking rows of the old wording take the new one.
    bool changeEntry(bool keepMarks);
    // The content or the learning differs from the entry as read.
    bool rewordsTheEntry() const;
    // Writes the change; on failure `failure` names the file and says why.
    Status writeChange(bool keepMarks, MsgArgs& failure);
    void recall(QObject* field);
    void refused(QWidget* field, const QString& why);
    void backToContent();

    Request request_;
    Record given_; // the entry as the caller handed it
    Record entry_; // the entry as the form makes it
    Record subject_;
    Record snapshot_;

    QLabel* contentPrompt_;
    QLineEdit* content_;
    StorableTextEdit* learning_;
    QLabel* learningPrompt_;
    QFrame* separator_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Runs Cargar_Contenido on `request`: the form for Insert and Change, the
// deletion for Delete.
Response runContentForm(AppState& app, Request request, const Record& entry, const Record& subject);

} // namespace kv
