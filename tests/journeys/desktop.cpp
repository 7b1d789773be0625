/*
 * Runs the program under test on an X server of its own and drives it from outside through helper
 * tools. start makes the temporary folder's data and runtime subfolders, picks either that data
 * folder or a fresh schema on the test cluster, writes KVAPP.INI, fills the demo school with
 * kvadmin unless this is a first start, starts the X server, and only then has launch run the
 * program on that display. Every window lookup goes through find: it asks xdotool for the
 * program's visible windows, reads each one's geometry and derives the pixel size of a dialog
 * unit, which clicks then use. Each input action sleeps afterwards so the program can react.
 * Results come back through kvadmin exports of the same place that placeArgs names and through
 * screenshots taken with import.
 */
#include "tests/journeys/desktop.h"

#include "data/csv/csv.h"
#include "data/server/pg_connection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace kv::journey {
namespace {

// Time the program gets to act on keys and clicks before the next step.
constexpr int kSettleMs = 300;
// Pause between window searches in waitFor and waitGone.
constexpr int kPollMs = 100;
// Bounds the wait for each helper process (xdotool, import, kvadmin) and for the program to start.
constexpr int kToolTimeoutMs = 10000;

void settle()
{
    QThread::msleep(kSettleMs);
}

// A window title as an extended regular expression matching it whole.
QString exactTitle(const QString& title)
{
    // Anchored at both ends and with every metacharacter escaped, so "Datos (1)" becomes "^Datos
    // \(1\)$" and a longer title that merely contains this one does not match.
    QString pattern = QStringLiteral("^");
    for (const QChar c : title) {
        if (QStringLiteral(".[]{}()\\*+?^$|").contains(c)) {
            pattern += QLatin1Char('\\');
        }
        pattern += c;
    }
    return pattern + QLatin1Char('$');
}

// Two shapes agree when their proportions differ by less than 10 % (the
// two dialog units come from different font measures).
bool sameProportions(const QRect& rect, const WindowShape& shape)
{
    // A zero height would divide by zero below, so such a window never matches.
    if (rect.height() <= 0) {
        return false;
    }
    const double seen = double(rect.width()) / rect.height();
    const double designed = double(shape.widthDu) / shape.heightDu;
    // Example: a 200x100 du layout gives 2.0; a window of 420x200 px gives 2.1; |2.1-2.0|/2.0 =
    // 0.05 < 0.1, so they agree.
    return std::abs(seen - designed) / designed < 0.1;
}

// What a window without caption is called on X: nothing, or the program's
// name where the toolkit fills one in.
bool uncaptioned(const QString& name)
{
    return name.isEmpty() || name == QLatin1String("kvapp");
}

} // namespace

QPoint ShownWindow::at(int xDu, int yDu) const
{
    // Scales each axis by the unit sizes that geometry derived and rounds to the nearest pixel: a
    // window at (100,50) with xUnit 1.5 and yUnit 2 puts (10,7) du at (115,64).
    return rect.topLeft() + QPoint(int(std::lround(xDu * xUnit)), int(std::lround(yDu * yUnit)));
}

QString shotPath(const QString& journey)
{
    return QStringLiteral(KV_JOURNEY_SHOTS "/%1.png").arg(journey);
}

Desktop::Desktop(QString name, DesktopOptions options)
    : name_(std::move(name))
    , options_(std::move(options))
{
}

Desktop::~Desktop()
{
    // Ends the program gently first; if it is still running after 3 s it is killed, so it never
    // outlives the desktop.
    if (program_.state() != QProcess::NotRunning) {
        program_.terminate();
        if (!program_.waitForFinished(3000)) {
            program_.kill();
            program_.waitForFinished(3000);
        }
    }
}

