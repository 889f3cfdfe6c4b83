#pragma once
// What the shell's window tests share: a temporary program directory behind a recording platform, recorded
// prompts, and a scripted service on loopback that answers the host probe.
#include "FakeClock.h"
#include "ModalKit.h"
#include "RecordingPlatform.h"
#include "RecordingPrompts.h"
#include "ScriptedServer.h"
#include "core/codes/ExtractionSettings.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "core/shell/ClientConfig.h"
#include "ui/shell/LoginWindow.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/NoticePopup.h"
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace shelltest {

inline const QByteArray kLoginPath = "/webservice.asmx/CheckLogin";
inline const QByteArray kUserInfoPath = "/webservice.asmx/GetUserInfo";

// The user information a successful GetUserInfo returns in these tests.
inline QJsonObject demoUserInfo(const QString &money = QStringLiteral("100")) {
    return QJsonObject{{QStringLiteral("Money"), money},
                       {QStringLiteral("LockMoney"), QStringLiteral("3")},
                       {QStringLiteral("MyLevel"), QStringLiteral("普通会员")},
                       {QStringLiteral("Point"), QStringLiteral("20")},
                       {QStringLiteral("PhoneNum"), QStringLiteral("10")},
                       {QStringLiteral("QQ"), QStringLiteral("10001")},
                       {QStringLiteral("EMail"), QStringLiteral("demo@quorvane.example")},
                       {QStringLiteral("Phone"), QStringLiteral("13912345678")},
                       {QStringLiteral("KCredit"), QStringLiteral("0")},
                       {QStringLiteral("UserType"), 0},
                       {QStringLiteral("Type"), 1}};
}

struct Env {
    QTemporaryDir dir;
    RecordingPlatform platform;
    RecordingPrompts prompts;
    qvtest::ScriptedServer server;
    int quitCount = 0;

    explicit Env(const QString &exeName = QStringLiteral("Quorvane")) {
        // The notice popup starts a web engine; its own tests turn it on again.
        qv::setNoticePopupsEnabled(false);
        platform.exePath = dir.filePath(exeName);
        platform.desktop = dir.filePath(QStringLiteral("Desktop"));
        server.listen();
        server.route("/check.txt", qvtest::ScriptedResponse::ok("OK\r\n", "text/plain"));
    }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }
    QString cfgPath() const { return qv::config::filePath(dir.path()); }
    // This environment's journal of live rentals (none is shared between tests).
    QString journalPath() const { return dir.filePath(QStringLiteral("rentals.json")); }

    void acceptLogins(const QJsonObject &info = demoUserInfo()) {
        server.route(kLoginPath, qvtest::ScriptedResponse::d(1).withHeader("Set-Cookie", "sid=abc; path=/"));
        server.route(kUserInfoPath, qvtest::ScriptedResponse::d(QString::fromUtf8(
                                        QJsonDocument(info).toJson(QJsonDocument::Compact))));
    }
    void refuseLogins() { server.route(kLoginPath, qvtest::ScriptedResponse::d(0)); }

    // Writes a client.cfg as an earlier successful login would have left it.
    void saveConfig(const QString &user, const QString &pwd, bool rePwd, bool autoLogin) {
        tUserInfo u;
        u.UserName = user;
        u.PassWord = pwd;
        u.rePwd = rePwd;
        u.autoLogin = autoLogin;
        TSysInfo sys;
        sys.setGetKey(TSysInfo::defaultGetKey());
        sys.setGetCodeTime(3);
        QVERIFY(qv::config::SavePara(dir.path(), u, sys).isEmpty());
    }

    // hosts: the service to probe; empty: this environment's scripted one.
    std::unique_ptr<TfmMain> makeMain(bool waitForProbe = true, const QString &hosts = {}) {
        TfmMain::Options o;
        o.hosts = hosts.isEmpty() ? host() : hosts;
        o.journalPath = journalPath();
        auto m = std::make_unique<TfmMain>(o);
        m->setQuitHandler([this] { ++quitCount; });
        m->setTrayAvailableOverride(1);
        if (waitForProbe) waitProbe(*m);
        return m;
    }

    static void waitProbe(TfmMain &m) { QTRY_VERIFY_WITH_TIMEOUT(!m.objCheckHost, 10000); }

    // Types into the login window and presses "登陆".
    static void login(TfmMain &m, const QString &user, const QString &pwd, bool rePwd = false,
                      bool autoLogin = false) {
        Tfmlogin *l = m.loginWindow();
        QVERIFY(l);
        l->edtusers->setText(user);
        l->edtpwd->setText(pwd);
        l->chkauto->setChecked(autoLogin);
        l->chkpwd->setChecked(rePwd);
        if (autoLogin) l->chkauto->setChecked(true);
        l->btnlogin->click();
    }
};

// A page tested without the main window: a scripted service, recorded prompts, and a service client and a
// user record (demo001) installed as the program's.
struct PageEnv {
    qvtest::ScriptedServer server;
    RecordingPrompts prompts;
    TCode code;
    tUserInfo user;

    PageEnv() {
        QVERIFY(server.listen());
        code.setmHost(server.baseUrl());
        user.UserName = QStringLiteral("demo001");
        user.PassWord = QStringLiteral("demo123456");
        qv::app().code = &code;
        qv::app().user = &user;
    }
    ~PageEnv() {
        if (qv::app().code == &code) qv::app().code = nullptr;
        if (qv::app().user == &user) qv::app().user = nullptr;
    }
};

using qvtest::onModal;

template <typename T> T *findIn(QWidget *w, const QString &name) {
    T *c = w->findChild<T *>(name);
    if (!c) qWarning("no child %s", qPrintable(name));
    return c;
}

} // namespace shelltest
