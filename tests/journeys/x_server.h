#pragma once

// An X server of its own for one journey: Xvfb on a free display number,
// ended by its process id when the object goes.

#include <QProcess>
#include <QSize>
#include <QString>

namespace kv::journey {

// The child started by `process` is ended when the test process dies,
// even when it is killed (a timeout), so no server or program outlives it.
void endWithThisProcess(QProcess& process);

class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts the server with one screen of that size and waits until it
    // accepts clients; on failure the reason is in `error`.
    bool start(QSize screen, QString* error);
    // ":N", once started.
    const QString& display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

} // namespace kv::journey
