#pragma once

// The frame every procedure's window follows: it names itself to
// GlobalErrors, opens its files through their relation managers, restores
// its placement from KVAPP.INI; on closing it closes the files, saves the
// placement, gives the previous name back to GlobalErrors and returns its
// response (Cancelled when it set none).
//
// A window is laid out in dialog units of its font. When its layout does
// not fit the screen it will show on, the frame gives it a smaller size of
// its font (and every other font of the window the same scale), so that the
// whole layout shrinks until it fits; where even the smallest text size is
// too large, the window's content scrolls inside a window that fits.

#include "format/dialog_rect.h"
#include "format/dialog_units.h"
#include "shell/app_state.h"

#include <QDialog>
#include <QSize>
#include <vector>

namespace kv {

class ProcedureWindow : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString procedure;
        std::vector<DataFile*> files; // opened in this order, closed in this order
        bool resizable = false;
        bool escapeCloses = true; // false: only the window's own commands close it
    };

    ProcedureWindow(AppState& app, Setup setup, QWidget* parent = nullptr);
    ~ProcedureWindow() override;

    // Runs the window modally through the whole frame; returns the response.
    Response run();
    // The same frame without a modal loop, for tools and benchmarks that
    // drive the window themselves: open() shows it, close() ends the frame.
    void openModeless();
    Response closeModeless();

    AppState& app() const { return app_; }
    Response response() const { return response_; }
    void setResponse(Response response) { response_ = response; }
    const QString& procedureName() const { return setup_.procedure; }

    // The scale of the window's fonts against their designed sizes (1 where
    // the window fits the screen as designed).
    double layoutScale() const { return scale_; }

protected:
    // Gives the window its font, the designed one or a smaller size of it
    // that fits the layout onto the screen, and its fixed size from the
    // layout; returns the dialog units to place the controls with.
    DialogUnits layOut(const QFont& designed, DialogSize layout);
    // A font of the window's controls, at the window's scale.
    QFont layoutFont(const QString& face, double points, bool bold = false) const;
    double layoutPoints(double designedPoints) const;

    // Steps of the window between opening its files and showing it
    // (filling lists, reading records); called once, before the first show.
    virtual void prepare() { }
    // Called after the window has closed, before its files are closed.
    virtual void finish() { }
    void keyPressEvent(QKeyEvent* e) override;

private:
    void beginFrame();
    void endFrame();
    void openFrame(bool modal);
    // Puts the window's controls into a scrolled area that fits the room.
    void scrollContent();

    AppState& app_;
    Setup setup_;
    QString previousProcedure_;
    Response response_ = Response::Cancelled;
    bool filesOpen_ = false;
    double scale_ = 1.0;
    bool scrolls_ = false; // the content is still to be put into a scrolled area
    QSize room_; // what the screen leaves for the window inside its frame
};

} // namespace kv
