#pragma once

// While the school server takes more than two seconds over a request, a
// small window says so and lets the teacher end KVAPP instead of looking at
// a frozen screen. What the server stored stays stored; what it had not
// committed it undoes when the connection drops.

#include "data/server/server_wait.h"
#include "shell/keyboard_return.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace kv {

class ServerWaitWindow final : public pg::WaitObserver {
public:
    static constexpr std::chrono::milliseconds kShowAfter {2000};

    // `endProgram` runs when the teacher gives up; it ends the process.
    explicit ServerWaitWindow(std::function<void()> endProgram = endNow);
    ~ServerWaitWindow() override;

    bool keepWaiting(std::chrono::milliseconds waited) override;
    void waitOver() override;

    // The window, once it was needed; for tests.
    QDialog* window() const { return dialog_.get(); }

    // Ends KVAPP at once with status 1: the program is inside a request that
    // will not come back, so nothing below it can be unwound.
    static void endNow();

private:
    void build();

    std::function<void()> endProgram_;
    std::unique_ptr<QDialog> dialog_;
    QLabel* waited_ = nullptr;
    bool gaveUp_ = false;
    // While the window is up: the keyboard, back to where it was when it goes.
    std::optional<KeyboardReturn> keyboardBack_;
};

} // namespace kv
