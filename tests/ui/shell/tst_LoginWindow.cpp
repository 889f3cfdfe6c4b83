#include "ShellTestKit.h"
#include "ui/shell/RegistrationWindow.h"
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStyle>
#include <QTimer>

using namespace shelltest;

class TestLoginWindow : public QObject {
    Q_OBJECT
  private:
    // Reads the configuration back from the test's own directory, so the checks see what the next
    // start would load and not what the window holds in memory. If nothing was saved, the user
    // name stays empty, which refusedLogin() relies on.
    static tUserInfo savedUser(const Env &env) {
        tUserInfo u;
        TSysInfo sys;
        qv::config::LoadPara(env.dir.path(), u, sys);
        return u;
    }

  private slots:
    void layout() {
        Env env;
        auto m = env.makeMain(false);
        Tfmlogin *l = m->loginWindow();
        QCOMPARE(l->size(), QSize(377, 240));
        QCOMPARE(l->findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("用户名："));
        QCOMPARE(l->findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("密   码："));
        QCOMPARE(l->edtpwd->echoMode(), QLineEdit::Password);
        // The mask character comes from the style, so the edit's own style is asked, with the edit
        // as the widget. The hint is a character code and has to become a QChar to be compared.
        QCOMPARE(
            QChar(l->edtpwd->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, l->edtpwd)),
            QChar(u'*'));
        QCOMPARE(l->chkpwd->text(), QStringLiteral("记住密码"));
        QCOMPARE(l->chkauto->text(), QStringLiteral("自动登陆"));
        QCOMPARE(l->btnlogin->text(), QStringLiteral("登陆"));
        QCOMPARE(l->btnreg->text(), QStringLiteral("注册"));
        QCOMPARE(l->btnFindPwd->text(), QStringLiteral("忘记密码"));
        QVERIFY(l->btnlogin->isDefault());
    }

    // Automatic login without a remembered password must not occur. The clicks walk through the
    // three allowed states: neither box, then both, then neither again, and at last the password
    // box alone.
    void checkBoxCoupling() {
        Env env;
        auto m = env.makeMain(false);
        Tfmlogin *l = m->loginWindow();
        l->chkpwd->setChecked(false);
        l->chkauto->setChecked(false);
        // A click goes to the widget's centre by default, which in a wide layout can lie to the
        // right of the text, where a check box ignores it. Five pixels from the left edge at half
        // height hits the box itself.
        QTest::mouseClick(l->chkauto, Qt::LeftButton, {}, QPoint(5, l->chkauto->height() / 2));
        QVERIFY(l->chkauto->isChecked());
        QVERIFY(l->chkpwd->isChecked()); // automatic login needs the remembered password
        QTest::mouseClick(l->chkpwd, Qt::LeftButton, {}, QPoint(5, l->chkpwd->height() / 2));
        QVERIFY(!l->chkpwd->isChecked());
        QVERIFY(!l->chkauto->isChecked()); // forgetting the password ends the automatic login
        l->chkpwd->setChecked(true);
        QVERIFY(!l->chkauto->isChecked()); // remembering alone does not log in by itself
    }

    void emptyFields_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no user name") << ""
                                      << "secret"
                                      << "用户名不能为空！"
                                      << "edtusers";
        // With both fields empty the name is complained about first, and only that one prompt
        // appears.
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "用户名不能为空！"
                                 << "edtusers";
        QTest::newRow("no password") << "demo001"
                                     << ""
                                     << "用户密码不能为空！"
                                     << "edtpwd";
    }
    void emptyFields() {
        QFETCH(QString, user);
        QFETCH(QString, pwd);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Env env;
        env.acceptLogins();
        auto m = env.makeMain();
        Tfmlogin *l = m->loginWindow();
        l->edtusers->setText(user);
        l->edtpwd->setText(pwd);
        // The focus starts on the button, so finding it in an edit afterwards proves that the
        // complaint moved it there.
        l->btnlogin->setFocus();
        env.prompts.clear();
        QTest::mouseClick(l->btnlogin, Qt::LeftButton);
        QCOMPARE(env.prompts.entries.size(), 1);
        QCOMPARE(env.prompts.entries[0].kind, QStringLiteral("top1"));
        QCOMPARE(env.prompts.entries[0].caption, QStringLiteral("提示"));
        QCOMPARE(env.prompts.entries[0].text, message);
        // focusWidget() of the window names the child that would get the keys even if the window
        // is not the active one, as can happen offscreen.
        QVERIFY(l->focusWidget());
        QCOMPARE(l->focusWidget()->objectName(), focus);
        QCOMPARE(env.server.requestsTo(kLoginPath).size(), 0); // nothing is sent
        QVERIFY(!m->isVisible());
    }

    // Enter logs in from the edits and the check boxes; on a focused button it presses that button.
    void enterKey_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("logins");
        QTest::newRow("user name, Return") << "edtusers" << int(Qt::Key_Return) << 1;
        QTest::newRow("password, Return") << "edtpwd" << int(Qt::Key_Return) << 1;
        QTest::newRow("password, keypad Enter") << "edtpwd" << int(Qt::Key_Enter) << 1;
        QTest::newRow("remember box") << "chkpwd" << int(Qt::Key_Return) << 1;
        QTest::newRow("login button") << "btnlogin" << int(Qt::Key_Return) << 1;
        QTest::newRow("forgot-password button") << "btnFindPwd" << int(Qt::Key_Return) << 0;
    }
    void enterKey() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, logins);
        Env env;
        env.acceptLogins();
        auto m = env.makeMain();
        Tfmlogin *l = m->loginWindow();
        l->edtusers->setText(QStringLiteral("demo001"));
        l->edtpwd->setText(QStringLiteral("demo123456"));
        QWidget *w = l->findChild<QWidget *>(focus);
        QVERIFY(w);
        bool dialogShown = false;
        // Rows with no login expect the recovery dialog instead. Its handler has to be in place
        // before the key is sent, because the modal dialog keeps keyClick() from returning until
        // it is closed.
        if (!logins) {
            // The recovery dialog comes up modally; close it at once.
            onModal([&dialogShown](QDialog *d) {
                dialogShown = true;
                d->reject();
            });
        }
        // The keypad's Enter carries the keypad modifier on a real keyboard too, so a handler that
        // compares modifiers is tested with what it would really get.
        QTest::keyClick(w, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(int(env.server.requestsTo(kLoginPath).size()), logins);
        // The login count decides all three results: 1 means one request, a visible main window
        // and no dialog; 0 means no request, a hidden main window and the dialog.
        QCOMPARE(m->isVisible(), logins == 1);
        QCOMPARE(dialogShown, logins == 0);
    }

    void tabOrder() {
        Env env;
        auto m = env.makeMain();
        Tfmlogin *l = m->loginWindow();
        const QStringList expected{"edtusers", "edtpwd", "chkpwd",    "chkauto",
                                   "btnlogin", "btnreg", "btnFindPwd"};
        QStringList order;
        QWidget *w = l->edtusers;
        // The focus chain is a ring that also holds widgets Tab does not stop at, such as labels,
        // so the policy filters them out. The walk ends back at the first edit; the limit of 20
        // names ends it if the ring never leads back there.
        do {
            if (w->focusPolicy() & Qt::TabFocus) order << w->objectName();
            w = w->nextInFocusChain();
        } while (w != l->edtusers && order.size() < 20);
        QCOMPARE(order, expected);
    }

    // The caret starts where typing starts: the password once a user name is filled in.
    void firstFocus_data() {
        QTest::addColumn<QString>("savedUser");
        QTest::addColumn<QString>("focus");
        QTest::newRow("first start") << ""
                                     << "edtusers";
        QTest::newRow("known user") << "demo001"
                                    << "edtpwd";
    }
    void firstFocus() {
        // This local name hides the helper method savedUser() within the test.
        QFETCH(QString, savedUser);
        QFETCH(QString, focus);
        Env env;
        // Only the name is saved, with no password and both options off, so the name alone has to
        // move the caret to the password.
        if (!savedUser.isEmpty()) env.saveConfig(savedUser, QString(), false, false);
        auto m = env.makeMain();
        QVERIFY(m->loginWindow()->focusWidget());
        QCOMPARE(m->loginWindow()->focusWidget()->objectName(), focus);
    }

    // The empty-field check does not trim: a single blank counts as a name or a password, and it
    // travels to the service unchanged. The body is compared as a whole, so the order of the keys
    // and Sign as a string are fixed as well.
    void blanksCountAsEntries() {
        Env env;
        env.refuseLogins();
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral(" "), QStringLiteral(" "));
        QCOMPARE(env.server.requestsTo(kLoginPath).size(), 1);
        QCOMPARE(env.server.requestsTo(kLoginPath)[0].bodyText(),
                 QStringLiteral("{\"name\":\" \",\"pwd\":\" \",\"Sign\":\"0\"}"));
    }

    void refusedLogin_data() {
        QTest::addColumn<qvtest::ScriptedResponse>("reply");
        QTest::addColumn<QString>("message");
        // Only the service's own answer is a verdict on the name and password.
        QTest::newRow("refused") << qvtest::ScriptedResponse::d(0) << QStringLiteral("用户名或密码错误！");
        // This row and the next one bring no answer from the service itself, so the user must see
        // the general error text and not be told that the password is wrong.
        QTest::newRow("server error")
            << qvtest::ScriptedResponse::withStatus(500, "<html>oops</html>") << TCode::defaultErrText();
        QTest::newRow("connection closed")
            << qvtest::ScriptedResponse::closeWithoutReply() << TCode::defaultErrText();
    }
    void refusedLogin() {
        QFETCH(qvtest::ScriptedResponse, reply);
        QFETCH(QString, message);
        Env env;
        env.server.route(kLoginPath, reply);
        auto m = env.makeMain();
        env.prompts.clear();
        // Both options are ticked, so a configuration written in spite of the failure would show
        // up in the checks below.
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("wrong"), true, true);
        QCOMPARE(env.prompts.entries.size(), 1);
        QCOMPARE(env.prompts.entries[0].kind, QStringLiteral("plain"));
        QCOMPARE(env.prompts.entries[0].text, message);
        Tfmlogin *l = m->loginWindow();
        QVERIFY(l->isVisible());
        QCOMPARE(l->edtusers->text(), QStringLiteral("demo001")); // the texts stay
        QCOMPARE(l->edtpwd->text(), QStringLiteral("wrong"));
        QVERIFY(!m->isVisible());
        QVERIFY(!m->trayIconShown());
        QCOMPARE(savedUser(env).UserName, QString()); // nothing saved
        // The user in memory stays empty too: a failed attempt must not leave a name behind in the
        // running program.
        QCOMPARE(m->user().UserName, QString());
    }

    // Automatic login without remembering is left out, because the check boxes do not allow that
    // pair; see checkBoxCoupling().
    void successSavesConfig_data() {
        QTest::addColumn<bool>("rePwd");
        QTest::addColumn<bool>("autoLogin");
        QTest::newRow("remember and log in automatically") << true << true;
        QTest::newRow("remember") << true << false;
        QTest::newRow("forget") << false << false;
    }
    void successSavesConfig() {
        QFETCH(bool, rePwd);
        QFETCH(bool, autoLogin);
        Env env;
        env.acceptLogins();
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"), rePwd, autoLogin);
        QVERIFY(m->isVisible());
        QVERIFY(!m->loginWindow()->isVisible());
        QVERIFY(m->loginWindow()); // hidden, kept for the next log-out
        QVERIFY(m->trayIconShown());
        QVERIFY(!m->bclose);
        QCOMPARE(m->user().UserName, QStringLiteral("demo001"));
        // The running program keeps the password in all three rows, also when it is not to be
        // remembered. Only the file differs.
        QCOMPARE(m->user().PassWord, QStringLiteral("demo123456"));
        QCOMPARE(m->user().rePwd, rePwd);
        QCOMPARE(m->user().autoLogin, autoLogin);

        const tUserInfo saved = savedUser(env);
        QCOMPARE(saved.UserName, QStringLiteral("demo001"));
        // In the "forget" row the user in memory holds demo123456 while the file gives back an
        // empty password.
        QCOMPARE(saved.PassWord, rePwd ? QStringLiteral("demo123456") : QString());
        QCOMPARE(saved.rePwd, rePwd);
        QCOMPARE(saved.autoLogin, autoLogin);
        QFile cfg(env.cfgPath());
        // The raw bytes are searched here, while savedUser() goes through LoadPara(). In the rows
        // that remember, the password therefore comes back from the file although its plain text
        // does not occur in it.
        QVERIFY(cfg.open(QIODevice::ReadOnly));
        QVERIFY(!cfg.readAll().contains("demo123456")); // never in clear
    }

    // The service accepts the login, but the configuration cannot be written. The error has to
    // stop the login before the main window appears, so the user stays at the login window.
    void saveFailureStopsTheLogin() {
        Env env;
        env.acceptLogins();
        // A directory where client.cfg should be: the file cannot be written (also for root).
        QVERIFY(QDir(env.dir.path()).mkdir(QStringLiteral("client.cfg")));
        auto m = env.makeMain();
        env.prompts.clear();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"), true, false);
        QCOMPARE(env.prompts.entries.size(), 1);
        QCOMPARE(env.prompts.entries[0].kind, QStringLiteral("top3"));
        QVERIFY(env.prompts.entries[0].text.startsWith(QStringLiteral("Unable to write to ")));
        QVERIFY(!m->isVisible());
        QVERIFY(!m->trayIconShown());
        QVERIFY(m->loginWindow()->isVisible());
    }

    void autoLoginWaitsForTheProbe() {
        Env env;
        env.acceptLogins();
        env.saveConfig(QStringLiteral("demo001"), QStringLiteral("demo123456"), true, true);
        // The probe's request stays unanswered until the test lets it through.
        env.server.route("/check.txt", qvtest::ScriptedResponse::hang());
        auto m = env.makeMain(false);
        Tfmlogin *l = m->loginWindow();
        QCOMPARE(l->edtusers->text(), QStringLiteral("demo001"));
        QCOMPARE(l->edtpwd->text(), QStringLiteral("demo123456"));
        QVERIFY(l->chkpwd->isChecked());
        QVERIFY(l->chkauto->isChecked());

        // The probe is on its way: the log-in waits for it.
        QTRY_COMPARE(env.server.requestsTo("/check.txt").size(), 1);
        QCoreApplication::processEvents();
        QVERIFY(m->objCheckHost);
        QCOMPARE(env.server.requestsTo(kLoginPath).size(), 0); // never before the probe has ended
        QVERIFY(!m->isVisible());

        // The probe ends (its host answers, or the one candidate fails and is taken all the same).
        env.server.route("/check.txt", qvtest::ScriptedResponse::ok("OK\r\n", "text/plain"));
        env.server.closeAllConnections();
        QTRY_VERIFY_WITH_TIMEOUT(m->isVisible(), 10000);
        const auto logins = env.server.requestsTo(kLoginPath);
        QCOMPARE(logins.size(), 1);
        QVERIFY(!m->objCheckHost);
        QVERIFY(!l->isVisible());
        QCOMPARE(m->user().Money, QStringLiteral("100"));
    }

    void noAutoLoginWithoutTheOption() {
        Env env;
        env.acceptLogins();
        env.saveConfig(QStringLiteral("demo001"), QStringLiteral("demo123456"), true, false);
        auto m = env.makeMain();
        // Leaves time for an unwanted automatic login to arrive; without the wait the count of 0
        // would prove little.
        QTest::qWait(200);
        QCOMPARE(env.server.requestsTo(kLoginPath).size(), 0);
        QVERIFY(m->loginWindow()->isVisible());
        QCOMPARE(m->loginWindow()->edtpwd->text(), QStringLiteral("demo123456"));
    }

    void closingAtStartEndsTheProgram() {
        Env env;
        env.acceptLogins();
        auto m = env.makeMain();
        // The window is released after closing, so a QPointer is needed: it turns null by itself
        // where a plain pointer would dangle.
        QPointer<Tfmlogin> l = m->loginWindow();
        l->close();
        QCOMPARE(env.quitCount, 1);
        QVERIFY(!m->isVisible());
        QVERIFY(!m->trayIconShown());
        // The release may need a turn of the event loop, so the check waits for it.
        QTRY_VERIFY(!l); // released
        QVERIFY(!m->loginWindow());
    }

    void registrationLogsIn() {
        Env env;
        env.acceptLogins();
        env.server.route("/webservice.asmx/UserRegiste", qvtest::ScriptedResponse::d(QStringLiteral("1")));
        auto m = env.makeMain();
        // A static member, so the shorter pause stays in force for whatever runs later in this
        // program.
        Tfmlogin::regLoginPauseMs = 50;
        bool filled = false;
        // Set up before the click, because the click opens the dialog modally and returns only
        // when it has ended. A failing QVERIFY leaves only this lambda, and a dialog that never
        // comes up would not run it at all; the check of filled after the click covers both.
        onModal([&filled](QDialog *d) {
            auto *reg = qobject_cast<TfmReg *>(d);
            QVERIFY(reg);
            reg->edtuser->setText(QStringLiteral("newuser1"));
            reg->edtPwd->setText(QStringLiteral("pass1234"));
            // All six edits are tagged although only two of them are given a text here. This has
            // to happen before OK is clicked.
            for (QLineEdit *e :
                 {reg->edtuser, reg->edtPwd, reg->edtrePwd, reg->edtSePwd, reg->edtreSePwd, reg->edtEmail})
                e->setProperty("Tag", 1);
            filled = true;
            reg->btnOk->click();
        });
        m->loginWindow()->btnreg->click();
        QVERIFY(filled);
        // The success message comes first, then the login goes out with the new name and password
        // without the user typing them again.
        QCOMPARE(env.prompts.entries.first().text, QStringLiteral("恭喜您，注册用户成功！"));
        const auto logins = env.server.requestsTo(kLoginPath);
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins[0].bodyText(),
                 QStringLiteral("{\"name\":\"newuser1\",\"pwd\":\"pass1234\",\"Sign\":\"0\"}"));
        QCOMPARE(m->loginWindow()->edtusers->text(), QStringLiteral("newuser1"));
        QVERIFY(m->isVisible());
    }
};

QTEST_MAIN(TestLoginWindow)
#include "tst_LoginWindow.moc"
