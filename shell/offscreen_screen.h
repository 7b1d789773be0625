#pragma once

// Tests and tools that run without a display use Qt's offscreen platform,
// whose one screen is 800x800 unless told otherwise. The windows are
// designed for a larger screen and shrink on a smaller one; these programs
// are given the screen the windows are designed for, 1920x1080, so that
// they see the windows as designed.

#include <QByteArray>
#include <QDir>
#include <QTemporaryFile>
#include <memory>

namespace kv {

// Make before the application object and keep while it lives. Sets
// QT_QPA_PLATFORM to the offscreen platform with a 1920x1080 screen when it
// is unset or names the offscreen platform without options. The screen's
// description is a file of this process's own, removed with the object:
// programs started side by side neither share nor replace one another's.
class FullHdOffscreenScreen {
public:
    FullHdOffscreenScreen()
    {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (!platform.isEmpty() && platform != "offscreen") {
            return;
        }
        config_ = std::make_unique<QTemporaryFile>(
            QDir::temp().filePath(QStringLiteral("kv-offscreen-XXXXXX.json")));
        if (!config_->open()) {
            return; // the platform's own screen, then
        }
        config_->write(R"({"screens": [{"name": "kv", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                       R"( "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})");
        if (!config_->flush()) {
            return;
        }
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config_->fileName()).toLocal8Bit());
    }

private:
    std::unique_ptr<QTemporaryFile> config_;
};

} // namespace kv
