#pragma once

// Tests and tools that run without a display use Qt's offscreen platform,
// whose one screen is 800x800 unless told otherwise. The windows are
// designed for a larger screen and shrink on a smaller one; these programs
// are given the screen the windows are designed for, 1920x1080, so that
// they see the windows as designed.

#include <QByteArray>
#include <QDir>
#include <QSaveFile>
#include <QString>

namespace kv {

// Call before the application object is made. Sets QT_QPA_PLATFORM to the
// offscreen platform with a 1920x1080 screen when it is unset or names the
// offscreen platform without options.
inline void useFullHdOffscreenScreen()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen") {
        return;
    }
    const QString config = QDir::temp().filePath(QStringLiteral("kv-offscreen-1920x1080.json"));
    // Put in place whole (programs may start side by side).
    QSaveFile file(config);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(R"({"screens": [{"name": "kv", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                   R"( "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})");
        file.commit();
    }
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
}

} // namespace kv
