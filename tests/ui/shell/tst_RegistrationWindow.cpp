#include "ShellTestKit.h"
#include "core/service/CallPolicy.h"
#include "ui/shell/RegistrationWindow.h"
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QSet>

using namespace shelltest;

namespace {
// Each path serves twice, to script the reply and to count the requests, so it must match what the
// form asks for character for character.
const QByteArray kCheckName = "/webservice.asmx/CheckName";
const QByteArray kRegister = "/webservice.asmx/UserRegiste";
// The tip shown on leaving the field has two lines; the one shown on submitting is a shorter text
// of its own, see submitOrder_data().
const QString kEmailTip =
    QStringLiteral("邮箱格式不正确\r\n* 邮箱必须输入，它是忘记密码时找回密码的重要方式");
} // namespace

class TestRegistrationWindow : public QObject {
    Q_OBJECT
  private:
    // Leaves a field the way the keyboard does.
    static void leave(QLineEdit *e) {
        // The event goes straight to the field, so the check has run when sendEvent returns, and
        // the form need not be shown or focused. The reason matters: a loss of focus with the
        // whole window is ignored, see windowFocusIsNoLeave().
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(e, &out);
    }
    // Setting the text alone starts no check; the verdict comes from leaving the field.
    static void enter(QLineEdit *e, const QString &text) {
        e->setText(text);
        leave(e);
    }
    // Finds the field by its object name, which lets the data rows name fields as text. An unknown
    // name gives null.
    static QLineEdit *field(TfmReg &r, const QString &name) { return r.findChild<QLineEdit *>(name); }
    // Makes every field the submit button looks at pass its check.
    static void fillValid(TfmReg &r) {
        // Each password is entered before its confirmation, because the confirmation is compared
        // at the moment it is left. The user name also needs a scripted reply of 1 from the name
        // check. QQ and mobile stay empty, as submitting does not look at their verdicts.
        enter(r.edtuser, QStringLiteral("newuser1"));
        enter(r.edtPwd, QStringLiteral("pass1234"));
        enter(r.edtrePwd, QStringLiteral("pass1234"));
        enter(r.edtSePwd, QStringLiteral("safe1234"));
        enter(r.edtreSePwd, QStringLiteral("safe1234"));
        enter(r.edtEmail, QStringLiteral("new@user.example"));
    }

