#include "RecordingNotifier.h"
#include "ShellTestKit.h"
#include "TestCertificates.h"
#include "core/codes/NumberTask.h"
#include "core/codes/RentalJournal.h"
#include "core/platform/AppSettings.h"
#include "core/shell/ServiceText.h"
#include "core/update/HostProbe.h"
#include "ui/codes/CodePage.h"
#include "ui/codes/NumberTaskFrame.h"
#include "ui/widgets/GroupBar.h"
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>

using namespace shelltest;

class TestMainWindow : public QObject {
    Q_OBJECT
  private:
    static QTabWidget *tabs(TfmMain &m) { return findIn<QTabWidget>(&m, QStringLiteral("RzPageControl1")); }
    // Navigation entries are plain buttons and are found by object name, so renaming one in the
    // window breaks these tests.
    static QPushButton *item(TfmMain &m, const QString &name) { return findIn<QPushButton>(&m, name); }
    // The colour the label paints its text in.
    static QColor colourOf(QLabel *l) { return l->palette().color(l->foregroundRole()); }

  private slots:
    void title_data() {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("title");
        QTest::newRow("linux name") << "Quorvane"
                                    << "Quorvane V1.0";
        QTest::newRow("windows name") << "Quorvane.exe"
                                      << "Quorvane V1.0";
        // Only the .exe at the end is dropped; the dot inside the name stays, so abc.def.exe
        // becomes abc.def.
        QTest::newRow("dots inside") << "abc.def.exe"
                                     << "abc.def V1.0";
        // Nothing is left once the extension is gone, so the built-in name takes its place.
        QTest::newRow("only an extension") << ".exe"
                                           << "Quorvane V1.0";
    }
    void title() {
        QFETCH(QString, exe);
        QFETCH(QString, title);
        Env env(exe);
        auto m = env.makeMain(false);
        QCOMPARE(m->windowTitle(), title);
        QCOMPARE(m->trayIcon()->toolTip(), title);
        // Cuts the five characters of " V1.0" off again: "abc.def V1.0" gives "abc.def", the bare
        // name expected in the places below.
        const QString name = title.chopped(5);
        QCOMPARE(m->MyExeAppName, name);
        QCOMPARE(qv::app().appName, name);
        QCOMPARE(m->loginWindow()->windowTitle(), name + QStringLiteral(" 用户登录"));
        QVERIFY(!m->isVisible());
        QVERIFY(m->loginWindow()->isVisible());
    }

    // The start has two phases. The shared program state is filled in at once, but the service
    // address stays empty until the host probe has ended, so nothing may build an address from it
    // earlier.
    void startUpSetsProgramState() {
        Env env;
        auto m = env.makeMain(false);
        QVERIFY(m->objCheckHost);
        QVERIFY(qv::app().rootUrl.isEmpty()); // until the probe ends
        // This and the next check compare addresses: the program state points at the main window's
        // own objects and holds no copies, so a change to the user is seen everywhere.
        QCOMPARE(qv::app().code, m->code());
        QCOMPARE(qv::app().user, &m->user());
        QVERIFY(qv::app().sysInfo);
        QVERIFY(qv::app().plugin);
        Env::waitProbe(*m);
        const QString root = QStringLiteral("http://%1/").arg(env.host());
        QCOMPARE(qv::app().rootUrl, root);
        QCOMPARE(m->code()->mHost(), root);
        QVERIFY(!m->isVisible());
        QVERIFY(!m->trayIconShown());
        // bclose is true while the main window is hidden and false while it is shown.
        // closeSendsToTray() shows what it decides.
        QVERIFY(m->bclose);
    }

    // An https host of the list is the service root over TLS: the probe's host, the client's calls.
    void httpsHostIsTheRoot() {
        static const qvtest::TestCertificates certs;
        QVERIFY(certs.isValid());
        qv::AppSettings settings = qv::AppSettings::builtIn();
        settings.caFile = certs.caFile();
        qv::AppSettings::setInstance(settings);
        Env env;
        qvtest::ScriptedServer tls;
        tls.useTls(certs.serverConfiguration(qvtest::TestCertificates::Good));
        QVERIFY(tls.listen());
        tls.route("/check.txt", qvtest::ScriptedResponse::ok("OK\r\n", "text/plain"));
        const QString host = QStringLiteral("https://127.0.0.1:%1").arg(tls.port());
        auto m = env.makeMain(true, host + QLatin1Char('|') + env.host());
        qv::AppSettings::setInstance(qv::AppSettings::builtIn());
        QCOMPARE(qv::app().rootUrl, host + QLatin1Char('/'));
        QCOMPARE(m->code()->mHost(), host + QLatin1Char('/'));
        QCOMPARE(env.server.requestCount(), 0);
    }

    // With TLS demanded, a plain host is not asked, not kept, and the user is told why.
    void requireTlsRefusesPlainHost() {
        qv::AppSettings settings = qv::AppSettings::builtIn();
        settings.requireTls = true;
        qv::AppSettings::setInstance(settings);
        Env env;
        auto m = env.makeMain(true);
        qv::AppSettings::setInstance(qv::AppSettings::builtIn());
        QVERIFY(qv::app().rootUrl.isEmpty());
        QVERIFY(m->code()->mHost().isEmpty());
        QTRY_COMPARE(env.prompts.lastText(), TCheckHost::plainRefusedText(env.host()));
        QCOMPARE(env.server.requestCount(), 0);
    }