// The server variant of the journeys: KV_JOURNEY_CLUSTER names the file
// with the test cluster's connection string. Each desktop gets a schema of
// its own there; empty when the journeys run on a folder.
QString journeyServer(QString* error)
{
    // Unset means the folder variant, which is signalled by an empty result with `error` left
    // untouched.
    const QString cluster = qEnvironmentVariable("KV_JOURNEY_CLUSTER");
    if (cluster.isEmpty()) {
        return {};
    }
    QFile file(cluster);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no test cluster: %1").arg(cluster);
        return {};
    }
    // The file holds only the base connection string; trimming drops its trailing newline.
    const QString base = QString::fromUtf8(file.readAll()).trimmed();
    static int made = 0;
    // The process id keeps concurrent test processes apart and the static counter keeps the
    // desktops of one process apart: the third desktop of pid 4321 gets "j4321_3".
    const QString schema = QStringLiteral("j%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    pg::Connection admin(base);
    if (!admin.exec("CREATE SCHEMA " + schema.toStdString()).ok()) {
        *error = QStringLiteral("cannot make the schema %1: %2").arg(schema, admin.errorText());
        return {};
    }
    // The libpq options parameter sets search_path on every connection made with this string, so
    // the program and kvadmin both work inside the new schema.
    return base + QStringLiteral(" options='-c search_path=%1'").arg(schema);
}

QStringList Desktop::placeArgs() const
{
    // The server variant wins: once journeyServer has given a connection string, the data folder
    // is not used by kvadmin.
    if (!schoolServer_.isEmpty()) {
        return {QStringLiteral("--server"), schoolServer_};
    }
    return {QStringLiteral("--dir"), folder_.filePath(QStringLiteral("data"))};
}

QString Desktop::dataPath(const QString& file) const
{
    return QDir(folder_.filePath(QStringLiteral("data"))).filePath(file);
}

QString Desktop::homePath(const QString& file) const
{
    return QDir(folder_.filePath(QStringLiteral("home"))).filePath(file);
}

bool Desktop::start(QString* error)
{
    // The temporary folder may have failed to be created, and every path below lives in it.
    if (!folder_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString data = folder_.filePath(QStringLiteral("data"));
    const QString runtime = folder_.filePath(QStringLiteral("runtime"));
    QDir().mkpath(data);
    QDir().mkpath(runtime);
    // Owner-only access, as the XDG base directory rules require of XDG_RUNTIME_DIR, which launch
    // points at this folder.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    schoolServer_ = journeyServer(error);
    // Failure is told from the folder variant only by a non-empty error, so the string passed in
    // must start empty.
    if (!error->isEmpty()) {
        return false;
    }
    QByteArray ini = options_.ini;
    if (!schoolServer_.isEmpty()) {
        // The connection string is added as a [Datos] section after the options' own lines, with
        // CR LF line ends.
        ini += "[Datos]\r\nServidor=" + schoolServer_.toUtf8() + "\r\n";
    }
    // With neither options nor a server there is no KVAPP.INI at all.
    if (!ini.isEmpty()) {
        QFile file(QDir(data).filePath(QStringLiteral("KVAPP.INI")));
        if (!file.open(QIODevice::WriteOnly) || file.write(ini) != ini.size()) {
            *error = QStringLiteral("cannot write KVAPP.INI");
            return false;
        }
    }
    // A first start must find no school, so the demo is only made otherwise, and before the
    // program can see the data.
    if (!options_.firstStart) {
        QProcess admin;
        admin.start(QStringLiteral(KV_KVADMIN), placeArgs() << QStringLiteral("demo"));
        if (!admin.waitForFinished(kToolTimeoutMs) || admin.exitCode() != 0) {
            *error = QStringLiteral("kvadmin demo failed: %1")
                         .arg(QString::fromUtf8(admin.readAllStandardError()));
            return false;
        }
    }
    // The X server comes after the data so that a failed preparation never starts it; launch needs
    // its display.
    if (!server_.start(options_.screen, error)) {
        return false;
    }
    return launch(error);
}

bool Desktop::startAgain(QString* error)
{
    // program_ is reused, so it must have ended before it can start again.
    if (programRunning()) {
        *error = QStringLiteral("the program is still running");
        return false;
    }
    return launch(error);
}

bool Desktop::launch(QString* error)
{
    const QString data = folder_.filePath(QStringLiteral("data"));
    const QString runtime = folder_.filePath(QStringLiteral("runtime"));
    // The program runs on the real X server, whatever platform the test
    // process itself was given.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), server_.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Scale settings inherited from the test's environment are dropped so that only
    // options_.scaleFactor takes effect.
    env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    env.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
    if (!options_.scaleFactor.isEmpty()) {
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), options_.scaleFactor);
    }
    QString workingFolder = data;
    if (options_.firstStart) {
        // A menu starts the program in the home folder.
        workingFolder = homePath(QString());
        QDir().mkpath(workingFolder);
        // HOME and the configuration folder point into the empty home subfolder, and XDG_DATA_HOME
        // is removed, so nothing of the test machine's user settings reaches the program.
        env.insert(QStringLiteral("HOME"), workingFolder);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), homePath(QStringLiteral(".config")));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
    }
    program_.setProcessEnvironment(env);
    program_.setWorkingDirectory(workingFolder);
    // Both streams append to one log, so a run from startAgain keeps the earlier run's output for
    // programOutput.
    program_.setStandardOutputFile(folder_.filePath(QStringLiteral("kvapp.log")), QIODevice::Append);
    program_.setStandardErrorFile(folder_.filePath(QStringLiteral("kvapp.log")), QIODevice::Append);
    // KV_JOURNEY_KVAPP runs the journeys against another build of the
    // program, e.g. an older one to see which journeys a change fixed.
    const QString kvapp = qEnvironmentVariable("KV_JOURNEY_KVAPP", QStringLiteral(KV_KVAPP));
    endWithThisProcess(program_);
    program_.start(kvapp, {});
    // Only the start is waited for; windows are waited for separately with waitFor.
    if (!program_.waitForStarted(kToolTimeoutMs)) {
        *error = QStringLiteral("kvapp did not start: %1").arg(program_.errorString());
        return false;
    }
    return true;
}

