#include "tests/journeys/x_server.h"

#include <QDeadlineTimer>
#include <csignal>
#include <sys/prctl.h>

namespace kv::journey {
namespace {

constexpr int kStartTimeoutMs = 15000;

} // namespace

void endWithThisProcess(QProcess& process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

bool XServer::start(QString* error)
{
    // -displayfd: the server picks a free display and writes its number to
    // our pipe once it is ready, so parallel journeys never collide.
    process_.setProgram(QStringLiteral("Xvfb"));
    process_.setArguments(
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    endWithThisProcess(process_);
    process_.start();
    if (!process_.waitForStarted(kStartTimeoutMs)) {
        *error = QStringLiteral("Xvfb did not start: %1").arg(process_.errorString());
        return false;
    }
    QByteArray out;
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!out.contains('\n')) {
        if (deadline.hasExpired() || process_.state() != QProcess::Running) {
            *error = QStringLiteral("Xvfb gave no display number: %1")
                         .arg(QString::fromLocal8Bit(process_.readAllStandardError()).trimmed());
            return false;
        }
        process_.waitForReadyRead(100);
        out += process_.readAllStandardOutput();
    }
    display_ = QLatin1Char(':') + QString::fromLatin1(out.trimmed());
    return true;
}

XServer::~XServer()
{
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

} // namespace kv::journey
