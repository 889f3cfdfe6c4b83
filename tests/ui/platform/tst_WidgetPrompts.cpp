#include "ModalKit.h"
#include "core/shell/AppGlobals.h"
#include "core/shell/ServiceText.h"
#include "ui/platform/WidgetPrompts.h"
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The real prompts: what each kind of box looks like and what it answers.
class TestWidgetPrompts : public QObject {
    Q_OBJECT

    struct Seen {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool onTop = false;
        QMessageBox::StandardButtons buttons;
        Qt::TextFormat format = Qt::AutoText;
    };

    // Answers the next message box with the given button and reports what it showed.
    static void answerBox(Seen *seen, QMessageBox::StandardButton button) {
        qvtest::onModal([seen, button](QDialog *d) {
            auto *box = qobject_cast<QMessageBox *>(d);
            QVERIFY(box);
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->icon = box->icon();
            seen->onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            seen->buttons = box->standardButtons();
            seen->format = box->textFormat();
            box->button(button)->click();
        });
    }

  private slots:
    void initTestCase() { qv::app().appName = QStringLiteral("Quorvane"); }

    // The boxes mostly carry the service's texts (its error messages): shown as written, and only their start
    // when they are endless.
    void serviceTextsArePlain() {
        qv::WidgetPrompts p;
        const QString markup =
            QStringLiteral("<b style=\"color:red\">余额不足</b><img src=\"file:///etc/hostname\">");
        Seen seen;
        answerBox(&seen, QMessageBox::Ok);
        p.topMsgBox(markup, QStringLiteral("提示"), 1);
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.text, markup);
        answerBox(&seen, QMessageBox::Ok);
        p.plainBox(QString(900000, QLatin1Char('x')));
        QCOMPARE(seen.format, Qt::PlainText);
        QVERIFY(seen.text.size() <= qv::ServiceTipChars);
        answerBox(&seen, QMessageBox::Yes);
        p.question(markup, QStringLiteral("提示"));
        QCOMPARE(seen.format, Qt::PlainText);
    }

    // Kind 4 has two rows because its box has two answers: OK gives 1 and Cancel gives 2. Kinds 1
    // to 3 have one button and give 0.
    void topMsgBox_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("result");
        QTest::newRow("information") << 1 << int(QMessageBox::Information) << int(QMessageBox::Ok) << 0;
        QTest::newRow("warning") << 2 << int(QMessageBox::Warning) << int(QMessageBox::Ok) << 0;
        QTest::newRow("error") << 3 << int(QMessageBox::Critical) << int(QMessageBox::Ok) << 0;
        QTest::newRow("question OK") << 4 << int(QMessageBox::Question) << int(QMessageBox::Ok) << 1;
        QTest::newRow("question Cancel") << 4 << int(QMessageBox::Question) << int(QMessageBox::Cancel) << 2;
    }
    void topMsgBox() {
        QFETCH(int, kind);
        QFETCH(int, icon);
        QFETCH(int, press);
        QFETCH(int, result);
        qv::WidgetPrompts p;
        Seen seen;
        answerBox(&seen, QMessageBox::StandardButton(press));
        // The body text is the first argument and the title the second.
        QCOMPARE(p.topMsgBox(QStringLiteral("正文"), QStringLiteral("提示"), kind), result);
        QCOMPARE(seen.title, QStringLiteral("提示"));
        QCOMPARE(seen.text, QStringLiteral("正文"));
        QCOMPARE(int(seen.icon), icon);
        QVERIFY(seen.onTop);
        QCOMPARE(seen.buttons, kind == 4 ? (QMessageBox::Ok | QMessageBox::Cancel)
                                         : QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // Kinds 0 and 5 lie just outside the range 1 to 4. No handler is registered, so a box coming
    // up here would have nothing to answer it.
    void otherKindsShowNothing() {
        qv::WidgetPrompts p;
        QCOMPARE(p.topMsgBox(QStringLiteral("x"), QStringLiteral("y"), 0), 0);
        QCOMPARE(p.topMsgBox(QStringLiteral("x"), QStringLiteral("y"), 5), 0);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void plainBoxHasTheApplicationTitle() {
        qv::WidgetPrompts p;
        Seen seen;
        answerBox(&seen, QMessageBox::Ok);
        p.plainBox(QStringLiteral("用户名或密码错误！"));
        QCOMPARE(seen.title, QStringLiteral("Quorvane V1.0"));
        QCOMPARE(seen.text, QStringLiteral("用户名或密码错误！"));
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    void question() {
        qv::WidgetPrompts p;
        Seen seen;
        answerBox(&seen, QMessageBox::Yes);
        QVERIFY(p.question(QStringLiteral("是否？"), QStringLiteral("邮箱验证成功")));
        QCOMPARE(seen.title, QStringLiteral("邮箱验证成功"));
        QVERIFY(seen.onTop);
        QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
        // A handler answers one box, so the second question needs its own.
        answerBox(&seen, QMessageBox::No);
        QVERIFY(!p.question(QStringLiteral("是否？"), QStringLiteral("邮箱验证成功")));
    }

    void inputBox() {
        qv::WidgetPrompts p;
        QStringList shown; // title, label, text: compared once the dialog has ended
        qvtest::onModal([&shown](QDialog *d) {
            auto *dlg = qobject_cast<QInputDialog *>(d);
            QVERIFY(dlg);
            shown = {dlg->windowTitle(), dlg->labelText(), dlg->textValue()};
            dlg->setTextValue(QStringLiteral("新值"));
            dlg->accept();
        });
        bool accepted = false;
        QCOMPARE(
            p.inputBox(QStringLiteral("标题"), QStringLiteral("请输入"), QStringLiteral("默认"), &accepted),
            QStringLiteral("新值"));
        QCOMPARE(shown,
                 QStringList({QStringLiteral("标题"), QStringLiteral("请输入"), QStringLiteral("默认")}));
        QVERIFY(accepted);
        qvtest::onModal([](QDialog *d) {
            auto *dlg = qobject_cast<QInputDialog *>(d);
            QVERIFY(dlg);
            dlg->setTextValue(QStringLiteral("丢弃"));
            dlg->reject();
        });
        // The text was changed before the reject, so getting the default back shows that the edit
        // is dropped. The flag is still true from the first call, so false here must have been
        // written by this one.
        QCOMPARE(
            p.inputBox(QStringLiteral("标题"), QStringLiteral("请输入"), QStringLiteral("默认"), &accepted),
            QStringLiteral("默认"));
        QVERIFY(!accepted); // a cancel is told apart from the default text typed
    }

    void infoWithoutPluginFallsBack() {
        qv::WidgetPrompts p;
        qv::setPrompts(&p);
        Seen seen;
        answerBox(&seen, QMessageBox::Ok);
        p.showInfo(QStringLiteral("复制成功"), true, 10);
        // The global pointer is cleared before the comparisons: a failing QCOMPARE returns at once
        // and would leave it pointing at the destroyed local.
        qv::setPrompts(nullptr);
        QCOMPARE(seen.title, QStringLiteral("提示"));
        QCOMPARE(seen.text, QStringLiteral("复制成功"));
        QCOMPARE(seen.icon, QMessageBox::Information);
    }
};

QTEST_MAIN(TestWidgetPrompts)
#include "tst_WidgetPrompts.moc"
