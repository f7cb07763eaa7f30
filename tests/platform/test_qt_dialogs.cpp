// The real dialogs behind the interaction seam, driven offscreen by a timer: every run ends, the
// dialog being rejected when it is still open after a few seconds.
#include "platform/core/Paths.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/QtInteraction.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <functional>

using platform::ui::FileRequest;
using platform::ui::QtInteraction;

namespace {

// Watches the modal windows while `run` runs: a message box over the dialog is recorded and
// closed, the file dialog gets `typed` as its file name and is accepted once; whatever is still
// open after about five seconds is rejected.
struct Driver {
    QString typed;
    QStringList boxes; // texts of the message boxes that appeared
    bool accepted = false;

    QString run(const std::function<QString()>& open)
    {
        QTimer timer;
        int ticks = 0;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                boxes << box->text();
                box->reject();
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return;
            if (!accepted) {
                accepted = true;
                if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    edit->setText(typed);
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            } else if (ticks > 100) {
                dialog->reject();
            }
        });
        timer.start(50);
        const QString chosen = open();
        timer.stop();
        return chosen;
    }
};

} // namespace

class TestQtDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An open dialog whose name the program completes lets a name that does not exist through;
    // one that needs an existing file keeps its own refusal.
    void openAcceptsMissingName_data()
    {
        QTest::addColumn<bool>("mustExist");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen"); // relative to the folder; "" when nothing is chosen
        QTest::newRow("missing name, completed by the program") << false << "novo" << "novo";
        QTest::newRow("existing name, completed by the program") << false << "modelo.fr3" << "modelo.fr3";
        QTest::newRow("missing name, must exist") << true << "novo" << "";
        QTest::newRow("existing name, must exist") << true << "modelo.fr3" << "modelo.fr3";
    }
    void openAcceptsMissingName()
    {
        QFETCH(bool, mustExist);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        const QString folder = testsupport::tempFolder();
        QFile file(folder + QStringLiteral("modelo.fr3"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        FileRequest request;
        request.title = QString::fromUtf8("Caminho Relatório");
        request.folder = folder;
        request.filters = {QStringLiteral("Fr3 (*.fr3)")};
        request.mustExist = mustExist;
        Driver driver;
        driver.typed = typed;
        QtInteraction qt;
        const QString result = driver.run([&] { return qt.openFileName(request); });
        QVERIFY(driver.accepted);
        if (chosen.isEmpty()) {
            QCOMPARE(result, QString());
            QCOMPARE(driver.boxes.size(), 1); // the dialog's own "not found"
        } else {
            QCOMPARE(QDir::cleanPath(result), QDir::cleanPath(folder + chosen));
            QVERIFY(driver.boxes.isEmpty());
        }
    }

    // The plain message box carries the application's title.
    void plainMessageTitle()
    {
        platform::ui::setApplicationTitle(QString::fromUtf8("Gerador Relatórios"));
        QString title;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                box->accept();
            }
        });
        timer.start(50);
        QTimer::singleShot(5000, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        QtInteraction().plainMessage(QStringLiteral("texto"));
        timer.stop();
        QCOMPARE(title, QString::fromUtf8("Gerador Relatórios"));
    }

    // A tool tip of outside text shows it as typed.
    void plainToolTips()
    {
        for (const QString& text : {QStringLiteral("<img src=/dev/zero>"), QStringLiteral("a < b & <b>c</b>"),
                                    QStringLiteral("PRODUTO")}) {
            const QString tip = platform::ui::plainToolTip(text);
            QTextDocument shown;
            if (Qt::mightBeRichText(tip))
                shown.setHtml(tip);
            else
                shown.setPlainText(tip);
            QCOMPARE(shown.toPlainText(), text);
        }
    }

    // A quoted value that looks like HTML shows as typed in every kind of message box.
    void messagesArePlainText()
    {
        const QString hostile = QStringLiteral("Campo inválido: <img src=/dev/zero><b>x</b>");
        for (int kind = 0; kind < 3; ++kind) {
            QString shown;
            Qt::TextFormat format = Qt::AutoText;
            QTimer timer;
            QObject::connect(&timer, &QTimer::timeout, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                        shown = label->text();
                        format = label->textFormat();
                    }
                    box->accept();
                }
            });
            timer.start(50);
            QTimer::singleShot(5000, [] {
                if (QWidget* w = QApplication::activeModalWidget())
                    w->close();
            });
            QtInteraction qt;
            if (kind == 0)
                qt.plainMessage(hostile);
            else if (kind == 1)
                qt.errorBox(hostile);
            else {
                platform::ui::MessageRequest request;
                request.title = QStringLiteral("Aviso");
                request.text = hostile;
                request.kind = platform::ui::DialogKind::Warning;
                request.buttons = {platform::ui::ModalResult::Ok};
                qt.message(request);
            }
            timer.stop();
            QCOMPARE(shown, hostile);
            QCOMPARE(format, Qt::PlainText);
        }
    }
};

QTEST_MAIN(TestQtDialogs)
#include "test_qt_dialogs.moc"
