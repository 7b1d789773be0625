#include "tests/journeys/x_server.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStringList>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace kv::journey {
namespace {

constexpr int kStartTimeoutMs = 15000;

// The letters of Spanish text that a plain keyboard map lacks. xdotool
// types a letter the map lacks by binding it to a spare key for a moment;
// on a loaded machine the program may read that key after the binding is
// gone and lose the letter. Bound for good, they are typed as any other.
constexpr const char* kSpanishLetters[] = {"aacute Aacute", "eacute Eacute", "iacute Iacute", "oacute Oacute",
    "uacute Uacute", "ntilde Ntilde", "udiaeresis Udiaeresis"};

bool runXmodmap(const QString& display, const QStringList& args, QString* output, QString* error)
{
    QProcess xmodmap;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    xmodmap.setProcessEnvironment(env);
    xmodmap.start(QStringLiteral("xmodmap"), args);
    if (!xmodmap.waitForFinished(kStartTimeoutMs) || xmodmap.exitCode() != 0) {
        *error = QStringLiteral("xmodmap failed: %1 %2")
                     .arg(xmodmap.errorString(), QString::fromLocal8Bit(xmodmap.readAllStandardError()));
        return false;
    }
    *output = QString::fromLocal8Bit(xmodmap.readAllStandardOutput());
    return true;
}

// Binds the Spanish letters to keys that have nothing bound, leaving the
// rest spare for xdotool.
bool bindSpanishLetters(const QString& display, QString* error)
{
    QString map;
    if (!runXmodmap(display, {QStringLiteral("-pke")}, &map, error)) {
        return false;
    }
    QStringList args;
    const auto letters = std::size(kSpanishLetters);
    for (const QString& line : map.split(QLatin1Char('\n'))) {
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        // "keycode N =" with nothing after it; keycode 8 is left alone.
        if (parts.size() == 3 && parts[0] == QLatin1String("keycode") && parts[1] != QLatin1String("8")
            && static_cast<std::size_t>(args.size() / 2) < letters) {
            args << QStringLiteral("-e")
                 << QStringLiteral("keycode %1 = %2")
                        .arg(parts[1], QLatin1String(kSpanishLetters[args.size() / 2]));
        }
    }
    if (static_cast<std::size_t>(args.size() / 2) < letters) {
        *error = QStringLiteral("no spare keys for the Spanish letters");
        return false;
    }
    QString ignored;
    return runXmodmap(display, args, &ignored, error);
}

} // namespace

void endWithThisProcess(QProcess& process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

bool XServer::start(QSize screen, QString* error)
{
    // -displayfd: the server picks a free display and writes its number to
    // our pipe once it is ready, so parallel journeys never collide.
    // -noreset: otherwise the server starts afresh whenever its last client
    // leaves (xmodmap, before the program is there), dropping the keys bound
    // and refusing the program if it comes at that moment.
    process_.setProgram(QStringLiteral("Xvfb"));
    process_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
        QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
        QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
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
    return bindSpanishLetters(display_, error);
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
