#pragma once

// Waiting for the school server. Every request to the server waits on its
// socket in short slices; between slices the program's observer, when one is
// installed, hears how long the request has waited and may give up. A window
// that must stay alive while the server is slow installs one; a command line
// tool installs none and waits as long as the connection lives.

#include <chrono>

namespace kv::pg {

class WaitObserver {
public:
    virtual ~WaitObserver() = default;
    // Called about ten times a second while a request is unanswered; false
    // gives up on it (the connection is dropped, the server undoes what it had
    // not committed).
    virtual bool keepWaiting(std::chrono::milliseconds waited) = 0;
    // The request that keepWaiting was told about is over, answered or not.
    virtual void waitOver() = 0;
};

// Installs an observer for as long as it lives, restoring the one before.
class WaitObserverInstalled {
public:
    explicit WaitObserverInstalled(WaitObserver& observer);
    ~WaitObserverInstalled();
    WaitObserverInstalled(const WaitObserverInstalled&) = delete;
    WaitObserverInstalled& operator=(const WaitObserverInstalled&) = delete;

private:
    WaitObserver* previous_;
};

// The observer of this process, or null.
WaitObserver* waitObserver();

// How a wait on the server's socket ended.
enum class WaitEnd {
    Ready, // the socket can be read or written
    TimedOut, // the deadline passed
    GaveUp, // the observer gave up
};

// One wait for a socket, in slices, telling the observer. `events` as for
// poll(2); a deadline of time_point::max() waits without end.
class SocketWait {
public:
    using Clock = std::chrono::steady_clock;
    explicit SocketWait(Clock::time_point deadline = Clock::time_point::max());
    ~SocketWait(); // tells the observer the wait is over, if it was told of it
    SocketWait(const SocketWait&) = delete;
    SocketWait& operator=(const SocketWait&) = delete;

    WaitEnd until(int socket, short events);

private:
    Clock::time_point started_;
    Clock::time_point deadline_;
    WaitObserver* told_ = nullptr;
};

} // namespace kv::pg
