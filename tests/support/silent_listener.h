#pragma once

// A host that takes a connection and never says a word: a TCP socket on
// 127.0.0.1 that listens and is never read. The kernel completes the
// handshake, so a client waits for an answer that never comes.

#include <QString>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kv::test {

class SilentListener {
public:
    SilentListener()
        : fd_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(fd_, 16) == 0
            && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~SilentListener()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    bool listening() const { return port_ != 0; }
    // A connection string to it; `more` is added as it is ("connect_timeout=1").
    QString conninfo(const QString& more = {}) const
    {
        QString text = QStringLiteral("host=127.0.0.1 port=%1 dbname=kvapp user=docente").arg(port_);
        return more.isEmpty() ? text : text + QLatin1Char(' ') + more;
    }

private:
    int fd_;
    int port_ = 0;
};

} // namespace kv::test