QString Desktop::programOutput() const
{
    QFile log(folder_.filePath(QStringLiteral("kvapp.log")));
    // Empty when the program has not written a log yet.
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

QString Desktop::xdotool(const QStringList& args, int* exitCode)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), server_.display());
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), args);
    tool.waitForFinished(kToolTimeoutMs);
    if (exitCode) {
        *exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}

std::optional<ShownWindow> Desktop::geometry(const QString& id, const WindowShape& shape)
{
    const QString shell = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
    std::map<QString, int> values;
    // The --shell output is lines of KEY=value; lines without '=', or starting with it, are
    // skipped.
    for (const QString& line : shell.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto eq = line.indexOf(QLatin1Char('='));
        if (eq > 0) {
            values[line.left(eq)] = line.mid(eq + 1).toInt();
        }
    }
    // No WIDTH means the window went away or the tool failed.
    if (!values.count(QStringLiteral("WIDTH"))) {
        return std::nullopt;
    }
    ShownWindow w;
    w.id = id;
    w.rect = QRect(values[QStringLiteral("X")], values[QStringLiteral("Y")], values[QStringLiteral("WIDTH")],
        values[QStringLiteral("HEIGHT")]);
    // Pixels per dialog unit: 600 px over a 300 du layout gives 2.0. For the 1x1 shapes found by
    // title, one unit is the whole window.
    w.xUnit = double(w.rect.width()) / shape.widthDu;
    w.yUnit = double(w.rect.height()) / shape.heightDu;
    return w;
}

