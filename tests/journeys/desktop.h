#pragma once

// KVAPP on an X server of its own, driven as a person drives it: keys go to
// whatever has the focus, clicks land on places of the screen computed from
// the window layouts, results come back through kvadmin exports and
// screenshots.

#include "tests/journeys/x_server.h"

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <optional>
#include <vector>

namespace kv::journey {

// A window of the program as its layout gives it: its title (empty: a
// window without caption, found by its proportions) and its size in
// dialog units, from which the unit's size in pixels follows.
struct WindowShape {
    QString title;
    int widthDu;
    int heightDu;
};

// A point of a window in dialog units.
struct Place {
    const WindowShape* window;
    int xDu;
    int yDu;
};

// The screen a desktop shows and what the program is told of it.
struct DesktopOptions {
    QSize screen {1920, 1080}; // pixels of the X screen
    // The toolkit's scale for the program (QT_SCALE_FACTOR), empty for none.
    QString scaleFactor;
    // Lines put into the data folder's KVAPP.INI before the program starts.
    QByteArray ini;
    // As from the desktop menu the first time: no school is made, and the
    // program starts in a home folder of its own (HOME, its configuration
    // folder) that holds nothing yet.
    bool firstStart = false;
};

// A window found on the screen.
struct ShownWindow {
    QString id;
    QRect rect; // screen pixels
    double xUnit = 1;
    double yUnit = 1;
    QPoint at(int xDu, int yDu) const;
};

// The rows of one exported file, each a map from field label to text.
struct ExportedTable {
    QStringList header;
    std::vector<std::map<QString, QString>> rows;
};

class Desktop {
public:
    explicit Desktop(QString name, DesktopOptions options = {});
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The demo school in a fresh data folder (or, in the server variant, in
    // a schema of its own on the test cluster, named in the folder's
    // KVAPP.INI), an X server, then KVAPP in that folder; false with the
    // reason in `error` when any fails.
    bool start(QString* error);

    // Waits for a window to be shown (polling, up to `timeoutMs`).
    std::optional<ShownWindow> waitFor(const WindowShape& shape, int timeoutMs = 10000);
    bool isShown(const WindowShape& shape);
    // The caption X shows for a shown window.
    std::optional<QString> caption(const WindowShape& shape);
    // Waits until no such window is shown.
    bool waitGone(const WindowShape& shape, int timeoutMs = 10000);
    // The X screen, in the pixels window places are given in (a shown
    // window's place is its frame's: no window manager draws one).
    QRect screenRect() const { return QRect(QPoint(0, 0), options_.screen); }

    // Keys and text go to whatever has the focus; then the program gets
    // a moment to act on them.
    void type(const QString& text);
    void keys(const QString& keyNames); // xdotool key names, separated by spaces
    // Clicks; false when the place's window is not shown.
    bool click(const Place& place);
    bool doubleClick(const Place& place);
    void clickPixel(QPoint screen);
    void movePointer(QPoint screen);
    // Clicks the last (rightmost) button of the toolbar along the window's
    // top, as seen on the screen; false when none is seen.
    bool clickLastToolButton(const WindowShape& shape);

    QImage screenshot();
    // What the program wrote on its standard output and error so far.
    QString programOutput() const;
    bool saveScreenshot(const QString& path);
    // The part of the screen that a shown window covers.
    bool saveWindowShot(const WindowShape& shape, const QString& path);

    // Starts the program once more, as before, once it has ended.
    bool startAgain(QString* error);

    bool programRunning() const;
    // Waits for the program to end; its exit code, or nothing on timeout.
    std::optional<int> waitForExit(int timeoutMs);

    // kvadmin export LABEL [--key KEY] of the data folder.
    ExportedTable exportFile(const QString& label, const QString& key = QString());
    QString dataPath(const QString& file) const;
    // A file of the program's home folder (the first-start desktop's).
    QString homePath(const QString& file) const;
    const QString& name() const { return name_; }

private:
    QString xdotool(const QStringList& args, int* exitCode = nullptr);
    std::optional<ShownWindow> find(const WindowShape& shape);
    std::optional<ShownWindow> geometry(const QString& id, const WindowShape& shape);
    // kvadmin's option for where the school is kept.
    QStringList placeArgs() const;
    bool launch(QString* error);

    QString name_;
    DesktopOptions options_;
    QTemporaryDir folder_;
    XServer server_;
    QProcess program_;
    QString schoolServer_; // the connection string of the server variant, else empty
};

// The place a failed journey's screenshot is kept.
QString shotPath(const QString& journey);

} // namespace kv::journey
