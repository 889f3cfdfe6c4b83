#include "ShellTestKit.h"
#include "core/service/ConnectionScheduler.h"
#include "core/service/Poster.h"
#include "ui/shell/PasswordRecoveryDialog.h"
#include <QJsonDocument>
#include <QTimer>

using namespace shelltest;

class TestPasswordRecoveryDialog : public QObject {
    Q_OBJECT
  private:
    // Presses "忘记密码", fills the dialog that comes up and presses "确定" (or closes it).
    static void request(TfmMain &m, const QString &user, const QString &email, bool confirm = true) {
        bool seen = false;
        // The handler has to be in place before the click, because seen is checked as soon as
        // click() returns.
        onModal([&](QDialog *d) {
            auto *dlg = qobject_cast<Tfrmforget *>(d);
            QVERIFY(dlg);
            seen = true;
            dlg->rzdt1->setText(user);
            dlg->rzdt2->setText(email);
            if (confirm)
                dlg->rzbtn1->click();
            else
                dlg->close();
        });
        m.loginWindow()->btnFindPwd->click();
        QVERIFY(seen);
    }

  private slots:
    void dialog() {
        Tfrmforget dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("找回密码"));
        QCOMPARE(dlg.size(), QSize(247, 217));
        QCOMPARE(dlg.rzbtn1->text(), QStringLiteral("确定"));
        QVERIFY(dlg.rzbtn1->isDefault());
        QVERIFY(dlg.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(Tfrmforget::instance(), &dlg);
    }
    // The dialog is on the heap here so that its destruction can be timed and instance() read
    // afterwards.
    void referenceClearsOnDestroy() {
        auto *dlg = new Tfrmforget;
        QCOMPARE(Tfrmforget::instance(), dlg);
        delete dlg;
        QVERIFY(!Tfrmforget::instance());
    }