std::optional<ShownWindow> Desktop::find(const WindowShape& shape)
{
    // Only windows of this program's process are searched, and only visible ones.
    const QString pid = QString::number(program_.processId());
    QStringList args {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
        QStringLiteral("--pid"), pid};
    if (!shape.title.isEmpty()) {
        args << QStringLiteral("--name") << exactTitle(shape.title);
    }
    // With a title the first window whose geometry can be read is taken; without one, the name is
    // only asked for after the proportions match, which saves a tool run per window.
    for (const QString& id : xdotool(args).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto shown = geometry(id, shape);
        if (!shown) {
            continue;
        }
        // A window without caption is told from the others by its shape.
        if (!shape.title.isEmpty()
            || (sameProportions(shown->rect, shape)
                && uncaptioned(xdotool({QStringLiteral("getwindowname"), id}).trimmed()))) {
            return shown;
        }
    }
    return std::nullopt;
}

std::optional<ShownWindow> Desktop::waitFor(const WindowShape& shape, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The search runs before the deadline check, so even a zero timeout gets one look.
        if (auto shown = find(shape)) {
            settle(); // let it finish painting and take the focus
            return shown;
        }
        // An ended program stops the wait at once instead of after the whole timeout.
        if (deadline.hasExpired() || !programRunning()) {
            return std::nullopt;
        }
        QThread::msleep(kPollMs);
    }
}

bool Desktop::isShown(const WindowShape& shape)
{
    return find(shape).has_value();
}

std::optional<QString> Desktop::caption(const WindowShape& shape)
{
    const auto shown = find(shape);
    if (!shown) {
        return std::nullopt;
    }
    QString name = xdotool({QStringLiteral("getwindowname"), shown->id});
    // Only the newline xdotool ends its output with is removed; any other whitespace of the
    // caption is kept.
    if (name.endsWith(QLatin1Char('\n'))) {
        name.chop(1);
    }
    return name;
}

bool Desktop::waitGone(const WindowShape& shape, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Returns true at once when no such window is shown.
    while (find(shape)) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(kPollMs);
    }
    return true;
}

void Desktop::type(const QString& text)
{
    // "--" keeps text that starts with '-' from being read as an option; 60 ms between characters.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("--"),
        text});
    settle();
}

void Desktop::keys(const QString& keyNames)
{
    QStringList args {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")};
    // "ctrl+s Return" becomes two key arguments, pressed 80 ms apart.
    args += keyNames.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    xdotool(args);
    settle();
}

void Desktop::clickPixel(QPoint screen)
{
    xdotool({QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y()),
        QStringLiteral("click"), QStringLiteral("1")});
    settle();
}

void Desktop::movePointer(QPoint screen)
{
    xdotool({QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y())});
    settle();
}

bool Desktop::click(const Place& place)
{
    const auto shown = find(*place.window);
    if (!shown) {
        return false;
    }
    clickPixel(shown->at(place.xDu, place.yDu));
    return true;
}

bool Desktop::doubleClick(const Place& place)
{
    const auto shown = find(*place.window);
    if (!shown) {
        return false;
    }
    const QPoint p = shown->at(place.xDu, place.yDu);
    xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
        QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
        QStringLiteral("80"), QStringLiteral("1")});
    settle();
    return true;
}

