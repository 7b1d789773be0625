// The toolkit's own texts come out in Spanish once the program loaded its
// translations; the error service's messages keep their English answers.

#include "shell/message_box_presenter.h"
#include "shell/toolkit_translations.h"
#include "tests/support/gui_support.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(ToolkitTranslations, TheToolkitSpeaksSpanishAndTheMessagesAnswersStayEnglish)
{
    QTranslator* spanish = installToolkitTranslations(*QCoreApplication::instance());
    ASSERT_NE(spanish, nullptr) << "no Spanish translations of the toolkit (qt6-translations-l10n)";

    const QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), "Cancelar");
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')), "Guardar");

    // A question of the error service, answered with Enter on its default button.
    QStringList answers;
    QTimer::singleShot(0, [&answers] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QApplication::setActiveWindow(box);
        for (const QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
            answers << b->text();
        }
        test::pressOnFocus(Qt::Key_Return);
    });
    MessageBoxPresenter presenter;
    const Answer answer
        = presenter.present({Msg::UpdateRetry, MsgKind::Question, QStringLiteral("Record Update Error"),
            QStringLiteral("Save again?"), Buttons::YesNoCancel, Answer::Yes, QString()});
    EXPECT_EQ(answer, Answer::Yes);
    answers.sort();
    EXPECT_EQ(answers, (QStringList {"&Cancel", "&No", "&Yes"}));

    QCoreApplication::removeTranslator(spanish);
    delete spanish;
}

} // namespace
} // namespace kv