    void rules_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message"); // empty: sent (result 99)
        QTest::addColumn<QString>("focus");
        QTest::newRow("6 characters and @") << "abcdef"
                                            << "a@b.c"
                                            << ""
                                            << "";
        // Length counts after trimming: ten characters typed, six left. The address "@" passes as
        // well, so the e-mail rule asks for no text around the sign.
        QTest::newRow("6 after trimming") << "  abcdef  "
                                          << "@"
                                          << ""
                                          << "";
        QTest::newRow("5 characters") << "abcde"
                                      << "a@b.c"
                                      << "用户名不能为空或格式不正确！"
                                      << "rzdt1";
        // Eight blanks would be long enough untrimmed; trimmed, nothing is left and the name is
        // refused.
        QTest::newRow("blanks only") << "        "
                                     << "a@b.c"
                                     << "用户名不能为空或格式不正确！"
                                     << "rzdt1";
        // Both fields are wrong, yet just the user name is reported: it is checked first.
        QTest::newRow("empty") << ""
                               << ""
                               << "用户名不能为空或格式不正确！"
                               << "rzdt1";
        QTest::newRow("no @") << "abcdef"
                              << "ab.c"
                              << "邮箱地址不正确或为空！"
                              << "rzdt2";
        QTest::newRow("no e-mail") << "abcdef"
                                   << ""
                                   << "邮箱地址不正确或为空！"
                                   << "rzdt2";
    }
    void rules() {
        QFETCH(QString, user);
        QFETCH(QString, email);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        RecordingPrompts prompts;
        Tfrmforget dlg;
        dlg.show();
        dlg.rzdt1->setText(user);
        dlg.rzdt2->setText(email);
        // Focus starts on the button, so finding it in a field later proves that the refusal moved
        // it there.
        dlg.rzbtn1->setFocus();
        QTest::mouseClick(dlg.rzbtn1, Qt::LeftButton);
        if (message.isEmpty()) {
            QCOMPARE(dlg.result(), Tfrmforget::SendResult);
            QVERIFY(prompts.entries.isEmpty());
            return;
        }
        QVERIFY(dlg.isVisible());
        QCOMPARE(prompts.entries.size(), 1);
        QCOMPARE(prompts.entries[0].kind, QStringLiteral("plain"));
        QCOMPARE(prompts.entries[0].text, message);
        QVERIFY(dlg.focusWidget());
        QCOMPARE(dlg.focusWidget()->objectName(), focus);
    }

    void replies_data() {
        QTest::addColumn<qvtest::ScriptedResponse>("reply");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("opened");
        QTest::newRow("unknown user") << qvtest::ScriptedResponse::d(QStringLiteral("0")) << false << "plain"
                                      << "用户名错误！"
                                      << "";
        QTest::newRow("wrong address") << qvtest::ScriptedResponse::d(QStringLiteral("1")) << false << "plain"
                                       << "邮箱地址错误！"
                                       << "";
        QTest::newRow("no reply") << qvtest::ScriptedResponse::withStatus(500) << false << "plain"
                                  << "服务器忙或网络连接超时！"
                                  << "";
        QTest::newRow("sent, open the mailbox")
            << qvtest::ScriptedResponse::d(QStringLiteral("de\\/mo@qq.com")) << true << "question"
            << "已经发送新密码至您的邮箱[demo@qq.com],是否立即进入邮箱修改密码？"
            << "http://mail.qq.com";
        QTest::newRow("sent, not now")
            << qvtest::ScriptedResponse::d(QStringLiteral("demo@qq.com")) << false << "question"
            << "已经发送新密码至您的邮箱[demo@qq.com],是否立即进入邮箱修改密码？"
            << "";
    }
    void replies() {
        QFETCH(qvtest::ScriptedResponse, reply);
        QFETCH(bool, answer);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(QString, opened);
        Env env;
        env.server.route("/WebService.asmx/SendEmail", reply);
        auto m = env.makeMain();
        // Prompts recorded while the main window was created must not count towards the single one
        // expected below.
        env.prompts.clear();
        // The answer is queued before the request, as the question may appear as soon as the reply
        // arrives. Rows of kind "plain" ask nothing and leave it unused.
        env.prompts.questionAnswers.enqueue(answer);
        m->loginWindow()->edtusers->setText(QStringLiteral("demo001"));
        request(*m, QStringLiteral("demo001"), QStringLiteral("demo@qq.com"));
        QTRY_COMPARE(env.prompts.entries.size(), 1);
        QCOMPARE(env.prompts.entries[0].kind, kind);
        QCOMPARE(env.prompts.entries[0].text, message);
        if (kind == QLatin1String("question"))
            QCOMPARE(env.prompts.entries[0].caption, QStringLiteral("邮箱验证成功"));
        // An empty opened column means no address at all; QStringList(opened) would instead be a
        // list holding one empty string.
        QCOMPARE(env.platform.opened, opened.isEmpty() ? QStringList() : QStringList(opened));
        QVERIFY(m->loginWindow()->isVisible());
    }

    // The user leaves the answer's box open while the service ends the kept-alive connection it came on:
    // the box must not be open inside that connection's signal.
    void answerBoxOpenWhileTheConnectionEnds_data() {
        QTest::addColumn<QByteArray>("d");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong address") << QByteArray("1") << "邮箱地址错误！";
        QTest::newRow("sent") << QByteArray("demo@qq.com")
                              << "已经发送新密码至您的邮箱[demo@qq.com],是否立即进入邮箱修改密码？";
    }
    void answerBoxOpenWhileTheConnectionEnds() {
        QFETCH(QByteArray, d);
        QFETCH(QString, message);
        Env env;
        env.server.route("/WebService.asmx/SendEmail", qvtest::ScriptedResponse::d(QString::fromUtf8(d)));
        auto m = env.makeMain();
        env.prompts.clear();
        bool ended = false;
        // While the box is open the request is over: its poster and its connection can go.
        env.prompts.whileOpen = [&](const RecordingPrompts::Entry &) {
            env.server.closeAllConnections();
            QTRY_VERIFY(ConnectionScheduler::shared()->findChildren<TGetHttp *>().isEmpty());
            QTRY_COMPARE(ConnectionScheduler::shared()->connections(), 0);
            ended = true;
        };
        request(*m, QStringLiteral("demo001"), QStringLiteral("demo@qq.com"));
        QTRY_VERIFY(ended);
        QCOMPARE(env.prompts.entries.size(), 1);
        QCOMPARE(env.prompts.entries[0].text, message);
        QVERIFY(m->loginWindow()->isVisible());
    }

    // A quote in the name and a backslash in the address must be escaped in the JSON: demo"001 is
    // sent as demo\"001 and x\y as x\\y. The text is compared exactly, so key order and the lack
    // of spaces count too.
    void requestBody() {
        Env env;
        env.server.route("/WebService.asmx/SendEmail", qvtest::ScriptedResponse::d(QStringLiteral("0")));
        auto m = env.makeMain();
        m->loginWindow()->edtusers->setText(QStringLiteral("demo\"001"));
        request(*m, QStringLiteral("demo\"001"), QStringLiteral("x\\y@mail.example"));
        QTRY_COMPARE(env.server.requestsTo("/WebService.asmx/SendEmail").size(), 1);
        const auto sent = env.server.requestsTo("/WebService.asmx/SendEmail");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].bodyText(),
                 QStringLiteral("{\"UName\":\"demo\\\"001\",\"EMail\":\"x\\\\y@mail.example\"}"));
        QJsonParseError err;
        QJsonDocument::fromJson(sent[0].body, &err);
        QCOMPARE(err.error, QJsonParseError::NoError);
        QVERIFY(!sent[0].hasHeader("Cookie"));
        // The mailbox address is kept even though the reply reports an unknown user. The domain
        // mail.example gets "mail." in front, hence the doubled mail.mail.
        QCOMPARE(m->loginWindow()->EmailAddr, QStringLiteral("http://mail.mail.example"));
    }

    // request() is not used here, since it would overwrite the very field whose prefilled text is
    // read.
    void dialogTakesTheUserName() {
        Env env;
        auto m = env.makeMain();
        m->loginWindow()->edtusers->setText(QStringLiteral("someone"));
        QString shown;
        onModal([&](QDialog *d) {
            auto *dlg = qobject_cast<Tfrmforget *>(d);
            QVERIFY(dlg);
            shown = dlg->rzdt1->text();
            dlg->close();
        });
        m->loginWindow()->btnFindPwd->click();
        QCOMPARE(shown, QStringLiteral("someone"));
        // A request that should not happen cannot be waited for, so a stray one gets 100 ms to
        // reach the server before the count.
        QTest::qWait(100);
        QCOMPARE(env.server.requestsTo("/WebService.asmx/SendEmail").size(), 0); // cancelled: nothing sent
    }
};

// QTEST_MAIN supplies the QApplication the widgets need. The moc include follows because the
// Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(TestPasswordRecoveryDialog)
#include "tst_PasswordRecoveryDialog.moc"