bool Desktop::clickLastToolButton(const WindowShape& shape)
{
    const auto shown = find(shape);
    // The screen is captured even when the window was not found; both are checked together below.
    const QImage screen = screenshot();
    if (!shown || screen.isNull()) {
        return false;
    }
    // Along the toolbar strip, the rightmost pixels that stand out from the
    // strip's own colour at its right end belong to the last button.
    constexpr int kStripTop = 4;
    // The strip is rows 4 to 36 below the window's top, and a pixel stands out when any colour
    // channel differs by more than 48.
    constexpr int kStripBottom = 36;
    constexpr int kContrast = 48;
    const QRect& r = shown->rect;
    const auto standsOut = [&](int x, int y) {
        // The reference is the pixel 2 px left of the window's right edge on the same row, taken
        // as the strip's background.
        const QColor strip = screen.pixelColor(r.right() - 2, y);
        const QColor c = screen.pixelColor(x, y);
        return std::max({std::abs(c.red() - strip.red()), std::abs(c.green() - strip.green()),
                   std::abs(c.blue() - strip.blue())})
            > kContrast;
    };
    const int firstRow = r.top() + kStripTop;
    const int lastRow = std::min(r.top() + kStripBottom, screen.height() - 1);
    int right = -1;
    for (int y = firstRow; y <= lastRow; ++y) {
        // Each row is scanned leftwards only down to the best column found so far, so `right` ends
        // as the rightmost standing-out column over all rows.
        for (int x = r.right() - 2; x > std::max(r.left(), right); --x) {
            if (standsOut(x, y)) {
                right = x;
                break;
            }
        }
    }
    if (right < 0) {
        return false;
    }
    // Its height: the rows in which that right edge stands out.
    constexpr int kIconWidth = 20;
    // Starting inverted, rows without a hit never widen the range; the row that set `right` always
    // hits, so top <= bottom afterwards.
    int top = lastRow;
    int bottom = firstRow;
    for (int y = firstRow; y <= lastRow; ++y) {
        for (int x = right; x > right - kIconWidth; --x) {
            if (standsOut(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                break;
            }
        }
    }
    // Clicks half an icon left of the right edge, on the middle row: right 1500, rows 10 to 30
    // give (1490, 20).
    clickPixel(QPoint(right - kIconWidth / 2, (top + bottom) / 2));
    return true;
}

bool Desktop::saveScreenshot(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QProcess import;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), server_.display());
    import.setProcessEnvironment(env);
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return import.waitForFinished(kToolTimeoutMs) && import.exitCode() == 0;
}

bool Desktop::saveWindowShot(const WindowShape& shape, const QString& path)
{
    const auto shown = find(shape);
    const QImage screen = screenshot();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The window's rectangle cuts its part out of the full screen capture; the target folder is
    // made even when that fails.
    return shown && !screen.isNull() && screen.copy(shown->rect).save(path);
}

QImage Desktop::screenshot()
{
    // One file in the temporary folder is overwritten on each call; on failure the image is null.
    const QString path = folder_.filePath(QStringLiteral("screen.png"));
    return saveScreenshot(path) ? QImage(path) : QImage();
}

bool Desktop::programRunning() const
{
    return program_.state() == QProcess::Running;
}

std::optional<int> Desktop::waitForExit(int timeoutMs)
{
    // An already ended program returns its stored status at once; a crash gives -1.
    if (programRunning() && !program_.waitForFinished(timeoutMs)) {
        return std::nullopt;
    }
    return program_.exitStatus() == QProcess::NormalExit ? program_.exitCode() : -1;
}

ExportedTable Desktop::exportFile(const QString& label, const QString& key)
{
    // kvadmin reads the same place as the program, folder or schema.
    QStringList args = placeArgs() << QStringLiteral("export") << label;
    if (!key.isEmpty()) {
        args << QStringLiteral("--key") << key;
    }
    QProcess admin;
    admin.start(QStringLiteral(KV_KVADMIN), args);
    admin.waitForFinished(kToolTimeoutMs);
    ExportedTable table;
    // kvadmin's exit is not checked: a failed export or invalid UTF-8 gives an empty table.
    csv::Reader reader(csv::decodeUtf8(admin.readAllStandardOutput()).value_or(QString()));
    csv::Row row;
    // The first CSV row is the header of field labels.
    if (reader.next(row)) {
        for (const QString& cell : row.cells) {
            table.header << cell;
        }
    }
    while (reader.next(row)) {
        std::map<QString, QString> fields;
        // Cells beyond the header are dropped and a short row just lacks the missing labels; a
        // repeated label keeps its last cell.
        for (std::size_t i = 0; i < row.cells.size() && i < std::size_t(table.header.size()); ++i) {
            fields[table.header[qsizetype(i)]] = row.cells[i];
        }
        table.rows.push_back(std::move(fields));
    }
    return table;
}

} // namespace kv::journey
