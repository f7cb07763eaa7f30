#include "platform/widgets/MaskedEdit.h"

#include <QSignalSpy>
#include <QtTest>

using platform::widgets::MaskedEdit;

// Expected strings write blanks as the ␣ character so they can be seen, and b turns each one back
// into a space before comparing.
static QString b(const char* text)
{
    return QString::fromUtf8(text).replace(QChar(0x2423), QChar(u' '));
}

// Eleven positions, four two-digit groups and three dots, which is why a cursor at 11 is past the
// end.
static const QString codeMask = QStringLiteral("99.99.99.99;1;_");

// A window with the code edit and a second edit to move the focus to.
struct Form {
    QWidget window;
    MaskedEdit* edit = new MaskedEdit(&window);
    QLineEdit* other = new QLineEdit(&window);
    Form()
    {
        edit->setEditMask(codeMask);
        other->move(0, 40);
        // Focus only reaches widgets of an active window, so the window is shown and activated
        // before any setFocus call.
        window.show();
        window.activateWindow();
    }
    void enter()
    {
        edit->setFocus();
        // Focus arrives through the event loop, and the macro runs that loop for up to 2000 ms
        // until hasFocus is true.
        QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), 2000);
        // Typing then starts at the first position, whatever place focus-in chose.
        edit->setCursorPosition(0);
    }
    void leave()
    {
        other->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(!edit->hasFocus(), 2000);
    }
};

class TestMaskedEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typing_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("whileTyping");
        QTest::addColumn<QString>("value");
        QTest::newRow("two groups") << "0102" << b("01.02.__.__") << b("01.02.␣␣.␣␣");
        QTest::newRow("all four") << "01020304" << b("01.02.03.04") << b("01.02.03.04");
        QTest::newRow("letters refused") << "0a1b" << b("01.__.__.__") << b("01.␣␣.␣␣.␣␣");
        // Typing the dot after one digit moves on to the next group and leaves the skipped
        // position empty, giving "1_.2_".
        QTest::newRow("one digit then dot") << "1.2" << b("1_.2_.__.__") << b("1␣.2␣.␣␣.␣␣");
        QTest::newRow("nothing") << "" << b("__.__.__.__") << b("␣␣.␣␣.␣␣.␣␣");
    }
    void typing()
    {
        QFETCH(QString, keys);
        QFETCH(QString, whileTyping);
        QFETCH(QString, value);
        Form f;
        QSignalSpy committed(f.edit, &MaskedEdit::valueCommitted);
        f.enter();
        QTest::keyClicks(f.edit, keys);
        QCOMPARE(f.edit->displayText(), whileTyping);
        QCOMPARE(f.edit->editText(), whileTyping);
        QCOMPARE(f.edit->value(), value);
        f.leave();
        QCOMPARE(f.edit->displayText(), value); // blanks once left
        QCOMPARE(f.edit->value(), value);
        QCOMPARE(f.edit->editText(), whileTyping);
        // Leaving after keys that changed the text commits once; with no keys nothing changed, so
        // nothing is emitted.
        QCOMPARE(committed.size(), keys.isEmpty() ? 0 : 1);
        if (!keys.isEmpty())
            QCOMPARE(committed.at(0).at(0).toString(), value);
    }

    // A value shown leaves the cursor past the layout's end, where nothing can be typed; however
    // the edit is entered there, typing starts at the first empty position. A click inside the
    // layout keeps its place.
    void enteringPastTheEnd_data()
    {
        QTest::addColumn<QString>("fieldValue");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("whileTyping");
        QTest::newRow("empty, focus given") << "" << "other" << "0104" << b("01.04.__.__");
        QTest::newRow("empty, window opening") << "" << "window" << "0104" << b("01.04.__.__");
        QTest::newRow("empty, tab") << "" << "tab" << "0104" << b("01.04.__.__");
        QTest::newRow("empty, click right of the text") << "" << "click" << "0104" << b("01.04.__.__");
        QTest::newRow("stored code, focus given") << "01.02" << "other" << "03" << b("01.02.03.__");
        QTest::newRow("stored code, click right of the text") << "01.02" << "click" << "03" << b("01.02.03.__");
        QTest::newRow("click on the third group") << "" << "click third" << "03" << b("__.__.03.__");
    }
    void enteringPastTheEnd()
    {
        QFETCH(QString, fieldValue);
        QFETCH(QString, how);
        QFETCH(QString, keys);
        QFETCH(QString, whileTyping);
        Form f;
        // Widened so that a click 5 pixels from the right edge lands past the shown text.
        f.edit->resize(300, f.edit->height());
        f.edit->setValue(fieldValue);
        // After setValue the cursor sits at 11, past the layout's last position.
        QCOMPARE(f.edit->cursorPosition(), 11);
        if (how == QLatin1String("other")) {
            f.edit->setFocus();
        } else if (how == QLatin1String("window")) {
            f.edit->setFocus(Qt::ActiveWindowFocusReason);
        } else if (how == QLatin1String("tab")) {
            f.edit->setFocus(Qt::TabFocusReason);
        } else {
            int x = f.edit->width() - 5;
            if (how != QLatin1String("click")) { // just right of the second dot
                // Scans from the left edge for the first x whose cursor position reaches 6, the
                // start of the third group after "__.__.".
                x = 0;
                while (x < f.edit->width() && f.edit->cursorPositionAt(QPoint(x, f.edit->height() / 2)) < 6)
                    ++x;
            }
            QTest::mouseClick(f.edit, Qt::LeftButton, {}, QPoint(x, f.edit->height() / 2));
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.edit->hasFocus(), 2000);
        QTest::keyClicks(f.edit, keys);
        QCOMPARE(f.edit->displayText(), whileTyping);
    }

    // A message box or another program taking the activation does not leave the edit.
    void windowDeactivationIsNoExit()
    {
        Form f;
        QSignalSpy committed(f.edit, &MaskedEdit::valueCommitted);
        f.enter();
        QTest::keyClicks(f.edit, "01");
        // A synthetic focus-out with the reason used when the window loses activation; the edit
        // must treat this as still being inside, so there is no commit and the underscore form
        // stays.
        QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(f.edit, &away);
        QCOMPARE(committed.size(), 0);
        QCOMPARE(f.edit->displayText(), b("01.__.__.__"));
        f.leave();
        // The real focus change afterwards commits the "01" typed before.
        QCOMPARE(committed.size(), 1);
        QCOMPARE(f.edit->displayText(), b("01.␣␣.␣␣.␣␣"));
    }

    void fieldValueShown_data()
    {
        QTest::addColumn<QString>("fieldValue");
        QTest::addColumn<QString>("shown");
        QTest::newRow("stored code") << b("01.02") << b("01.02.␣␣.␣␣");
        QTest::newRow("typed form") << b("01.02.␣␣.␣␣") << b("01.02.␣␣.␣␣");
        // A one-digit group is padded on its right, so "1.02" fills as "1␣.02".
        QTest::newRow("one-digit group") << b("1.02") << b("1␣.02.␣␣.␣␣");
        QTest::newRow("full") << b("01.02.03.04") << b("01.02.03.04");
        QTest::newRow("empty") << b("") << b("␣␣.␣␣.␣␣.␣␣");
    }
    void fieldValueShown()
    {
        QFETCH(QString, fieldValue);
        QFETCH(QString, shown);
        Form f;
        QSignalSpy committed(f.edit, &MaskedEdit::valueCommitted);
        f.edit->setValue(fieldValue);
        QCOMPARE(f.edit->displayText(), shown);
        QCOMPARE(f.edit->value(), shown);
        f.enter();
        // While focused, the spaces of empty positions show as the mask's blank character.
        QCOMPARE(f.edit->displayText(), QString(shown).replace(u' ', u'_'));
        f.leave();
        QCOMPARE(committed.size(), 0); // left without a change: nothing written
    }

    void editingExistingValue()
    {
        Form f;
        QSignalSpy committed(f.edit, &MaskedEdit::valueCommitted);
        f.edit->setValue(b("01.02"));
        f.enter();
        // Position 6 is the first digit of the third group.
        f.edit->setCursorPosition(6);
        QTest::keyClicks(f.edit, "3");
        f.leave();
        QCOMPARE(committed.size(), 1);
        // The committed value keeps the dots and a space for every untyped position.
        QCOMPARE(committed.at(0).at(0).toString(), b("01.02.3␣.␣␣"));
    }

    void backspaceClearsPosition()
    {
        Form f;
        f.edit->setValue(b("01.02.03"));
        f.enter();
        // The cursor is after "03", so the two backspaces clear positions 7 and 6 back to blanks.
        f.edit->setCursorPosition(8);
        QTest::keyClick(f.edit, Qt::Key_Backspace);
        QTest::keyClick(f.edit, Qt::Key_Backspace);
        QCOMPARE(f.edit->editText(), b("01.02.__.__"));
        // commit returns true while an uncommitted change exists; the second call finds nothing
        // new and returns false.
        QVERIFY(f.edit->commit());
        QVERIFY(!f.edit->commit());
    }

    void literalsLeftOut()
    {
        MaskedEdit e;
        e.setEditMask(QStringLiteral("99.99.99.99;0;_"));
        // With the literal flag at 0, setValue takes digits only and value() returns the eight
        // digit positions, with spaces for the empty ones, while both display forms still show the
        // dots.
        e.setValue(QStringLiteral("0102"));
        QCOMPARE(e.displayText(), b("01.02.␣␣.␣␣"));
        QCOMPARE(e.value(), b("0102␣␣␣␣"));
        QCOMPARE(e.editText(), b("01.02.__.__"));
    }

    void withoutMask()
    {
        MaskedEdit e;
        e.setValue(QStringLiteral("texto livre"));
        QCOMPARE(e.value(), QStringLiteral("texto livre"));
        QCOMPARE(e.editText(), QStringLiteral("texto livre"));
        QVERIFY(!e.hasMask());
        // "00" has two positions, so setting "7" leaves the second one blank, read back as a
        // space.
        e.setEditMask(QStringLiteral("00;1;_"));
        QVERIFY(e.hasMask());
        e.setValue(QStringLiteral("7"));
        QCOMPARE(e.value(), b("7␣"));
        // An empty mask turns masking off, but the text already set stays as it was.
        e.setEditMask(QString());
        QVERIFY(!e.hasMask());
        QCOMPARE(e.value(), b("7␣"));
    }
};

QTEST_MAIN(TestMaskedEdit)
#include "test_masked_edit.moc"
