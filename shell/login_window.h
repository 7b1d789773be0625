#pragma once

// Main: the teacher's login. First the D.N.I., which must belong to the
// teacher of at least one subject; then the date of birth stored with that
// subject. A match opens the tracking window; when it closes, so does this
// window and with it the program.

#include "shell/announcement.h"
#include "shell/procedure_window.h"

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QFrame;

namespace kv {

class NumberEntry;
class DateEntry;

class LoginWindow : public ProcedureWindow {
    Q_OBJECT
public:
    explicit LoginWindow(AppState& app, QWidget* parent = nullptr);

    // Asks again where the school's data are; true when another place was
    // chosen, and the program starts again there.
    using ChooseData = std::function<bool()>;
    // Offers "Elegir datos" (only when KVAPP took the place from the
    // user's configuration): another place chosen ends this window.
    void offerChooseData(ChooseData choose);

    // Controls by their use names, for tests.
    NumberEntry* dniEntry() const { return dniEntry_; }
    DateEntry* dateEntry() const { return dateEntry_; }
    QLabel* teacherText() const { return teacherText_; }
    QPushButton* acceptDni() const { return acceptDniButton_; }
    QPushButton* acceptDate() const { return acceptDateButton_; }
    QPushButton* exitButton() const { return exitButton_; }
    QPushButton* chooseDataButton() const { return chooseDataButton_; } // null when not offered
    QLabel* dniLabel() const { return dniPrompt_; }
    QLabel* passwordLabel() const { return passwordPrompt_; }
    QLabel* birthLabel() const { return birthDateHint_; }

protected:
    void prepare() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void build();
    void lookUpTeacher();
    void checkDate();
    // The teacher's name, or that none was found, centred at `y` (dialog units).
    void showTeacherText(const QString& text, int y);

    std::int32_t typedDni_ = 0;
    // The first subject of the teacher found, whose date of birth is the password.
    std::optional<Record> teacherSubject_;

    QLabel* dniPrompt_;
    NumberEntry* dniEntry_;
    AlertLabel* teacherText_;
    QFrame* separator_;
    QPushButton* acceptDniButton_;
    QLabel* passwordPrompt_;
    DateEntry* dateEntry_;
    QLabel* birthDateHint_;
    QPushButton* acceptDateButton_;
    QPushButton* exitButton_;
    QPushButton* chooseDataButton_ = nullptr;
};

// Runs the login procedure, offering "Elegir datos" when `chooseData` is set.
void runMain(AppState& app, const LoginWindow::ChooseData& chooseData = {});

} // namespace kv