  private slots:
    void layout() {
        Env env;
        auto m = env.makeMain();
        TfmReg r;
        QCOMPARE(r.windowTitle(), QStringLiteral("注册用户"));
        QCOMPARE(r.size(), QSize(334, 387));
        const QStringList names = {"edtuser",    "edtPwd",   "edtrePwd", "edtSePwd",
                                   "edtreSePwd", "edtQQnum", "edtMob",   "edtEmail"};
        const QList<int> tops = {27, 59, 91, 123, 155, 187, 219, 251}; // one step
        QStringList captions;
        for (QLabel *l : r.findChildren<QLabel *>())
            if (l->buddy()) captions << l->text();
        QCOMPARE(captions.size(), 8);
        QCOMPARE(QSet<QString>(captions.begin(), captions.end()).size(), 8); // no two rows read alike
        for (int i = 0; i < names.size(); ++i) {
            QLineEdit *e = field(r, names[i]);
            QVERIFY2(e, qPrintable(names[i]));
            QCOMPARE(e->geometry(), QRect(115, tops[i], 171, e->height()));
            QCOMPARE(e->property("Tag").toInt(), 0); // nothing left yet: invalid
            QCOMPARE(r.markOf(e), -1);
        }
        for (const char *pwd : {"edtPwd", "edtrePwd", "edtSePwd", "edtreSePwd"})
            QCOMPARE(field(r, QLatin1String(pwd))->echoMode(), QLineEdit::Password);
        QCOMPARE(r.btnOk->text(), QStringLiteral("提交注册"));
        QCOMPARE(r.btnOk->pos(), QPoint(220, 289));
        QCOMPARE(r.lbTip->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QVERIFY(r.lbTip->wordWrap());
        QVERIFY(!r.CbbType->isVisibleTo(&r));
        QVERIFY(!r.edtCode->isVisibleTo(&r));
        QCOMPARE(r.CbbType->currentIndex(), 0);
    }

    void checks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("original"); // the password that a confirmation is compared with
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("tip");
        QTest::newRow("user 5") << "edtuser"
                                << "abcde"
                                << "" << false << "用户名长度最少为6位";
        // Eight characters as typed but five once trimmed, so the length is counted without the
        // outer blanks.
        QTest::newRow("user 5 + blanks") << "edtuser"
                                         << " abcde  "
                                         << "" << false << "用户名长度最少为6位";
        QTest::newRow("user 6 free") << "edtuser"
                                     << "abcdef"
                                     << "" << true << "";
        // Trimmed to six characters it is long enough, yet the server is asked about the text with
        // its blanks.
        QTest::newRow("user 6 + blanks, checked as entered") << "edtuser"
                                                             << " abcdef "
                                                             << "" << true << "";
        // The length is fine; the refusal comes from the server's reply of 0.
        QTest::newRow("user 6 taken") << "edtuser"
                                      << "takenx"
                                      << "" << false << "用户已存在！";
        QTest::newRow("pwd 5") << "edtPwd"
                               << "12345"
                               << "" << false << "密码长度必须为6-12位";
        QTest::newRow("pwd 6") << "edtPwd"
                               << "123456"
                               << "" << true << "";
        QTest::newRow("pwd 12") << "edtPwd"
                                << "123456789012"
                                << "" << true << "";
        QTest::newRow("pwd 13") << "edtPwd"
                                << "1234567890123"
                                << "" << false << "密码长度必须为6-12位";
        // Nine characters would fit the range of 6 to 12, but the five left after trimming do not.
        QTest::newRow("pwd 6 in blanks") << "edtPwd"
                                         << "  12345  "
                                         << "" << false << "密码长度必须为6-12位";
        QTest::newRow("safe 5") << "edtSePwd"
                                << "12345"
                                << "" << false << "密码长度必须为6-12位";
        QTest::newRow("safe 12") << "edtSePwd"
                                 << "123456789012"
                                 << "" << true << "";
        QTest::newRow("confirm same") << "edtrePwd"
                                      << "pass1234"
                                      << "pass1234" << true << "";
        QTest::newRow("confirm differs") << "edtrePwd"
                                         << "pass1235"
                                         << "pass1234" << false << "两次密码不一致";
        // The comparison does not trim: one blank at the end makes the two passwords differ.
        QTest::newRow("confirm exact") << "edtrePwd"
                                       << "pass1234 "
                                       << "pass1234" << false << "两次密码不一致";
        QTest::newRow("safe confirm same") << "edtreSePwd"
                                           << "safe1234"
                                           << "safe1234" << true << "";
        QTest::newRow("safe confirm differs") << "edtreSePwd"
                                              << "x"
                                              << "safe1234" << false << "两次密码不一致";
        // The QQ rows stand on both sides of each limit: 4 and 12 digits fail, 5 and 11 pass.
        QTest::newRow("qq 4") << "edtQQnum"
                              << "1234"
                              << "" << false << "QQ号码不正确";
        QTest::newRow("qq 5") << "edtQQnum"
                              << "12345"
                              << "" << true << "";
        QTest::newRow("qq 11") << "edtQQnum"
                               << "12345678901"
                               << "" << true << "";
        QTest::newRow("qq 12") << "edtQQnum"
                               << "123456789012"
                               << "" << false << "QQ号码不正确";
        // Exactly 11 digits are accepted; one fewer or one more fails.
        QTest::newRow("mobile 11") << "edtMob"
                                   << "13912345678"
                                   << "" << true << "";
        QTest::newRow("mobile 10") << "edtMob"
                                   << "1391234567"
                                   << "" << false << "手机号码不正确";
        QTest::newRow("mobile 12") << "edtMob"
                                   << "139123456789"
                                   << "" << false << "手机号码不正确";
        QTest::newRow("email starts with @") << "edtEmail"
                                             << "@user.example"
                                             << "" << false << kEmailTip;
        // The check only wants an @ that is not the first character, so "x@" passes while
        // "@user.example" and "user.example" fail.
        QTest::newRow("email x@") << "edtEmail"
                                  << "x@"
                                  << "" << true << "";
        QTest::newRow("email without @") << "edtEmail"
                                         << "user.example"
                                         << "" << false << kEmailTip;
        QTest::newRow("email empty") << "edtEmail"
                                     << ""
                                     << "" << false << kEmailTip;
    }
    void checks() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, original);
        QFETCH(bool, valid);
        QFETCH(QString, tip);
        Env env;
        // The expected verdict doubles as the reply. For a short user name the reply is scripted
        // too but never fetched, since the length already fails.
        env.server.route(kCheckName, qvtest::ScriptedResponse::d(valid ? 1 : 0)); // 0: the name is taken
        auto m = env.makeMain();
        TfmReg r;
        // The password is put in place without leaving it, so its own check does not run and the
        // tip and marks stem from the tested field alone.
        if (name == QLatin1String("edtrePwd")) r.edtPwd->setText(original);
        if (name == QLatin1String("edtreSePwd")) r.edtSePwd->setText(original);
        // A known text shows whether the check touches the label: a pass must leave it standing, a
        // failure must replace it.
        r.lbTip->setText(QStringLiteral("earlier tip"));
        QLineEdit *e = field(r, name);
        enter(e, text);
        QCOMPARE(e->property("Tag").toInt(), valid ? 1 : 0);
        QCOMPARE(r.markOf(e), valid ? 1 : 0);
        QCOMPARE(r.lbTip->text(), valid ? QStringLiteral("earlier tip") : tip); // a pass leaves the tip
        auto *mark = r.findChild<QLabel *>(name + QStringLiteral("Mark"));
        QVERIFY(mark);
        // The mark sits 10 pixels right of the field and 2 below its top. For edtuser that is x =
        // 115 + 171 + 10 = 296 and y = 27 + 2 = 29.
        QCOMPARE(mark->pos(), QPoint(e->x() + e->width() + 10, e->y() + 2));
        const int nameChecks = int(env.server.requestsTo(kCheckName).size());
        // The server is asked exactly once, and only about a user name that is long enough after
        // trimming. The body still carries the text as typed, so " abcdef " arrives with both
        // blanks.
        if (name == QLatin1String("edtuser") && text.trimmed().size() >= 6) {
            QCOMPARE(nameChecks, 1);
            QCOMPARE(env.server.requestsTo(kCheckName)[0].bodyText(),
                     QStringLiteral("{\"username\":\"%1\"}").arg(text));
        } else {
            QCOMPARE(nameChecks, 0);
        }
    }

    void tipGoesWhenItsFieldIsRight() {
        Env env;
        auto m = env.makeMain();
        TfmReg r;
        enter(r.edtPwd, QStringLiteral("123"));
        QCOMPARE(r.lbTip->text(), QStringLiteral("密码长度必须为6-12位"));
        enter(r.edtSePwd, QStringLiteral("safe1234")); // another field right: the tip stays
        QCOMPARE(r.lbTip->text(), QStringLiteral("密码长度必须为6-12位"));
        enter(r.edtPwd, QStringLiteral("pass1234"));
        QCOMPARE(r.lbTip->text(), QString());
        // The submit's own verdict goes too once its field is right.
        r.btnOk->click();
        QCOMPARE(r.lbTip->text(), QStringLiteral("用户名格式错误"));
        env.server.route(kCheckName, qvtest::ScriptedResponse::d(1));
        enter(r.edtuser, QStringLiteral("newuser01"));
        QCOMPARE(r.lbTip->text(), QString());
    }

    void windowFocusIsNoLeave() {
        Env env;
        auto m = env.makeMain();
        TfmReg r;
        r.edtPwd->setText(QStringLiteral("123"));
        // Qt gives this reason when the whole window loses activation, as on switching to another
        // program. The three characters would fail the password check, so the missing mark and
        // empty tip prove that it did not run.
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(r.edtPwd, &out);
        QCOMPARE(r.markOf(r.edtPwd), -1);
        QCOMPARE(r.lbTip->text(), QString());
    }

    void confirmationKeepsItsVerdict() {
        Env env;
        auto m = env.makeMain();
        TfmReg r;
        enter(r.edtPwd, QStringLiteral("pass1234"));
        enter(r.edtrePwd, QStringLiteral("pass1234"));
        QVERIFY(TfmReg::isValid(r.edtrePwd));
        // Changing the first password leaves the stored verdict of its confirmation alone,
        // although the two no longer match. The mismatch comes out when the confirmation itself is
        // left.
        enter(r.edtPwd, QStringLiteral("other123"));
        QVERIFY(TfmReg::isValid(r.edtrePwd)); // not checked again until it is left again
        leave(r.edtrePwd);
        QVERIFY(!TfmReg::isValid(r.edtrePwd));
        QCOMPARE(r.lbTip->text(), QStringLiteral("两次密码不一致"));
    }

    void submitOrder_data() {
        QTest::addColumn<QStringList>("invalid"); // fields whose last check failed
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("focus");
        // Several fields may be invalid at once, but one tip is shown, for the first in the order
        // user name, password, confirmation, safe password, safe confirmation, e-mail. In the row
        // "confirmation" edtSePwd is invalid too, yet edtrePwd wins.
        QTest::newRow("at once") << QStringList{"edtuser",  "edtPwd",     "edtrePwd",
                                                "edtSePwd", "edtreSePwd", "edtEmail"}
                                 << "用户名格式错误"
                                 << "edtuser";
        QTest::newRow("password") << QStringList{"edtPwd", "edtEmail"} << "密码格式错误"
                                  << "edtPwd";
        QTest::newRow("confirmation") << QStringList{"edtrePwd", "edtSePwd"} << "二次密码不正确"
                                      << "edtrePwd";
        QTest::newRow("safe password") << QStringList{"edtSePwd"} << "安全密码格式错误"
                                       << "edtSePwd";
        QTest::newRow("safe confirmation") << QStringList{"edtreSePwd", "edtEmail"} << "二次安全密码不正确"
                                           << "edtreSePwd";
        QTest::newRow("e-mail") << QStringList{"edtEmail"} << "邮箱格式不正确"
                                << "edtEmail";
    }
    void submitOrder() {
        QFETCH(QStringList, invalid);
        QFETCH(QString, tip);
        QFETCH(QString, focus);
        Env env;
        env.server.route(kCheckName, qvtest::ScriptedResponse::d(1));
        auto m = env.makeMain();
        TfmReg r;
        r.show();
        fillValid(r);
        // The texts stay valid and just the stored verdict is overwritten, so a refusal shows that
        // submitting goes by Tag and does not check the texts again.
        for (const QString &n : invalid)
            field(r, n)->setProperty("Tag", 0);
        // Moves the focus off the fields first, so that finding it on the expected field
        // afterwards is the work of the click.
        r.btnOk->setFocus();
        r.btnOk->click();
        QCOMPARE(r.lbTip->text(), tip);
        // The form's own focusWidget() is asked because it answers even when the window is not the
        // active one, unlike the application's.
        QVERIFY(r.focusWidget());
        QCOMPARE(r.focusWidget()->objectName(), focus);
        QCOMPARE(env.server.requestsTo(kRegister).size(), 0);
        QVERIFY(r.isVisible());
    }

    void submitSendsTheRecord() {
        Env env;
        env.server.route(kCheckName, qvtest::ScriptedResponse::d(1));
        env.server.route(kRegister, qvtest::ScriptedResponse::d(QStringLiteral("1")));
        auto m = env.makeMain();
        TfmReg r;
        fillValid(r);
        enter(r.edtQQnum, QStringLiteral("123")); // invalid, yet not looked at
        enter(r.edtMob, QStringLiteral("13912345678"));
        // Drops whatever was recorded while filling in, so that the count below covers the
        // submission alone.
        env.prompts.clear();
        r.btnOk->click();
        const auto sent = env.server.requestsTo(kRegister);
        QCOMPARE(sent.size(), 1);
        // The whole body is compared, which fixes the order of the keys as well. The failed QQ
        // number is sent as typed, and regcode and puid go out empty.
        QCOMPARE(sent[0].bodyText(),
                 QStringLiteral("{\"usertype\":\"0\",\"username\":\"newuser1\",\"pwd\":\"pass1234\","
                                "\"safepwd\":\"safe1234\",\"email\":\"new@user.example\",\"qq\":\"123\","
                                "\"phone\":\"13912345678\",\"regcode\":\"\",\"puid\":\"\"}"));
        QCOMPARE(env.prompts.entries.size(), 1);
        QCOMPARE(env.prompts.entries[0].kind, QStringLiteral("info"));
        QCOMPARE(env.prompts.entries[0].text, QStringLiteral("恭喜您，注册用户成功！"));
        QCOMPARE(env.prompts.entries[0].time, 1000);
        // The form is never run modally here; the result code alone tells that it ended as
        // registered.
        QCOMPARE(r.result(), TfmReg::RegisteredResult);
    }

    // Enter in a field moves on (and so checks the field); Enter on the submit button submits.
    void enterMovesOnThenSubmits() {
        Env env;
        env.server.route(kCheckName, qvtest::ScriptedResponse::d(1));
        env.server.route(kRegister, qvtest::ScriptedResponse::d(QStringLiteral("1")));
        auto m = env.makeMain();
        TfmReg r;
        fillValid(r);
        // The text is valid but its verdict is cleared, so a Tag of 1 further down can come only
        // from a new check.
        r.edtEmail->setProperty("Tag", 0);
        r.edtEmail->setFocus(); // before showing: leaving no other field on the way
        r.show();
        r.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&r));
        // An active window does not yet mean that the field has the focus, and keys sent too early
        // would miss the case being tested.
        QTRY_COMPARE(QApplication::focusWidget(), r.edtEmail);
        QTest::keyClick(r.edtEmail, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), r.btnOk);
        QCOMPARE(r.edtEmail->property("Tag").toInt(), 1); // left, so checked
        // The first Enter must do no more than move the focus; were it passed on to the button as
        // well, a request would already be here.
        QCOMPARE(env.server.requestsTo(kRegister).size(), 0);
        QTest::keyClick(r.btnOk, Qt::Key_Return);
        QCOMPARE(env.server.requestsTo(kRegister).size(), 1);
        QCOMPARE(r.result(), TfmReg::RegisteredResult);
    }

    void userNameSentUntrimmed() {
        Env env;
        env.server.route(kCheckName, qvtest::ScriptedResponse::d(1));
        env.server.route(kRegister, qvtest::ScriptedResponse::d(QStringLiteral("1")));
        auto m = env.makeMain();
        TfmReg r;
        fillValid(r);
        // Replaces the name from fillValid() with one of ten characters. Trimmed to eight it
        // passes the check, while the record keeps both blanks.
        enter(r.edtuser, QStringLiteral(" newuser1 "));
        r.btnOk->click();
        QVERIFY(env.server.requestsTo(kRegister)[0].bodyText().contains(
            QStringLiteral("\"username\":\" newuser1 \"")));
    }

    void refusedRegistration_data() {
        QTest::addColumn<qvtest::ScriptedResponse>("reply");
        QTest::addColumn<QString>("text");
        QTest::newRow("code") << qvtest::ScriptedResponse::d(QStringLiteral("-4")) << "验证码错误！";
        QTest::newRow("other") << qvtest::ScriptedResponse::d(QStringLiteral("-1"))
                               << "注册信息错误，请检查并更正！";
        QTest::newRow("no reply") << qvtest::ScriptedResponse::withStatus(500)
                                  << qv::net::unknownOutcomeText(qv::net::CallEffect::Account);
    }
    void refusedRegistration() {
        QFETCH(qvtest::ScriptedResponse, reply);
        QFETCH(QString, text);
        Env env;
        env.server.route(kCheckName, qvtest::ScriptedResponse::d(1));
        env.server.route(kRegister, reply);
        auto m = env.makeMain();
        TfmReg r;
        r.show();
        fillValid(r);
        env.prompts.clear();
        r.btnOk->click();
        QCOMPARE(env.prompts.entries.size(), 1);
        QCOMPARE(env.prompts.entries[0].kind, QStringLiteral("info"));
        QCOMPARE(env.prompts.entries[0].text, text);
        QVERIFY(r.isVisible()); // stays open with everything kept
        QCOMPARE(r.result(), 0);
        QCOMPARE(r.edtuser->text(), QStringLiteral("newuser1"));
    }
};

QTEST_MAIN(TestRegistrationWindow)
#include "tst_RegistrationWindow.moc"