    void groupBar() {
        Env env;
        auto m = env.makeMain(false);
        auto *bar = findIn<qv::GroupBar>(m.get(), QStringLiteral("RzGroupBar1"));
        QVERIFY(bar);
        QStringList captions;
        for (auto *g : bar->groups())
            captions << g->caption();
        QCOMPARE(captions, QStringList({"用户信息", "功能列表", "记录查询", "系统设置"}));
        QVERIFY(bar->groups().first()->findChild<QWidget *>(QStringLiteral("panJf")));
        // This list and the texts below run in parallel, so an entry added to one needs its
        // partner at the same index in the other. The object names do not follow the order on
        // screen: the fourth group comes before the third.
        const QStringList items = {"RzGroup2Items0", "RzGroup2Items1", "RzGroup2Items2",
                                   "RzGroup2Items3", "RzGroup4Items0", "RzGroup4Items2",
                                   "RzGroup3Items0", "RzGroup3Items1", "RzGroup3Items4"};
        const QStringList texts = {"获取验证码", "项目管理", "添加项目", "专属对接", "资金记录",
                                   "短信记录",   "参数设置", "在线充值", "用户管理"};
        for (int i = 0; i < items.size(); ++i) {
            auto *b = item(*m, items[i]);
            QVERIFY2(b, qPrintable(items[i]));
            QCOMPARE(b->text(), texts[i]);
        }
        for (const char *name : {"lbUser", "lbVip", "lbJf", "lbMoney", "lblockmoney", "lbNum"})
            QVERIFY2(findIn<QLabel>(m.get(), QLatin1String(name)), name);
        QVERIFY(findIn<QPushButton>(m.get(), QStringLiteral("btnLogout")));
        QVERIFY(findIn<QTabWidget>(m.get(), QStringLiteral("RzPageControl1")));
        // The banner panel with its picture exists but stays hidden.
        auto *panLogo = findIn<QWidget>(m.get(), QStringLiteral("panLogo"));
        QVERIFY(panLogo);
        // The main window itself is hidden here, so isVisible() would be false for any child.
        // isVisibleTo() tells whether the panel would show if the window did.
        QVERIFY(!panLogo->isVisibleTo(m.get()));
        QVERIFY(panLogo->findChild<QLabel *>(QStringLiteral("imLogo")));
    }

