/*
 * Keeps the process's single wait observer in a global that WaitObserverInstalled swaps in and
 * later restores, so installs nest. SocketWait polls one socket in slices of at most 100 ms and,
 * between slices, asks the current observer whether to go on. It remembers the observer it told,
 * so that its destructor can report the wait as over.
 */
#include "data/server/server_wait.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace kv::pg {

namespace {

WaitObserver* installed = nullptr;

constexpr std::chrono::milliseconds kSlice {100};

} // namespace

WaitObserverInstalled::WaitObserverInstalled(WaitObserver& observer)
    : previous_(installed)
{
    installed = &observer;
}

WaitObserverInstalled::~WaitObserverInstalled()
{
    installed = previous_;
}

WaitObserver* waitObserver()
{
    return installed;
}

SocketWait::SocketWait(Clock::time_point deadline)
    : started_(Clock::now())
    , deadline_(deadline)
{
}

SocketWait::~SocketWait()
{
    if (told_) {
        told_->waitOver();
    }
}

WaitEnd SocketWait::until(int socket, short events)
{
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline_) {
            return WaitEnd::TimedOut;
        }
        // The last slice is cut to what is left before the deadline and rounded up to whole
        // milliseconds, so 0.4 ms left polls for 1 ms, not 0.
        const auto slice = std::min<Clock::duration>(kSlice, deadline_ - now);
        pollfd p {socket, events, 0};
        const int n
            = poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
        // An interrupted poll counts as an empty slice, and the loop goes on.
        if (n > 0 || (n < 0 && errno != EINTR)) {
            return WaitEnd::Ready; // an error on the socket is the library's to tell
        }
        if (WaitObserver* observer = installed) {
            told_ = observer;
            const auto waited
                = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
            if (!observer->keepWaiting(waited)) {
                return WaitEnd::GaveUp;
            }
        }
    }
}

} // namespace kv::pg
