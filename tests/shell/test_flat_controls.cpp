// Flat controls under the keyboard: the focused one shows a focus frame,
// and Enter presses the focused button.

#include "resources/kv_resources.h"
#include "shell/browse_combo.h"
#include "shell/layout_helpers.h"
#include "tests/support/gui_support.h"

#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(FlatControls, TheFocusedControlShowsAFrameAndEnterPressesTheFocusedButton)
{
    QDialog window;
    auto* entry = new QLineEdit(&window);
    entry->setGeometry(10, 10, 120, 24);
    QPushButton* defaultButton = flatButton(&window, QStringLiteral("Aceptar"), QStringLiteral("OK04"));
    defaultButton->setGeometry(10, 40, 120, 40);
    defaultButton->setDefault(true);
    defaultButton->setFocusPolicy(Qt::NoFocus);
    QPushButton* exit = flatButton(&window, QStringLiteral("Salir"), QStringLiteral("SALIR"));
    exit->setGeometry(140, 40, 120, 40);
    auto* combo = new BrowseComboBox(&window);
    combo->setGeometry(10, 90, 250, 24);
    window.resize(280, 130);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(QApplication::focusWidget(), entry); // the first control takes the focus
    QSignalSpy defaultPressed(defaultButton, &QPushButton::clicked);
    QSignalSpy exitPressed(exit, &QPushButton::clicked);

    // Enter in an entry presses the window's default button.
    test::pressOnFocus(Qt::Key_Return);
    EXPECT_EQ(defaultPressed.count(), 1);

    const QImage exitUnfocused = exit->grab().toImage();
    const QImage comboUnfocused = combo->grab().toImage();
    test::pressOnFocus(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), exit);
    EXPECT_NE(exit->grab().toImage(), exitUnfocused);
    test::pressOnFocus(Qt::Key_Return);
    EXPECT_EQ(exitPressed.count(), 1);
    EXPECT_EQ(defaultPressed.count(), 1);

    test::pressOnFocus(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), combo);
    EXPECT_NE(combo->grab().toImage(), comboUnfocused);
    EXPECT_EQ(exit->grab().toImage(), exitUnfocused);
}

// The icons are compiled in as pixels: each one the windows name is there at
// every size drawn, and is a drawing, not an empty square.
TEST(FlatControls, EveryButtonIconIsDrawnAtEachSize)
{
    for (const char* name : {"OK04", "SALIR", "OK01", "NO01", "EDITAR", "AGREGAR", "BORRAR", "BIBLIOTECA",
             "IMPPREV", "HISTORIAL", "DESHACER"}) {
        const QIcon icon = buttonIcon(QString::fromLatin1(name));
        ASSERT_FALSE(icon.isNull()) << name;
        EXPECT_EQ(icon.availableSizes(), (QList<QSize> {{16, 16}, {24, 24}, {32, 32}, {48, 48}})) << name;
        const QImage drawn = icon.pixmap(16, 16).toImage();
        int opaque = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                opaque += qAlpha(drawn.pixel(x, y)) > 128 ? 1 : 0;
            }
        }
        EXPECT_GT(opaque, 16 * 16 / 8) << name;
    }
    EXPECT_TRUE(buttonIcon(QStringLiteral("NINGUNO")).isNull());
}

} // namespace
} // namespace kv
