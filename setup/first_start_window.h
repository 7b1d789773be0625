#pragma once

// The question KVAPP asks the first time it starts from the desktop menu
// (and again from the login's "Elegir datos" or `kvapp --elegir-datos`):
// where the school's data are. A folder, the school server (its connection
// string tested before it is taken) or the demo school, made in a folder
// of the user's own.

#include "setup/data_place.h"

#include <QDialog>
#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv::setup {

// Makes the demo school in `folder` (made when missing); false with the
// reason in *error.
using MakeDemo = std::function<bool(const QString& folder, QString* error)>;
// Connects once to a server: empty when it answered, else why not.
using TestServer = std::function<QString(const QString& conninfo)>;

class FirstStartWindow : public QDialog {
    Q_OBJECT
public:
    FirstStartWindow(MakeDemo makeDemo, TestServer testServer, QWidget* parent = nullptr);

    // Offers a kept answer again, with a note above the question.
    void offer(const std::optional<ChosenPlace>& place, const QString& note);
    // The answer, once accepted.
    const std::optional<ChosenPlace>& chosen() const { return chosen_; }

    // For tests.
    QRadioButton* folderChoice() const { return folderChoice_; }
    QRadioButton* serverChoice() const { return serverChoice_; }
    QRadioButton* demoChoice() const { return demoChoice_; }
    QLineEdit* folderEntry() const { return folderEntry_; }
    QLineEdit* serverEntry() const { return serverEntry_; }
    QLabel* problem() const { return problem_; }

    void accept() override;

private:
    std::optional<ChosenPlace> folderAnswer();
    std::optional<ChosenPlace> serverAnswer();
    std::optional<ChosenPlace> demoAnswer();
    void showProblem(const QString& text);
    void browse();

    MakeDemo makeDemo_;
    TestServer testServer_;
    std::optional<ChosenPlace> chosen_;

    QLabel* note_;
    QRadioButton* folderChoice_;
    QLineEdit* folderEntry_;
    QPushButton* browseButton_;
    QRadioButton* serverChoice_;
    QLineEdit* serverEntry_;
    QRadioButton* demoChoice_;
    QLabel* problem_;
};

// Asks where the data are and keeps the answer in `configPath`. Nothing
// when the question is cancelled. When the answer cannot be kept, says so;
// it is used for this run all the same.
std::optional<StorageChoice> askForPlace(const StartDecision& decision, const QString& configPath,
    const MakeDemo& makeDemo, QWidget* parent = nullptr);

} // namespace kv::setup
