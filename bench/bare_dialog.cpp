// The peer of the start-up benchmark (scripts/bench-startup.sh): a bare Qt
// dialog with two entries, the least a login window is. With
// KVAPP_STARTUP_PROBE set it ends as soon as its event loop runs, that is
// once the dialog is shown, as kvapp does at its login window.

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QTimer>
#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    auto* layout = new QFormLayout(&dialog);
    auto* first = new QLineEdit(&dialog);
    auto* second = new QLineEdit(&dialog);
    first->setAccessibleName(QStringLiteral("D.N.I."));
    second->setAccessibleName(QStringLiteral("Fecha de nacimiento"));
    layout->addRow(QStringLiteral("D.N.I."), first);
    layout->addRow(QStringLiteral("Fecha de nacimiento"), second);
    dialog.show();
    if (!qEnvironmentVariableIsEmpty("KVAPP_STARTUP_PROBE")) {
        QTimer::singleShot(0, &app, [] { std::_Exit(0); });
    }
    return app.exec();
}