    // The kind is the number the window keeps for a page and as the data of its tab. The tab's
    // caption can differ from the text of the entry that opens it: 资金记录 opens a tab named 现金记录.
    // The first entry, the code page, has tests of its own below.
    void navigation_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::newRow("项目管理") << "RzGroup2Items1" << 2 << "项目管理";
        QTest::newRow("添加项目") << "RzGroup2Items2" << 7 << "添加项目";
        QTest::newRow("专属对接") << "RzGroup2Items3" << 8 << "专属对接";
        QTest::newRow("资金记录") << "RzGroup4Items0" << 9 << "现金记录";
        QTest::newRow("短信记录") << "RzGroup4Items2" << 5 << "短信记录查询";
        QTest::newRow("参数设置") << "RzGroup3Items0" << 3 << "参数设置";
        QTest::newRow("在线充值") << "RzGroup3Items1" << 4 << "在线充值";
        QTest::newRow("用户管理") << "RzGroup3Items4" << 6 << "用户管理";
    }
    void navigation() {
        QFETCH(QString, item);
        QFETCH(int, kind);
        QFETCH(QString, caption);
        Env env;
        auto m = env.makeMain();
        QTabWidget *t = tabs(*m);
        QCOMPARE(t->count(), 0); // no page opens by itself

        // Another page first, so that re-activation has something to switch from.
        m->OpenPage(kind == TfmMain::Docking ? TfmMain::ProjectList : TfmMain::Docking);
        // The fetched column hides the helper of the same name, hence this->item().
        QTest::mouseClick(this->item(*m, item), Qt::LeftButton);
        QCOMPARE(t->count(), 2);
        QWidget *first = m->page(kind);
        QVERIFY(first);
        QCOMPARE(t->currentWidget(), first);
        QCOMPARE(t->tabText(1), caption);
        QCOMPARE(t->tabBar()->tabData(1).toInt(), kind);
        // The mark tells this page object from a later one. Comparing addresses would not be
        // enough, because a new page may be given the memory of the deleted one.
        first->setProperty("marker", true);

        t->setCurrentIndex(0);
        QTest::mouseClick(this->item(*m, item), Qt::LeftButton);
        QCOMPARE(t->count(), 2); // twice: still one tab of the kind, made active
        QCOMPARE(t->currentWidget(), first);
        QCOMPARE(m->page(kind), first);

        // Sends the signal that a click on the tab's close button would send.
        emit t->tabCloseRequested(1);
        QCOMPARE(t->count(), 1);
        QVERIFY(!m->page(kind)); // the reference clears when the tab closes

        QTest::mouseClick(this->item(*m, item), Qt::LeftButton);
        QCOMPARE(t->count(), 2);
        QVERIFY(m->page(kind));
        QVERIFY(!m->page(kind)->property("marker").isValid()); // a fresh window
        QCOMPARE(t->currentIndex(), 1);
    }

    void pageFactoryHook() {
        Env env;
        auto m = env.makeMain();
        int made = 0;
        // The factory is set for the class and not for one window, so it would also serve windows
        // made by later tests.
        TfmMain::setPageFactory(TfmMain::Docking, [&made](QWidget *parent) {
            ++made;
            auto *w = new QWidget(parent);
            w->setObjectName(QStringLiteral("fakeDocking"));
            w->setWindowTitle(QStringLiteral("专属对接窗口"));
            return w;
        });
        QWidget *w = m->OpenPage(TfmMain::Docking);
        // Taken back before the first check, because a failing check leaves the test at once. The
        // factory would otherwise stay behind with a reference to a local variable that no longer
        // exists.
        TfmMain::setPageFactory(TfmMain::Docking, {});
        QCOMPARE(made, 1);
        QCOMPARE(w->objectName(), QStringLiteral("fakeDocking"));
        // The factory sets no Tag, so it was OpenPage() that wrote the kind into the page.
        QCOMPARE(w->property("Tag").toInt(), 8);
        QCOMPARE(tabs(*m)->tabText(0), QStringLiteral("专属对接窗口"));
        // The tab follows the title for as long as the page lives, not only at the moment of
        // opening.
        w->setWindowTitle(QStringLiteral("新标题"));
        QCOMPARE(tabs(*m)->tabText(0), QStringLiteral("新标题"));
        delete w; // a page that goes away by itself takes its tab and its reference with it
        QCOMPARE(tabs(*m)->count(), 0);
        QVERIFY(!m->page(TfmMain::Docking));
    }

    // The panel shows the texts and the money colour of the shell's rules (all their cases: the logic test);
    // one low and one sufficient balance show that the colour reaches the label.
    void freshUser_data() {
        QTest::addColumn<QString>("money");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("1 is low") << "1" << QColor(255, 0, 0);
        QTest::newRow("2 is enough") << "2" << QColor(0, 128, 0);
    }
    // No login is needed: the fields are filled in by hand and FreshUser() only carries them to
    // the labels. The blanks inside the captions belong to the expected texts.
    void freshUser() {
        QFETCH(QString, money);
        QFETCH(QColor, colour);
        Env env;
        auto m = env.makeMain(false);
        auto *btn = findIn<QPushButton>(m.get(), QStringLiteral("btnLogout"));
        QVERIFY(!btn->isVisibleTo(m.get())); // hidden until the first refresh
        tUserInfo &u = m->user();
        u.UserName = QStringLiteral("demo001");
        u.Money = money;
        u.LockMoney = QStringLiteral("3.5");
        u.VipJiFeng = QStringLiteral("20");
        u.MaxMobNum = QStringLiteral("10");
        u.VipLevel = QStringLiteral("普通会员");
        m->FreshUser();

        auto *lbUser = findIn<QLabel>(m.get(), QStringLiteral("lbUser"));
        auto *lbMoney = findIn<QLabel>(m.get(), QStringLiteral("lbMoney"));
        QCOMPARE(lbUser->text(), QStringLiteral("用   户   名:  demo001"));
        QCOMPARE(colourOf(lbUser), QColor(0, 0, 255));
        QCOMPARE(lbMoney->text(), QStringLiteral("帐户余额:  ") + money + QStringLiteral(" 元"));
        // The limit lies between the two rows: a balance of 1 is painted red, one of 2 green.
        QCOMPARE(colourOf(lbMoney), colour);
        QCOMPARE(findIn<QLabel>(m.get(), QStringLiteral("lblockmoney"))->text(),
                 QStringLiteral("锁定金额： 3.5 元"));
        QCOMPARE(findIn<QLabel>(m.get(), QStringLiteral("lbJf"))->text(),
                 QStringLiteral("积          分:  20"));
        QCOMPARE(findIn<QLabel>(m.get(), QStringLiteral("lbNum"))->text(), QStringLiteral("最大号码数:  10"));
        auto *lbVip = findIn<QLabel>(m.get(), QStringLiteral("lbVip"));
        QCOMPARE(lbVip->text(), QStringLiteral("会员  等级:  普通会员"));
        QCOMPARE(colourOf(lbVip), QColor(231, 122, 24));
        QVERIFY(btn->isVisibleTo(m.get()));
        // The button sits five pixels to the right of the name, so it has to be placed after the
        // label has taken the width of the new text.
        QCOMPARE(btn->x(), lbUser->x() + lbUser->width() + 5);
    }

    void formShowFillsThePanel() {
        Env env;
        env.acceptLogins(demoUserInfo(QStringLiteral("88")));
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        QVERIFY(m->isVisible());
        QVERIFY(!m->bclose);
        QVERIFY(m->trayIconShown());
        // The cookie is kept as the server sent it, attributes included.
        QCOMPARE(qv::app().sessionCookie, QStringLiteral("sid=abc; path=/"));
        QCOMPARE(m->user().Money, QStringLiteral("88"));
        QCOMPARE(m->user().UserType, QStringLiteral("用户"));
        QCOMPARE(m->user().UserStatu, QStringLiteral("正常使用"));
        QCOMPARE(findIn<QLabel>(m.get(), QStringLiteral("lbMoney"))->text(),
                 QStringLiteral("帐户余额:  88 元"));
        QCOMPARE(findIn<QLabel>(m.get(), QStringLiteral("lbVip"))->text(),
                 QStringLiteral("会员  等级:  普通会员"));

        // A failed user information call empties the figures; the name and the login options stay.
        env.server.route(kUserInfoPath, qvtest::ScriptedResponse::withStatus(500));
        // Hiding and restoring is what makes the window ask for the figures a second time, now
        // with a failing server.
        m->hide();
        m->RestoreMainWin();
        QCOMPARE(m->user().Money, QString());
        QCOMPARE(m->user().UserName, QStringLiteral("demo001"));
        QCOMPARE(findIn<QLabel>(m.get(), QStringLiteral("lbMoney"))->text(),
                 QStringLiteral("帐户余额:   元"));
        // An empty balance counts as low and is painted red like the balance of 1 in freshUser(),
        // while the text keeps its caption and its unit around the gap.
        QCOMPARE(colourOf(findIn<QLabel>(m.get(), QStringLiteral("lbMoney"))), QColor(255, 0, 0));
        QCOMPARE(env.server.requestsTo(kUserInfoPath).size(), 2); // restoring refreshes the figures
    }

    // A user information reply is the service's text: rich text, a link, a local image and a fake balance
    // in it are shown as the characters they are.
    void hostileUserInformationShowsAsText() {
        Env env;
        QJsonObject info = demoUserInfo(QStringLiteral("<b style=\"color:red\">99999</b>"));
        info[QStringLiteral("MyLevel")] = QStringLiteral("<a href=\"http://evil.example/\">钻石会员</a>");
        info[QStringLiteral("Point")] = QStringLiteral("<img src=\"file:///etc/hostname\">");
        info[QStringLiteral("LockMoney")] = QStringLiteral("<h1>0</h1><br>帐户余额: 88888 元");
        info[QStringLiteral("PhoneNum")] = QStringLiteral("<table><tr><td>10</td></tr></table>");
        env.acceptLogins(info);
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        QVERIFY(m->isVisible());
        const QList<QPair<const char *, QString>> shown = {
            {"lbMoney", QStringLiteral("<b style=\"color:red\">99999</b>")},
            {"lbVip", QStringLiteral("<a href=\"http://evil.example/\">钻石会员</a>")},
            {"lbJf", QStringLiteral("<img src=\"file:///etc/hostname\">")},
            {"lblockmoney", QStringLiteral("<h1>0</h1><br>帐户余额: 88888 元")},
            {"lbNum", QStringLiteral("<table><tr><td>10</td></tr></table>")},
        };
        for (const auto &[name, text] : shown) {
            auto *l = findIn<QLabel>(m.get(), QString::fromLatin1(name));
            QVERIFY2(l->textFormat() == Qt::PlainText, name);
            QVERIFY2(l->text().contains(text), qPrintable(l->text()));
            QVERIFY2(!l->openExternalLinks(), name);
        }
    }

    // Texts of any length: the panel lays out their start only.
    void longUserFiguresAreBounded() {
        Env env;
        auto m = env.makeMain(false);
        tUserInfo &u = m->user();
        u.UserName = QString(15 << 20, QLatin1Char('n'));
        u.Money = QString(900000, QLatin1Char('9'));
        u.VipLevel = QString(900000, QChar(u'级'));
        m->FreshUser();
        for (const char *name : {"lbUser", "lbMoney", "lbVip"}) {
            auto *l = findIn<QLabel>(m.get(), QString::fromLatin1(name));
            QVERIFY2(l->text().size() <= qv::ServiceEntryChars, name);
            QVERIFY2(l->text().endsWith(QStringLiteral("…")), name);
        }
        QCOMPARE(m->user().UserName.size(), qsizetype(15 << 20)); // the record keeps it whole
    }

    // Follows bclose through one round: the first close hides the window and sets it, restoring
    // clears it, the next close hides again, and a close while hidden is accepted and quits.
    void closeSendsToTray() {
        Env env;
        env.acceptLogins();
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        m->OpenPage(TfmMain::Records);
        QVERIFY(m->isVisible());
        QVERIFY(!m->close()); // the title-bar close only hides
        QVERIFY(!m->isVisible());
        QVERIFY(m->bclose);
        QVERIFY(m->trayIconShown());
        QCOMPARE(env.quitCount, 0);
        QVERIFY(m->page(TfmMain::Records)); // hiding closes no page

        // "显示主界面" brings it back with its tabs.
        m->trayMenu()->findChild<QAction *>(QStringLiteral("N8"))->trigger();
        QVERIFY(m->isVisible());
        // Without this reset the next click on the title bar's close button would end the program
        // instead of hiding the window.
        QVERIFY(!m->bclose);
        QCOMPARE(tabs(*m)->count(), 1);

        // In the tray, a close request really ends the program.
        QVERIFY(!m->close());
        // close() returns true only when the window accepts the event, so this second call in a
        // row is the one that really closes.
        QVERIFY(m->close());
        QCOMPARE(env.quitCount, 1);
    }

    void closeWithoutTrayAsks() {
        Env env;
        env.acceptLogins();
        auto m = env.makeMain();
        // Makes the window behave as if the desktop had no tray, whatever the machine running the
        // test offers.
        m->setTrayAvailableOverride(0);
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        // 2 stands for Cancel and 1 for OK, as the rows of exitFromTray_data() name them.
        env.prompts.topAnswers.enqueue(2);
        QVERIFY(!m->close());
        QVERIFY(m->isVisible()); // nothing to come back from: the window stays
        QCOMPARE(env.prompts.entries.last().kind, QStringLiteral("top4"));
        QCOMPARE(env.quitCount, 0);
        env.prompts.topAnswers.enqueue(1);
        m->close();
        QCOMPARE(env.quitCount, 1);
    }

    void exitFromTray_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("quits");
        QTest::newRow("Cancel") << 2 << 0;
        QTest::newRow("OK") << 1 << 1;
    }
    // The executable has a dot in its name, so the question also shows that the program's name is
    // used as title() expects it.
    void exitFromTray() {
        QFETCH(int, answer);
        QFETCH(int, quits);
        Env env("abc.def.exe");
        env.acceptLogins();
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        env.prompts.clear();
        env.prompts.topAnswers.enqueue(answer);
        m->trayMenu()->findChild<QAction *>(QStringLiteral("N10"))->trigger();
        QCOMPARE(env.prompts.entries.size(), 1);
        QCOMPARE(env.prompts.entries[0].kind, QStringLiteral("top4"));
        QCOMPARE(env.prompts.entries[0].caption, QStringLiteral("提示"));
        QCOMPARE(env.prompts.entries[0].text, QStringLiteral("确定要退出abc.def吗？"));
        QCOMPARE(env.quitCount, quits);
        // Cancel leaves the window as it was; OK hides it and asks to quit once.
        QCOMPARE(m->isVisible(), quits == 0);
    }

    void trayMenu() {
        Env env;
        auto m = env.makeMain(false);
        QStringList texts;
        for (QAction *a : m->trayMenu()->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // The running version first, as the title says it, and not a command.
        QCOMPARE(texts, QStringList({m->windowTitle(), "-", "显示主界面", "-", "退出"}));
        QVERIFY(m->windowTitle().endsWith(QStringLiteral(" V1.0")));
        QVERIFY(!m->trayMenu()->actions().first()->isEnabled());
        QCOMPARE(m->trayIcon()->contextMenu(), m->trayMenu());
    }

    void logout_data() {
        QTest::addColumn<bool>("rePwd");
        QTest::newRow("password remembered") << true;
        QTest::newRow("password not remembered") << false;
    }
    // The one column sets both login options, so the first row starts with automatic login on and
    // the second with everything off. In both rows logging out has to switch automatic login off
    // in memory and to empty the tabs.
    void logout() {
        QFETCH(bool, rePwd);
        Env env;
        env.acceptLogins();
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"), rePwd, rePwd);
        QVERIFY(m->isVisible());
        QCOMPARE(m->user().autoLogin, rePwd);
        m->OpenPage(TfmMain::Records);

        QTest::mouseClick(findIn<QPushButton>(m.get(), QStringLiteral("btnLogout")), Qt::LeftButton);
        QVERIFY(!m->isVisible());
        QVERIFY(!m->trayIconShown());
        QVERIFY(!m->user().autoLogin);
        Tfmlogin *l = m->loginWindow();
        QVERIFY(l && l->isVisible());
        QCOMPARE(l->edtusers->text(), QStringLiteral("demo001"));
        // The login window is filled from what was to be remembered: in the second row the name
        // comes back, but the password stays empty although the session had used it.
        QCOMPARE(l->edtpwd->text(), rePwd ? QStringLiteral("demo123456") : QString());
        QCOMPARE(l->chkpwd->isChecked(), rePwd);
        QVERIFY(!l->chkauto->isChecked());
        // The pages belong to the account: the next user starts without them.
        QVERIFY(!m->page(TfmMain::Records));
        QCOMPARE(m->pageControl()->count(), 0);
        // The automatic login reaches client.cfg only at the next login.
        tUserInfo saved;
        TSysInfo sys;
        qv::config::LoadPara(env.dir.path(), saved, sys);
        // In the first row memory already says false while the file still says true.
        QCOMPARE(saved.autoLogin, rePwd);

        // Closing the login window now ends the program.
        l->close();
        QCOMPARE(env.quitCount, 1);
    }

    // A page's own handler logs out (the password change confirmed by Enter is the real one): every page
    // closes, with others open, while that handler is still on the stack.
    void logOutFromInsideAPage_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("password change confirmed by Enter") << int(TfmMain::UserManage);
        QTest::newRow("code page") << int(TfmMain::CodePage);
        QTest::newRow("project list") << int(TfmMain::ProjectList);
        QTest::newRow("add project") << int(TfmMain::AddProject);
        QTest::newRow("docking") << int(TfmMain::Docking);
        QTest::newRow("fund records") << int(TfmMain::Records);
        QTest::newRow("sms records") << int(TfmMain::SmsList);
        QTest::newRow("settings") << int(TfmMain::Params);
        QTest::newRow("recharge") << int(TfmMain::Recharge);
    }
    void logOutFromInsideAPage() {
        QFETCH(int, kind);
        Env env;
        env.acceptLogins();
        env.server.route("/webservice.asmx/Changesp", qvtest::ScriptedResponse::d(true));
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        for (int k : {TfmMain::Records, TfmMain::SmsList, TfmMain::Params, TfmMain::CodePage})
            if (k != kind) m->OpenPage(k);
        QWidget *page = m->OpenPage(kind);
        QVERIFY(page);
        QLineEdit *edit = nullptr;
        if (kind == TfmMain::UserManage) {
            auto *safe = page->findChild<QRadioButton *>(QStringLiteral("rzrdbtnSafe"));
            QVERIFY(safe);
            safe->setChecked(true);
            page->findChild<QLineEdit *>(QStringLiteral("edtOldPwd"))->setText(QStringLiteral("demo123456"));
            page->findChild<QLineEdit *>(QStringLiteral("edtPwd"))->setText(QStringLiteral("abcdef"));
            edit = page->findChild<QLineEdit *>(QStringLiteral("edtRePwd"));
            edit->setText(QStringLiteral("abcdef"));
        } else {
            edit = new QLineEdit(page);
            connect(edit, &QLineEdit::returnPressed, m.get(), &TfmMain::btnLogoutClick);
        }
        QPointer<QWidget> watched(page);
        // A slot after the page's own on the same key press: it runs only if the page's handler left the
        // edit alive under it.
        bool editAliveAfterHandler = false;
        QPointer<QLineEdit> watchedEdit(edit);
        connect(edit, &QLineEdit::returnPressed, this, [&] { editAliveAfterHandler = bool(watchedEdit); });
        env.prompts.clear();
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(editAliveAfterHandler);
        if (kind == TfmMain::UserManage)
            QVERIFY(env.prompts.texts().contains(QStringLiteral("密码修改成功，请重新登陆！！")));
        QVERIFY(!m->isVisible());
        QCOMPARE(m->pageControl()->count(), 0);
        QVERIFY(!m->page(kind));
        QVERIFY(m->loginWindow() && m->loginWindow()->isVisible());
        // Freed once the handler has returned.
        QTRY_VERIFY(!watched);
    }

    void logoutWithRentedNumbers_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("loggedOut");
        QTest::newRow("keep the numbers: stay logged in") << 2 << false;
        QTest::newRow("release them: log out") << 1 << true;
    }
    // Logging out with numbers still held asks first. Answer 2 changes nothing: the window and the
    // code page stay and no release is sent. Answer 1 sends one release, closes the page and logs
    // out.
    void logoutWithRentedNumbers() {
        QFETCH(int, answer);
        QFETCH(bool, loggedOut);
        Env env;
        env.acceptLogins();
        env.server.route("/webservice.asmx/DisposeNum", qvtest::ScriptedResponse::d(QStringLiteral(
                                                            R"({"code":0,"money":"1","lockmoney":"0"})")));
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        auto *page = qobject_cast<tfrmcode *>(m->OpenPage(TfmMain::CodePage));
        QVERIFY(page);
        // Adds the frame directly, so a number counts as held without a rental having to be
        // scripted.
        page->AddFrame(QStringLiteral("13800000001"), false);
        env.prompts.clear();
        env.prompts.topAnswers.enqueue(answer);
        QTest::mouseClick(findIn<QPushButton>(m.get(), QStringLiteral("btnLogout")), Qt::LeftButton);
        QCOMPARE(env.prompts.entries.first().text,
                 QStringLiteral("释放号码会同时停止任务，是否释放所有号码？"));
        QCOMPARE(m->isVisible(), !loggedOut);
        QCOMPARE(bool(m->page(TfmMain::CodePage)), !loggedOut);
        QCOMPARE(env.server.requestsTo("/webservice.asmx/DisposeNum").size(), loggedOut ? 1 : 0);
    }

    void sessionGoneOffersLogIn() {
        Env env;
        env.acceptLogins();
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        env.server.route("/webservice.asmx/GetPros_User", qvtest::ScriptedResponse::d(QStringLiteral("0")));
        env.server.route("/webservice.asmx/GetProvince", qvtest::ScriptedResponse::d(QStringLiteral("0")));
        env.prompts.clear();
        env.prompts.topAnswers.enqueue(1);
        m->OpenPage(TfmMain::CodePage); // two calls meet the marker: one question
        QTRY_VERIFY(m->loginWindow() && m->loginWindow()->isVisible());
        int asked = 0;
        for (const auto &e : env.prompts.entries)
            if (e.text.contains(QStringLiteral("重新登录"))) ++asked;
        QCOMPARE(asked, 1);
        // Not a log-out: the window and its pages stay behind the log-in window.
        QVERIFY(m->isVisible());
        QVERIFY(m->page(TfmMain::CodePage));
        QVERIFY(m->renewingSession());
        // Logged in again as the same user: the page is still there, and the new session is the posters'.
        env.server.route(kLoginPath,
                         qvtest::ScriptedResponse::d(1).withHeader("Set-Cookie", "sid=renewed; path=/"));
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        QVERIFY(!m->renewingSession());
        QVERIFY(!m->loginWindow()->isVisible());
        QVERIFY(m->isVisible());
        QVERIFY(m->page(TfmMain::CodePage));
        QVERIFY(qv::app().sessionCookie.startsWith(QStringLiteral("sid=renewed")));
    }

    // While the question is open (its own event loop runs) more calls and polls meet the marker: nothing
    // more is asked.
    void secondMarkerDuringTheQuestionAsksNothing() {
        Env env;
        env.acceptLogins();
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        env.prompts.clear();
        env.prompts.topAnswers.enqueue(2);
        int hooks = 0;
        env.prompts.whileOpen = [&](const RecordingPrompts::Entry &) {
            if (++hooks > 1) return;
            emit m->code()->sessionLost();
            bool turned = false;
            QTimer::singleShot(0, [&] { turned = true; });
            QTRY_VERIFY(turned);
        };
        emit m->code()->sessionLost();
        QTRY_COMPARE(env.prompts.entries.size(), 1);
        QTest::qWait(0);
        QCOMPARE(env.prompts.mostOpen, 1);
        QCOMPARE(env.prompts.entries.size(), 1);
        QCOMPARE(env.prompts.entries[0].text,
                 QStringLiteral("登录已失效，请重新登录！是否现在打开登录窗口？"));
    }

    // An account reading asked for before the renewal answers after it that the session is gone: that was the
    // old session, and nothing more is asked.
    void readingOfTheOldSessionAsksNothing() {
        Env env;
        env.acceptLogins();
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        env.server.enqueue(kUserInfoPath, qvtest::ScriptedResponse::delayed(
                                              300, qvtest::ScriptedResponse::d(QStringLiteral("0"))));
        QSignalSpy readings(m->code(), &TCode::userInfoArrived);
        m->RefreshUser();
        QTRY_COMPARE(env.server.requestsTo(kUserInfoPath).size(), 2);
        env.prompts.clear();
        env.prompts.topAnswers.enqueue(1);
        emit m->code()->sessionLost();
        QTRY_VERIFY(m->renewingSession());
        env.server.route(kLoginPath,
                         qvtest::ScriptedResponse::d(1).withHeader("Set-Cookie", "sid=renewed; path=/"));
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        QVERIFY(!m->renewingSession());
        QTRY_COMPARE_WITH_TIMEOUT(readings.size(), 2, 10000); // the old reading, then the one after renewal
        QTest::qWait(0);
        int asked = 0;
        for (const auto &e : env.prompts.entries)
            if (e.text.contains(QStringLiteral("重新登录"))) ++asked;
        QCOMPARE(asked, 1);
        QVERIFY(!m->renewingSession());
    }

    // The log-in window of a renewal closed: the session stays lost, nothing else changes, and the frames'
    // polls do not ask again.
    void renewalLogInClosed() {
        Env env;
        env.acceptLogins();
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        auto *page = qobject_cast<tfrmcode *>(m->OpenPage(TfmMain::CodePage));
        QVERIFY(page);
        env.prompts.clear();
        env.prompts.topAnswers.enqueue(1);
        emit m->code()->sessionLost();
        QTRY_VERIFY(m->renewingSession());
        m->loginWindow()->close();
        QVERIFY(!m->renewingSession());
        QVERIFY(m->isVisible());
        QCOMPARE(m->page(TfmMain::CodePage), page);
        QCOMPARE(env.quitCount, 0);
        env.prompts.clear();
        emit page->sessionLost();
        QTest::qWait(0);
        QVERIFY(env.prompts.entries.isEmpty());
    }

    // Renewing the session, another account logs in: the old account's numbers are asked about first.
    void anotherAccountDuringRenewal_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("release them and log in") << 1;
        QTest::newRow("keep them: no log-in") << 2;
    }
    void anotherAccountDuringRenewal() {
        QFETCH(int, answer);
        Env env;
        env.acceptLogins();
        env.server.route("/webservice.asmx/DisposeNum", qvtest::ScriptedResponse::d(QStringLiteral(
                                                            R"({"code":0,"money":"1","lockmoney":"0"})")));
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        auto *page = qobject_cast<tfrmcode *>(m->OpenPage(TfmMain::CodePage));
        QVERIFY(page);
        page->AddFrame(QStringLiteral("13800000001"), false);
        env.prompts.clear();
        env.prompts.topAnswers.enqueue(1);
        emit m->code()->sessionLost();
        QTRY_VERIFY(m->renewingSession());
        env.prompts.clear();
        env.prompts.topAnswers.enqueue(answer);
        Env::login(*m, QStringLiteral("other01"), QStringLiteral("other123"));
        QCOMPARE(env.prompts.texts().value(0), QStringLiteral("释放号码会同时停止任务，是否释放所有号码？"));
        const auto logins = env.server.requestsTo(kLoginPath);
        if (answer == 2) {
            QVERIFY(m->renewingSession());
            QVERIFY(m->loginWindow()->isVisible());
            QCOMPARE(m->user().UserName, QStringLiteral("demo001"));
            QCOMPARE(page->frames().size(), 1);
            QCOMPARE(logins.size(), 1);
            return;
        }
        // Released under the old account's own session, then the new account is in.
        QCOMPARE(logins.size(), 3);
        QVERIFY(logins[1].bodyText().contains(QStringLiteral("demo001")));
        QVERIFY(logins[2].bodyText().contains(QStringLiteral("other01")));
        QCOMPARE(env.server.requestsTo("/webservice.asmx/DisposeNum").size(), 1);
        QVERIFY(!m->renewingSession());
        QCOMPARE(m->user().UserName, QStringLiteral("other01"));
        QVERIFY(!m->page(TfmMain::CodePage));
        QVERIFY(m->isVisible());
        QVERIFY(RentalJournal(env.journalPath()).entries().isEmpty());
    }

    // Numbers left in the journal come back after a log-in as the same user on the same host: within their
    // task's life polling, past it ended; the SMS records are asked for each; other accounts' stay as they
    // are.
    void journalNumbersComeBack() {
        Env env;
        env.acceptLogins();
        RentalEntry fresh;
        fresh.user = QStringLiteral("demo001");
        fresh.host = env.host();
        fresh.pid = QStringLiteral("17");
        fresh.project = QStringLiteral("淘宝");
        fresh.protype = QStringLiteral("0");
        fresh.cost = QStringLiteral("0.5");
        fresh.number = QStringLiteral("13800000001");
        fresh.rentedUtc = QDateTime::currentDateTimeUtc().addSecs(-30);
        RentalEntry old = fresh;
        old.number = QStringLiteral("13800000002");
        old.rentedUtc = QDateTime::currentDateTimeUtc().addSecs(-600);
        RentalEntry other = fresh;
        other.user = QStringLiteral("other01");
        other.number = QStringLiteral("13800000003");
        QVERIFY(RentalJournal(env.journalPath()).add({other, old, fresh}));
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        auto *page = qobject_cast<tfrmcode *>(m->page(TfmMain::CodePage));
        QVERIFY(page);
        QCOMPARE(page->frames().size(), 2);
        Tframemob *top = page->frames().at(0);
        Tframemob *bottom = page->frames().at(1);
        QCOMPARE(top->number(), fresh.number);
        QCOMPARE(bottom->number(), old.number);
        QCOMPARE(top->sPid(), QStringLiteral("17"));
        QVERIFY(!top->task()->ended());
        QVERIFY(bottom->task()->ended());
        QCOMPARE(bottom->task()->pollText(), QStringLiteral("任务已结束"));
        QTRY_COMPARE(env.server.requestsTo("/WebService.asmx/GetMsgRecord").size(), 2);
        QCOMPARE(RentalJournal(env.journalPath()).entries().size(), 3);
    }

    // The frames poll on in the tray: a lost session is asked about there too, and never once logged out.
    void sessionLostInTheTrayAsksToo() {
        Env env;
        env.acceptLogins();
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        m->close();
        QVERIFY(!m->isVisible());
        env.prompts.clear();
        env.prompts.topAnswers.enqueue(2);
        emit m->code()->sessionLost();
        QTRY_COMPARE(env.prompts.texts(),
                     QStringList{QStringLiteral("登录已失效，请重新登录！是否现在打开登录窗口？")});
        // Logged out: a call of the log-in window that meets the marker asks nothing.
        m->RestoreMainWin();
        m->btnLogoutClick();
        env.prompts.clear();
        emit m->code()->sessionLost();
        QTest::qWait(0);
        QVERIFY(env.prompts.entries.isEmpty());
    }

    // With the password remembered the session is renewed without a question.
    void rememberedPasswordRenewsQuietly() {
        Env env;
        env.acceptLogins();
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"), true, false);
        env.server.route(kLoginPath,
                         qvtest::ScriptedResponse::d(1).withHeader("Set-Cookie", "sid=quiet; path=/"));
        env.prompts.clear();
        emit m->code()->sessionLost();
        QTRY_VERIFY(qv::app().sessionCookie.startsWith(QStringLiteral("sid=quiet")));
        QVERIFY(
            !env.prompts.texts().contains(QStringLiteral("登录已失效，请重新登录！是否现在打开登录窗口？")));
        QVERIFY(m->isVisible());
        QCOMPARE(env.server.requestsTo(kLoginPath).size(), 2);
    }

    void codePageSpinner_data() {
        QTest::addColumn<QString>("maxMobNum");
        QTest::addColumn<int>("maximum");
        QTest::newRow("25 → 10") << "25" << 10;
        QTest::newRow("3 → 3") << "3" << 3;
        QTest::newRow("10 → 10") << "10" << 10;
    }
    // The spinner's maximum is the smaller of the account's limit and 10: 25 gives 10, 3 gives 3,
    // and 10 is the boundary itself. The figure has to be set before the page is opened, since
    // opening reads it.
    void codePageSpinner() {
        QFETCH(QString, maxMobNum);
        QFETCH(int, maximum);
        Env env;
        auto m = env.makeMain();
        m->user().MaxMobNum = maxMobNum;
        auto *page = qobject_cast<tfrmcode *>(m->OpenPage(TfmMain::CodePage));
        QVERIFY(page);
        QCOMPARE(page->property("Tag").toInt(), 1);
        QCOMPARE(page->upnum->maximum(), maximum);
        // Then the favourite projects and the provinces are asked for.
        QCOMPARE(env.server.requestsTo("/webservice.asmx/GetPros_User").size(), 1);
        QCOMPARE(env.server.requestsTo("/webservice.asmx/GetProvince").size(), 1);
    }

    // An empty limit is not a number. The conversion error is shown as a prompt and ends the
    // preparation of the page before any project is asked for, but the page itself stays.
    void codePageWithoutFigures() {
        Env env;
        auto m = env.makeMain();
        m->user().MaxMobNum.clear(); // as after a failed user information call
        QWidget *page = m->OpenPage(TfmMain::CodePage);
        QVERIFY(page);
        QCOMPARE(tabs(*m)->count(), 1); // the page stays open
        QCOMPARE(env.prompts.entries.last().kind, QStringLiteral("top3"));
        QCOMPARE(env.prompts.entries.last().text, QStringLiteral("'' is not a valid integer value"));
        QCOMPARE(env.server.requestsTo("/webservice.asmx/GetPros_User").size(), 0);
    }

    // The inner block destroys the first main window before the second is made. Both use the same
    // Env, so the second start finds what the first one left behind and makes no further link.
    void firstRunShortcut() {
        Env env;
        {
            auto m = env.makeMain(false);
            QCOMPARE(env.platform.links.size(), 1);
            // The link is recorded as one string with its parts joined by "|": the program, an
            // empty part, the place of the link and its name.
            QCOMPARE(env.platform.links[0],
                     QStringList({env.platform.exePath, QString(),
                                  env.dir.filePath(QStringLiteral("Desktop/Quorvane.lnk")),
                                  QStringLiteral("Quorvane")})
                         .join(QLatin1Char('|')));
        }
        auto again = env.makeMain(false);
        QCOMPARE(env.platform.links.size(), 1); // not on the second start
    }

    // Sends the update states one after another to the same window, so the recorded lists grow
    // from step to step. States 1 and 2 report progress, 4 reports a failure and opens a web page,
    // and 5 hands over to the updater and quits.
    void updateNotices() {
        Env env;
        auto m = env.makeMain();
        QSignalSpy progress(m.get(), &TfmMain::updateProgress);
        m->WMUpState(1, 0);
        m->WMUpState(2, 40);
        m->WMUpState(3, 0); // no meaning: nothing
        // State 3 must not add a third signal. The line below reads the second argument of the
        // second signal, the 40 passed with state 2.
        QCOMPARE(progress.size(), 2);
        QCOMPARE(progress[1][1].toLongLong(), 40);

        m->WMUpState(4, 0);
        QCOMPARE(env.prompts.lastText(), QStringLiteral("发现新版本，自动升级失败！请前往官网下载最新版本"));
        QCOMPARE(env.prompts.entries.last().kind, QStringLiteral("top1"));
        QCOMPARE(env.platform.opened, QStringList(qv::app().rootUrl + QStringLiteral("htm.aspx?id=34")));

        // This state leaves the program's name in a log file, starts the update program, ends the
        // running instances and asks to quit.
        m->WMUpState(5, 0);
        QFile log(env.dir.filePath(QStringLiteral("uplog.txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("Quorvane\r\n"));
        QCOMPARE(env.platform.started.size(), 1);
        // Only the beginning of the command is compared, so whatever follows "update" in it is
        // left open.
        QVERIFY(env.platform.started[0].startsWith(env.dir.filePath(QStringLiteral("update"))));
        // Only this installation's instances: the whole path, never the bare name.
        QCOMPARE(env.platform.killed, QStringList{env.platform.exePath});
        QCOMPARE(env.quitCount, 1);
    }

    void stayOnTopFromSettings() {
        Env env;
        tUserInfo u;
        TSysInfo sys;
        sys.setGetKey(TSysInfo::defaultGetKey());
        sys.WinTop = true;
        // Saved before the window is made, because the flag has to be there from the start.
        // SavePara() returns an error text, so empty means success.
        QVERIFY(qv::config::SavePara(env.dir.path(), u, sys).isEmpty());
        auto m = env.makeMain(false);
        QVERIFY(m->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    // A click on a code notification brings the window back from the tray with the code page in front and
    // the frame that found the code scrolled into view.
    void codeNotificationShowsItsFrame() {
        Env env;
        env.acceptLogins();
        // Code -1 means that no code has arrived yet, so no poll can raise a notification until
        // the answer is replaced further down.
        env.server.route("/WebService.asmx/GetMsg",
                         qvtest::ScriptedResponse::d(QStringLiteral("{\"code\":-1}")));
        auto m = env.makeMain();
        Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
        // The height is chosen so that eight frames do not fit and the last one lies below the
        // visible part; the check of inView() before the click depends on it.
        m->resize(1100, 520);
        m->sysInfo()->setGetCodeTime(99); // the frames poll only when told to
        auto *page = qobject_cast<tfrmcode *>(m->OpenPage(TfmMain::CodePage));
        QVERIFY(page);
        // The project is filled in by hand because none is chosen on the page; its name appears
        // later in the title of the notification.
        page->cuProinfo.PID = QStringLiteral("17");
        page->cuProinfo.PName = QStringLiteral("淘宝");
        page->cuProinfo.Protype = QStringLiteral("0");
        for (int i = 1; i <= 8; ++i)
            page->AddFrame(QStringLiteral("1380000000%1").arg(i), false);
        // New frames go to the front of the list, so the last entry is the first one added, with
        // the number ending in 1.
        Tframemob *oldest = page->frames().last(); // at the bottom of the task area
        QWidget *viewport = page->sbbox->viewport();
        // Translates the frame's rectangle into the viewport's coordinates. The whole frame has to
        // lie inside, so one that is cut off at the edge does not count as in view.
        const auto inView = [&] {
            return viewport->rect().contains(QRect(oldest->mapTo(viewport, QPoint(0, 0)), oldest->size()));
        };
        // Positions are of use only once the layout has run, so the test waits for the frame to be
        // shown before it measures.
        QTRY_VERIFY(oldest->isVisible());
        QVERIFY(!inView());

        // Another tab in front and the window in the tray give the click three things to do: show
        // the window, switch the tab and scroll.
        m->OpenPage(TfmMain::Records);
        QVERIFY(!m->close()); // to the tray
        QVERIFY(!m->isVisible());

        // Created before the poll, since from here on notifications are recorded instead of shown.
        RecordingNotifier notifier;
        // Replaces the earlier answer, so the next poll finds a message from which the digits
        // 246810 have to be picked out.
        env.server.route("/WebService.asmx/GetMsg", qvtest::ScriptedResponse::d(QStringLiteral(
                                                        "{\"code\":0,\"data\":\"您的验证码是246810\"}")));
        oldest->lblgetClick();
        QTRY_COMPARE(notifier.entries.size(), 1);
        // The title names the project and the frame's number; the 1 at the end confirms that it is
        // the frame at the bottom.
        QCOMPARE(notifier.entries[0].title, QStringLiteral("淘宝  13800000001"));
        QCOMPARE(notifier.entries[0].body, QStringLiteral("验证码：246810"));
        QCOMPARE(notifier.sounds, 1);

        notifier.entries[0].click();
        QVERIFY(m->isVisible());
        QCOMPARE(tabs(*m)->currentWidget(), page);
        // Scrolling may have to wait until the page is laid out again after its return, so the
        // check is repeated for a while.
        QTRY_VERIFY(inView());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
