// The main road's first steps against quorvane-sim: probe, log in with the demo account, see the figures.
#include "ShellTestKit.h"
#include "SimHarness.h"
#include "ui/shell/RegistrationWindow.h"
#include <QLabel>
#include <QTimer>

using namespace shelltest;

class TestLoginFlow : public QObject {
    Q_OBJECT
    SimHarness m_sim;

    std::unique_ptr<TfmMain> start(Env &env) {
        TfmMain::Options o;
        o.hosts = m_sim.host();
        o.journalPath = env.journalPath();
        auto m = std::make_unique<TfmMain>(o);
        m->setQuitHandler([&env] { ++env.quitCount; });
        m->setTrayAvailableOverride(1);
        Env::waitProbe(*m);
        return m;
    }

  private slots:
    void initTestCase() { QVERIFY2(m_sim.open(), qPrintable(m_sim.errorString())); }
    void init() { QVERIFY(m_sim.reset()); }

    void demoAccountFigures() {
        Env env;
        auto m = start(env);
        // Shows that the probe settled on the simulator before any credentials are sent.
        QCOMPARE(qv::app().rootUrl, m_sim.rootUrl());
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"), true, false);
        QVERIFY(m->isVisible());
        QVERIFY(!qv::app().sessionCookie.isEmpty());
        // Finds a label by its object name. The name has to exist in the window, as the result is
        // used without a null check.
        auto text = [&m](const char *name) { return m->findChild<QLabel *>(QLatin1String(name))->text(); };
        QCOMPARE(text("lbUser"), QStringLiteral("用   户   名:  demo001"));
        QCOMPARE(text("lbMoney"), QStringLiteral("帐户余额:  100 元"));
        QCOMPARE(text("lblockmoney"), QStringLiteral("锁定金额： 0 元"));
        QCOMPARE(text("lbJf"), QStringLiteral("积          分:  20"));
        QCOMPARE(text("lbNum"), QStringLiteral("最大号码数:  10"));
        QCOMPARE(text("lbVip"), QStringLiteral("会员  等级:  普通会员"));
        QCOMPARE(m->findChild<QLabel *>(QStringLiteral("lbMoney"))->palette().color(QPalette::WindowText),
                 QColor(0, 128, 0));
        QCOMPARE(m->user().UserType, QStringLiteral("用户"));

        // A second start logs in by itself with the saved password once the probe has ended.
        m->btnLogoutClick();
        // The first window is gone before the configuration is written and the second one starts,
        // so the new window begins from the saved settings.
        m.reset();
        env.saveConfig(QStringLiteral("demo001"), QStringLiteral("demo123456"), true, true);
        auto again = start(env);
        // No Env::login() here: the window has to appear by itself, so the check waits up to 10 s
        // instead of looking once.
        QTRY_VERIFY_WITH_TIMEOUT(again->isVisible(), 10000);
        QCOMPARE(again->user().Money, QStringLiteral("100"));
    }

    void wrongPassword() {
        Env env;
        auto m = start(env);
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("not-the-password"));
        QCOMPARE(env.prompts.lastText(), QStringLiteral("用户名或密码错误！"));
        QVERIFY(!m->isVisible());
    }

    void registerAndLogIn() {
        Env env;
        auto m = start(env);
        // Shortens the pause to 50 ms. The value is static and is not put back, so it holds for
        // later windows in this process too.
        Tfmlogin::regLoginPauseMs = 50;
        onModal([](QDialog *d) {
            auto *reg = qobject_cast<TfmReg *>(d);
            QVERIFY(reg);
            // setText() moves no focus, so the FocusOut a user would cause by tabbing on is sent
            // by hand. sendEvent() delivers it at once, so a field's leave handling is done before
            // the next one is filled.
            auto enter = [](QLineEdit *e, const QString &t) {
                e->setText(t);
                QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                QCoreApplication::sendEvent(e, &out);
            };
            enter(reg->edtuser, QStringLiteral("e2euser01"));
            enter(reg->edtPwd, QStringLiteral("pass1234"));
            enter(reg->edtrePwd, QStringLiteral("pass1234"));
            enter(reg->edtSePwd, QStringLiteral("safe1234"));
            enter(reg->edtreSePwd, QStringLiteral("safe1234"));
            enter(reg->edtEmail, QStringLiteral("e2e@user.example"));
            reg->btnOk->click(); // a registration that stays up is ended by onModal; the checks below fail
        });
        // The registration dialog runs inside this click, so the handler above must already be
        // set, and the log-in that follows can be checked directly afterwards.
        m->loginWindow()->btnreg->click();
        QVERIFY2(m->isVisible(), qPrintable(env.prompts.texts().join(QLatin1Char('|'))));
        QCOMPARE(m->user().UserName, QStringLiteral("e2euser01"));
    }
};

QTEST_MAIN(TestLoginFlow)
#include "tst_LoginFlow.moc"
