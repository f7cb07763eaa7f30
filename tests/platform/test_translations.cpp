// Qt's own dialogs and buttons speak Portuguese once the program has loaded their translations.
#include "platform/ui/Translations.h"
#include "platform/ui/UserInteraction.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

using namespace platform;

class TestTranslations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a standard button with the text Qt gives it before any translation is loaded
    // and the text expected afterwards; the ampersand marks the letter underlined as the button's
    // shortcut.
    void standardButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("portuguese");
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << "Cancel" << "Cancelar";
        QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << "&Yes" << "&Sim";
        QTest::newRow("No") << int(QDialogButtonBox::No) << "&No" << "&Não";
        QTest::newRow("Close") << int(QDialogButtonBox::Close) << "Close" << "Fechar";
    }
    // Before: Qt's English texts; after: the Portuguese ones, in Qt's buttons and in the captions
    // the interaction seam gives its message dialogs.
    void standardButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, english);
        QFETCH(QString, portuguese);
        // The static flag runs the English check only on the first row, Cancel. Once the
        // translations are installed they stay for the rest of the process, so later rows can only
        // check the Portuguese side.
        static bool installed = false;
        if (!installed) {
            QDialogButtonBox before{QDialogButtonBox::StandardButtons(button)};
            QCOMPARE(before.button(QDialogButtonBox::StandardButton(button))->text(), english);
            QVERIFY2(ui::installStandardTranslations(), "qt6-translations-l10n is not installed");
            installed = true;
        }
        // Every row after the first calls the install again and still expects true.
        QVERIFY(ui::installStandardTranslations()); // a second call changes nothing
        QVERIFY(!ui::standardTranslationsFolder().isEmpty());
        QDialogButtonBox after{QDialogButtonBox::StandardButtons(button)};
        QCOMPARE(after.button(QDialogButtonBox::StandardButton(button))->text(), portuguese);
    }

    void seamCaptions()
    {
        // Installing here as well keeps this slot from depending on standardButtons having run
        // first; the expected Ok caption is the same text as in English.
        QVERIFY(ui::installStandardTranslations());
        QCOMPARE(ui::standardCaption(ui::ModalResult::Yes), QStringLiteral("&Sim"));
        QCOMPARE(ui::standardCaption(ui::ModalResult::No), QStringLiteral("&Não"));
        QCOMPARE(ui::standardCaption(ui::ModalResult::Cancel), QStringLiteral("Cancelar"));
        QCOMPARE(ui::standardCaption(ui::ModalResult::Ok), QStringLiteral("OK"));
    }
};

QTEST_MAIN(TestTranslations)
#include "test_translations.moc"
