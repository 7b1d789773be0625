// kvsnapshot DIR DNI OUTPUT_PREFIX: logs in as the teacher with that D.N.I.
// (without the password step), opens the tracking window on the data in DIR
// and saves its tabs as OUTPUT_PREFIX-progreso.png, -contenidos.png and -resumen.png.

#include "app/procedures.h"
#include "data/files/kvmaterias.h"
#include "format/dialog_units.h"
#include "shell/browse_list.h"
#include "shell/offscreen_screen.h"
#include "shell/toolkit_translations.h"
#include "tracking/tracking_window.h"

#include <QApplication>
#include <QTabBar>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    const kv::FullHdOffscreenScreen screen;
    QApplication qapp(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 4) {
        std::fputs("usage: kvsnapshot DIR DNI OUTPUT_PREFIX\n", stderr);
        return 2;
    }
    kv::installToolkitTranslations(qapp);
    kv::installFontSubstitutions();
    kv::AppState app(args[1]);
    kv::installProcedures(app);
    kv::Record subject(app.dict.kvmaterias.access.def());
    subject.setInteger(kv::KVM::DNI_DOCENTE, args[2].toInt());
    if (app.dict.kvmaterias.access.fetch(kv::KVM::CLAVE_DNI_PROFESOR, subject, subject) != kv::Status::Ok) {
        std::fputs("no teacher with that D.N.I.\n", stderr);
        return 1;
    }
    kv::TrackingWindow window(
        app, kv::Teacher {subject.integer(kv::KVM::DNI_DOCENTE), subject.text(kv::KVM::PROFESOR)});
    const QString prefix = args[3];
    QTimer::singleShot(0, &window, [&] {
        window.grab().save(prefix + QStringLiteral("-progreso.png"));
        window.tabs()->setCurrentIndex(1);
        window.students().setCurrentRow(1);
        window.grab().save(prefix + QStringLiteral("-contenidos.png"));
        window.tabs()->setCurrentIndex(2);
        window.grab().save(prefix + QStringLiteral("-resumen.png"));
        window.accept();
    });
    window.run();
    return 0;
}
