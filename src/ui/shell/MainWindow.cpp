#include "ui/shell/MainWindow.h"
#include "core/codes/ExtractionSettings.h"
#include "core/codes/RentalJournal.h"
#include "core/platform/AppSettings.h"
#include "core/platform/GbkCodec.h"
#include "core/platform/Memory.h"
#include "core/platform/Notifier.h"
#include "core/platform/Platform.h"
#include "core/platform/Prompts.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "core/shell/ClientConfig.h"
#include "core/shell/MainWindowLogic.h"
#include "core/shell/NoticePopupRules.h"
#include "core/shell/PluginLoader.h"
#include "core/shell/ShellHelpers.h"
#include "core/update/AutoUpdate.h"
#include "core/update/HostProbe.h"
#include "ui/codes/CodePage.h"
#include "ui/codes/ExtractionSettingsPage.h"
#include "ui/codes/SingleNumberDialog.h"
#include "ui/funds/RechargeWindow.h"
#include "ui/funds/RecordListPage.h"
#include "ui/funds/RecordsWindow.h"
#include "ui/funds/UserManagementWindow.h"
#include "ui/projects/DockingWindow.h"
#include "ui/projects/ProjectApplicationWindow.h"
#include "ui/projects/ProjectListPage.h"
#include "ui/service/WaitWindow.h"
#include "ui/shell/LoginWindow.h"
#include "ui/shell/NoticePopup.h"
#include "ui/update/UpdateProgressWindow.h"
#include "ui/widgets/AppIcon.h"
#include "ui/widgets/GroupBar.h"
#include "ui/widgets/ServiceText.h"
#include "ui/widgets/WidgetHelpers.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

TfmMain *g_main = nullptr;

const QString kReleaseQuestion = QStringLiteral("释放号码会同时停止任务，是否释放所有号码？");

// The table is built at first use, so a factory can be set before a main window exists.
QHash<int, TfmMain::PageFactory> &factories() {
    static QHash<int, TfmMain::PageFactory> f;
    return f;
}

QLabel *panelLabel(QWidget *parent, const QString &name, const QString &text, int x, int y) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->move(x, y);
    // The group body has the base background; the text colour is still the window text's.
    l->setForegroundRole(QPalette::WindowText);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    l->setFont(f);
    qv::setTextColour(l, Qt::black);
    l->adjustSize();
    return l;
}

} // namespace

// --- The page table ------------------------------------------------------------------------------------

// One row per page kind: the navigation item that opens it, its caption, its window and the main window's
// step after docking it.
struct TfmMain::PageRow {
    // The key used throughout: for the open pages, for the replacement factories and as the tab's
    // data.
    int kind;
    const char *group; // objectName of the navigation group holding the item
    const char *item;  // objectName of the item
    QString caption;   // the item's text and the tab's first title
    PageFactory make;
    // Left empty for a page that needs nothing more once it is docked.
    std::function<void(TfmMain *, QWidget *)> step;
};

const QList<TfmMain::PageRow> &TfmMain::pageTable() {
    // Within a group, items stand in the order of their rows.
    // clang-format off
    static const QList<PageRow> table = {
        {CodePage,    "RzGroup2", "RzGroup2Items0", QStringLiteral("获取验证码"),
         [](QWidget *parent) { return new tfrmcode(parent); },
         [](TfmMain *m, QWidget *w) { m->codePageStep(w); }},
        {ProjectList, "RzGroup2", "RzGroup2Items1", QStringLiteral("项目管理"),
         [](QWidget *parent) { return new Tframepro(parent); },
         [](TfmMain *, QWidget *w) {
             if (auto *p = qobject_cast<Tframepro *>(w)) p->showlist();
         }},
        {AddProject,  "RzGroup2", "RzGroup2Items2", QStringLiteral("添加项目"),
         [](QWidget *parent) { return new TFmAddPro(parent); }, {}},
        {Docking,     "RzGroup2", "RzGroup2Items3", QStringLiteral("专属对接"),
         [](QWidget *parent) { return new TfmAdj(parent); }, {}},
        {Records,     "RzGroup4", "RzGroup4Items0", QStringLiteral("资金记录"),
         [](QWidget *parent) { return new TfmMoneRecord(parent); }, {}},
        {SmsList,     "RzGroup4", "RzGroup4Items2", QStringLiteral("短信记录"),
         [](QWidget *parent) { return new TFmList(parent); },
         [](TfmMain *, QWidget *w) {
             w->setWindowTitle(QStringLiteral("短信记录查询"));
             w->setProperty("Tag", 0);
             if (auto *p = qobject_cast<TFmList *>(w)) p->GetRecord(1);
         }},
        {Params,      "RzGroup3", "RzGroup3Items0", QStringLiteral("参数设置"),
         [](QWidget *parent) { return new Tfmpara(parent); }, {}},
        {Recharge,    "RzGroup3", "RzGroup3Items1", QStringLiteral("在线充值"),
         [](QWidget *parent) { return new TFmPay(parent); },
         [](TfmMain *, QWidget *w) {
             if (auto *p = qobject_cast<TFmPay *>(w)) p->GetPayInfos();
         }},
        {UserManage,  "RzGroup3", "RzGroup3Items4", QStringLiteral("用户管理"),
         [](QWidget *parent) { return new TFmChangePwd(parent); }, {}},
    };
    // clang-format on
    return table;
}

const TfmMain::PageRow *TfmMain::pageRow(int kind) {
    for (const PageRow &row : pageTable())
        if (row.kind == kind) return &row;
    return nullptr;
}

TfmMain::TfmMain(const Options &options, QWidget *parent) : QMainWindow(parent), m_user(new tUserInfo) {
    // Set before FormCreate(), so that whatever it builds can already reach the window through
    // instance().
    g_main = this;
    m_quit = [] { QCoreApplication::quit(); };
    FormCreate(options);
}

TfmMain::~TfmMain() {
    // FormDestroy: errors here must never keep the program from ending.
    try {
        if (objupdate) objupdate->deleteLater();
        delete m_login;
        // Pages go first: they may still reach the program-wide objects while they close. The main window
        // ends after the event loop, so no page's handler is on the stack and a deleteLater would come too
        // late.
        for (const QPointer<QWidget> &w : std::as_const(m_closing))
            delete w.data();
        while (RzPageControl1 && RzPageControl1->count() > 0)
            delete RzPageControl1->widget(0);
        qv::WaitWindow::hide();
        auto &a = qv::app();
        if (a.code == m_code.get()) {
            qv::WaitWindow::uninstall(m_code.get());
            a.code = nullptr;
        }
        if (a.sysInfo == m_sysInfo.get()) a.sysInfo = nullptr;
        if (a.plugin == m_plugin.get()) a.plugin = nullptr;
        if (a.user == m_user.get()) a.user = nullptr;
        if (a.journal == m_journal.get()) a.journal = nullptr;
        m_sysInfo.reset();
        m_plugin.reset();
    } catch (...) {
    }
    if (g_main == this) g_main = nullptr;
}

TfmMain *TfmMain::instance() {
    return g_main;
}

Tfmlogin *TfmMain::loginWindow() const {
    return m_login;
}

void TfmMain::FormCreate(const Options &o) {
    auto &a = qv::app();
    a.rootUrl.clear();
    a.sessionCookie.clear();
    a.user = m_user.get();
    m_journal = std::make_unique<RentalJournal>(o.journalPath.isEmpty() ? RentalJournal::defaultPath()
                                                                        : o.journalPath);
    a.journal = m_journal.get();

    m_code = std::make_unique<TCode>();
    a.code = m_code.get();
    qv::WaitWindow::install(m_code.get());
    connect(m_code.get(), &TCode::userInfoArrived, this, [this](const tUserInfo &info, bool ok) {
        if (!ok) return; // a failed background refresh keeps the figures on show
        qv::shell::takeAccountFigures(*m_user, info);
        FreshUser();
    });
    connect(m_code.get(), &TCode::lateRentReleased, this,
            [this](const QStringList &, const QString &money, const QString &lockMoney) {
                if (!money.isEmpty() || !lockMoney.isEmpty()) {
                    m_user->Money = money;
                    m_user->LockMoney = lockMoney;
                    FreshUser();
                }
                RefreshUser();
            });
    // Asked after the call that met the marker has ended, once however many calls meet it.
    connect(m_code.get(), &TCode::sessionLost, this, &TfmMain::askLogInAgain, Qt::QueuedConnection);

    const QString hosts = o.hosts.isEmpty() ? qv::AppSettings::instance().defaultHosts : o.hosts;
    auto *probe = new TCheckHost(hosts, this);
    if (o.probeConnectTimeoutMs > 0) probe->setConnectTimeoutMs(o.probeConnectTimeoutMs);
    if (o.probeRequestTimeoutMs > 0) probe->setRequestTimeoutMs(o.probeRequestTimeoutMs);
    m_updateIntervalMs = o.updateIntervalMs;
    // The probe ends inside its reply's signal; the automatic log-in that may follow waits in a modal loop.
    connect(probe, &TCheckHost::finished, this, &TfmMain::CheckHostDone, Qt::QueuedConnection);
    objCheckHost = probe;

    bclose = true;

    buildUi();
    m_plugin = std::make_unique<TPlugin>(quintptr(winId()));
    a.plugin = m_plugin.get();

    MyExeAppName = qv::shell::exeAppName(GetAppFileName());
    a.appName = MyExeAppName;
    const QString title = qv::shell::mainTitle(MyExeAppName);
    setWindowTitle(title);
    TrayIcon1->setToolTip(title);

    m_sysInfo = std::make_unique<TSysInfo>();
    a.sysInfo = m_sysInfo.get();

    // A stored password that cannot be deciphered reads as empty, and a "first" that cannot be written is
    // tried again next time: neither keeps the login window away.
    qv::config::LoadPara(*m_user, *m_sysInfo, [this] { MakeDesktopLink(); });
    setWindowFlag(Qt::WindowStaysOnTopHint, m_sysInfo->WinTop);

    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { endSession(); });
    installHabits();

    ShowLoginWin();
}

void TfmMain::buildUi() {
    setObjectName(QStringLiteral("fmMain"));
    resize(1045, 652);
    qv::centreOnScreen(this);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);
    setWindowIcon(qv::appIcon());

    auto *central = new QWidget(this);
    auto *lay = new QHBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    // The banner panel of the design stays hidden and takes no space.
    auto *panLogo = new QWidget(central);
    panLogo->setObjectName(QStringLiteral("panLogo"));
    auto *imLogo = new QLabel(panLogo);
    imLogo->setObjectName(QStringLiteral("imLogo"));
    panLogo->hide();

    RzGroupBar1 = new qv::GroupBar(central);
    RzGroupBar1->setObjectName(QStringLiteral("RzGroupBar1"));
    RzGroupBar1->setFixedWidth(185);

    auto *g1 = RzGroupBar1->addGroup(QStringLiteral("RzGroup1"), QStringLiteral("用户信息"));
    g1->setFoldable(false);
    g1->setSideMargins(0);
    panJf = new QWidget;
    panJf->setObjectName(QStringLiteral("panJf"));
    panJf->setFixedHeight(160);
    buildUserPanel(panJf);
    g1->setContent(panJf);

    // Groups are kept by object name so that table rows can find theirs; the order of the inserts
    // is the order on the bar: functions, records, settings.
    QHash<QString, qv::GroupBarGroup *> groups;
    groups.insert(QStringLiteral("RzGroup2"),
                  RzGroupBar1->addGroup(QStringLiteral("RzGroup2"), QStringLiteral("功能列表")));
    groups.insert(QStringLiteral("RzGroup4"),
                  RzGroupBar1->addGroup(QStringLiteral("RzGroup4"), QStringLiteral("记录查询")));
    groups.insert(QStringLiteral("RzGroup3"),
                  RzGroupBar1->addGroup(QStringLiteral("RzGroup3"), QStringLiteral("系统设置")));
    groups[QStringLiteral("RzGroup2")]->setCaptionStyle(QColor(0, 0, 128), true);
    groups[QStringLiteral("RzGroup3")]->setCaptionStyle({}, true);
    // The items, in the order of the page table.
    for (const PageRow &row : pageTable()) {
        // A new row in the page table must name a group inserted above. For an unknown name
        // value() gives a null pointer, and addItem() is called on it directly.
        QPushButton *item =
            groups.value(QLatin1String(row.group))->addItem(row.caption, QLatin1String(row.item));
        connect(item, &QPushButton::clicked, this, [this, kind = row.kind] { OpenPage(kind); });
    }

    RzPageControl1 = new QTabWidget(central);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    RzPageControl1->setTabsClosable(true);
    RzPageControl1->setMovable(false);
    RzPageControl1->setDocumentMode(true);
    RzPageControl1->setMinimumWidth(836);
    RzPageControl1->tabBar()->setUsesScrollButtons(true);
    // The tab list button: a menu of every open tab.
    auto *listButton = new QToolButton(RzPageControl1);
    listButton->setObjectName(QStringLiteral("btnTabList"));
    listButton->setArrowType(Qt::DownArrow);
    listButton->setAutoRaise(true);
    listButton->setPopupMode(QToolButton::InstantPopup);
    auto *listMenu = new QMenu(listButton);
    listButton->setMenu(listMenu);
    connect(listMenu, &QMenu::aboutToShow, this, [this, listMenu] {
        // Rebuilt at each opening, so the indexes captured below match the tabs as they stand
        // while the menu is open.
        listMenu->clear();
        for (int i = 0; i < RzPageControl1->count(); ++i) {
            QAction *act = listMenu->addAction(RzPageControl1->tabText(i));
            act->setCheckable(true);
            act->setChecked(i == RzPageControl1->currentIndex());
            connect(act, &QAction::triggered, this, [this, i] { RzPageControl1->setCurrentIndex(i); });
        }
    });
    RzPageControl1->setCornerWidget(listButton, Qt::TopRightCorner);
    connect(RzPageControl1, &QTabWidget::tabCloseRequested, this, &TfmMain::closeTab);

    lay->addWidget(panLogo);
    lay->addWidget(RzGroupBar1);
    lay->addWidget(RzPageControl1, 1);
    setCentralWidget(central);

    buildTray();
}

void TfmMain::buildUserPanel(QWidget *host) {
    lbUser = panelLabel(host, QStringLiteral("lbUser"), QStringLiteral("用户名:"), 16, 20);
    lbVip = panelLabel(host, QStringLiteral("lbVip"), QStringLiteral("会员等级:"), 16, 42);
    qv::setTextColour(lbVip, QColor(231, 122, 24));
    // This label and the three below stay empty until FreshUser() fills them; the logout button is
    // hidden until then as well.
    lbJf = panelLabel(host, QStringLiteral("lbJf"), QString(), 16, 65);
    lbMoney = panelLabel(host, QStringLiteral("lbMoney"), QString(), 16, 87);
    lblockmoney = panelLabel(host, QStringLiteral("lblockmoney"), QString(), 16, 110);
    lbNum = panelLabel(host, QStringLiteral("lbNum"), QString(), 16, 132);
    btnLogout = new QPushButton(QStringLiteral("注销"), host);
    btnLogout->setObjectName(QStringLiteral("btnLogout"));
    btnLogout->setGeometry(120, 15, 34, 22);
    btnLogout->setCursor(Qt::PointingHandCursor);
    btnLogout->hide();
    connect(btnLogout, &QPushButton::clicked, this, &TfmMain::btnLogoutClick);
}

void TfmMain::buildTray() {
    TrayIcon1 = new QSystemTrayIcon(qv::appIcon(), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Which version runs: with updates left to the package manager, the one place the user sees it.
    QAction *version = PopupMenu1->addAction(qv::shell::mainTitle(qv::shell::exeAppName(GetAppFileName())));
    version->setObjectName(QStringLiteral("trayVersion"));
    version->setEnabled(false);
    PopupMenu1->addSeparator();
    N8 = PopupMenu1->addAction(QStringLiteral("显示主界面"));
    N8->setObjectName(QStringLiteral("N8"));
    QAction *N9 = PopupMenu1->addSeparator();
    N9->setObjectName(QStringLiteral("N9"));
    N10 = PopupMenu1->addAction(QStringLiteral("退出"));
    N10->setObjectName(QStringLiteral("N10"));
    connect(N8, &QAction::triggered, this, &TfmMain::RestoreMainWin);
    connect(N10, &QAction::triggered, this, &TfmMain::N10Click);
    TrayIcon1->setContextMenu(PopupMenu1);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick) RestoreMainWin();
    });
}

bool TfmMain::trayAvailable() const {
    // A negative override asks the system; otherwise 1 means that a tray exists and any other
    // value that none does.
    if (m_trayOverride >= 0) return m_trayOverride == 1;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TfmMain::setTrayShown(bool on) {
    // The wish is recorded even where the system has no tray.
    m_trayShown = on;
    // Without a tray host there is nothing to show; the rest of the program does not notice.
    if (QSystemTrayIcon::isSystemTrayAvailable()) TrayIcon1->setVisible(on);
}

// --- Login and the user panel ------------------------------------------------------------------------------

void TfmMain::fillLoginWindow() {
    if (!m_login) {
        m_login = new Tfmlogin(this);
        qv::centreOnScreen(m_login);
    }
    m_login->setWindowTitle(MyExeAppName + QStringLiteral(" 用户登录"));
    m_login->edtusers->setText(m_user->UserName);
    m_login->edtpwd->setText(m_user->rePwd ? m_user->PassWord : QString());
    m_login->chkpwd->setChecked(m_user->rePwd);
    m_login->chkauto->setChecked(m_user->autoLogin);
    // The caret waits where typing starts: the password once the name is known.
    (m_login->edtusers->text().isEmpty() ? m_login->edtusers : m_login->edtpwd)->setFocus();
    m_login->show();
    m_login->raise();
    m_login->activateWindow();
}

void TfmMain::ShowLoginWin() {
    fillLoginWindow();
    LockWin(false);
    if (!objCheckHost) {
        LockWin(true);
        if (m_user->autoLogin) m_login->btnlogin->click();
    }
}

void TfmMain::ShowAfterLogin() {
    if (m_renewing) {
        finishRenewal();
        return;
    }
    m_sessionDeclined = false;
    setTrayShown(true);
    bclose = false;
    if (m_login) m_login->hide();
    show();
    raise();
    activateWindow();
    restoreRentals();
}

void TfmMain::restoreRentals() {
    if (!m_journal) return;
    const QList<RentalEntry> left =
        m_journal->entriesOf(m_user->UserName, RentalJournal::hostOf(qv::app().rootUrl));
    if (left.isEmpty()) return;
    QPointer<TfmMain> self(this);
    auto *p = qobject_cast<tfrmcode *>(OpenPage(CodePage));
    if (self && p) p->restoreFrames(left);
}

void TfmMain::FormShow() {
    bclose = false;
    auto &a = qv::app();
    // Published for code outside the client before the notice and the account figures are fetched.
    a.sessionCookie = m_code->aCookie;
    showNoticePopup(qv::notice::pageAddress(a.rootUrl));
    // This asks the service for the figures; later updates come through userInfoArrived instead.
    qv::shell::takeAccountFigures(*m_user, m_code->GetUserInfos());
    FreshUser();
}

void TfmMain::fitUserLine() {
    // A long user name must not push "注销" out of the panel: the line is cut short, the whole name in its
    // tip.
    const int room = panJf->contentsRect().width() - lbUser->x() - 5 - btnLogout->width();
    lbUser->setToolTip(QString());
    if (lbUser->width() <= room) return;
    lbUser->setToolTip(lbUser->text());
    lbUser->setText(lbUser->fontMetrics().elidedText(lbUser->text(), Qt::ElideRight, room));
    lbUser->adjustSize();
}

void TfmMain::FreshUser() {
    namespace s = qv::shell;
    const tUserInfo &u = *m_user;
    qv::setTextColour(lbUser, QColor::fromRgb(s::Blue));
    qv::setServiceText(lbUser, s::userLine(qv::boundedText(u.UserName)), qv::ServiceEntryChars);
    lbUser->adjustSize();
    fitUserLine();
    const int right = lbUser->x() + lbUser->width();
    if (right < panJf->contentsRect().width()) btnLogout->move(right + 5, btnLogout->y());
    btnLogout->show();

    qv::setTextColour(lbMoney, QColor::fromRgb(s::moneyColour(u.Money)));
    qv::setServiceText(lbMoney, s::moneyLine(qv::boundedText(u.Money)), qv::ServiceEntryChars);
    qv::setServiceText(lblockmoney, s::lockMoneyLine(qv::boundedText(u.LockMoney)), qv::ServiceEntryChars);
    qv::setServiceText(lbJf, s::pointsLine(qv::boundedText(u.VipJiFeng)), qv::ServiceEntryChars);
    qv::setServiceText(lbNum, s::maxNumLine(qv::boundedText(u.MaxMobNum)), qv::ServiceEntryChars);
    qv::setServiceText(lbVip, s::vipLine(qv::boundedText(u.VipLevel)), qv::ServiceEntryChars);
    for (QLabel *l : {lbMoney, lblockmoney, lbJf, lbNum, lbVip})
        l->adjustSize();
}

// The argument reads the other way round from the name: true takes the wait window away and frees
// the input, false puts it over the main window.
void TfmMain::LockWin(bool b) {
    if (b) {
        qv::WaitWindow::hide();
        return;
    }
    qv::WaitWindow::showOver(frameGeometry());
}

bool TfmMain::SavePara() {
    const QString error = qv::config::SavePara(*m_user, *m_sysInfo);
    // An empty text from the configuration code means success; anything else is the message for
    // the user.
    if (error.isEmpty()) return true;
    qv::prompts().topMsgBox(error, windowTitle(), 3);
    return false;
}

void TfmMain::CheckHostDone() {
    TCheckHost *probe = objCheckHost;
    objCheckHost = nullptr;
    if (!probe) return;
    const QString root = probe->rootUrl();
    // Hosts refused for want of TLS are told when they left no host to talk to; from the event loop, not
    // inside the probe's network completion.
    if (!probe->hostAnswered() && !probe->refusals().isEmpty()) {
        const QString text = probe->refusals().join(QLatin1Char('\n'));
        QTimer::singleShot(0, this, [this, text] { qv::prompts().topMsgBox(text, windowTitle(), 3); });
    }
    probe->deleteLater();
    qv::app().rootUrl = root;
    m_code->setmHost(root);
    startVersionCheck();
    if (m_login) {
        LockWin(true);
        if (m_user->autoLogin) m_login->btnlogin->click();
    }
}

void TfmMain::startVersionCheck() {
    if (objupdate) return;
    m_updateRuns = new UpdateRuns(GetAppDir(), qv::AppSettings::instance().updateKey, this);
    // Notices arrive from the event loop, as posted messages would.
    connect(m_updateRuns, &UpdateRuns::upState, this, &TfmMain::WMUpState, Qt::QueuedConnection);
    connect(m_updateRuns, &UpdateRuns::newerVersionOffered, this, [this] {
        qv::notifier().notify(windowTitle(), QStringLiteral("有新版本可用，请通过系统的软件包管理器更新。"),
                              {});
    });
    objupdate = new TUpdateThread(qv::app().rootUrl, QStringLiteral("1.0"), QStringLiteral("client"),
                                  GetAppDir(), this);
    if (m_updateIntervalMs > 0) objupdate->setIntervalMs(m_updateIntervalMs);
    connect(objupdate, &TUpdateThread::upInfo, m_updateRuns, &UpdateRuns::WMUpInfo);
}

Tfmupwin *TfmMain::updateWindow() const {
    return m_upwin;
}

void TfmMain::showNoticePopup(const QString &url) {
    // Before the probe has settled the host there is no service to ask.
    if (!qv::app().rootUrl.isEmpty()) qv::ShowLogInNotice(url);
}

// --- Showing, hiding, closing ------------------------------------------------------------------------------

void TfmMain::showEvent(QShowEvent *e) {
    QMainWindow::showEvent(e);
    // Only a show by the program counts; a restore from the minimised state by the window system does not.
    if (!e->spontaneous()) FormShow();
}

void TfmMain::hideEvent(QHideEvent *e) {
    savePlacement();
    QMainWindow::hideEvent(e);
    if (!e->spontaneous()) bclose = true;
}

void TfmMain::closeEvent(QCloseEvent *e) {
    savePlacement();
    // Without a tray there would be no way back to a hidden window: closing asks as "退出" does.
    if (!bclose && !trayAvailable() && confirmQuit()) bclose = true;
    if (bclose) {
        e->accept();
        if (!m_quitting) {
            m_quitting = true;
            LockWin(true);
            if (m_quit) m_quit();
        }
        return;
    }
    e->ignore();
    if (trayAvailable()) hide();
}

void TfmMain::HideMainWin() {
    hide();
    // The tray icon goes as well, since its menu could bring the main window back while nobody is
    // logged in.
    setTrayShown(false);
}

void TfmMain::RestoreMainWin() {
    show();
    // show() alone leaves a minimised window minimised.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

void TfmMain::showPage(QWidget *page) {
    RestoreMainWin();
    // A page that is null or no longer docked only brings the main window forward.
    if (page && RzPageControl1->indexOf(page) >= 0) RzPageControl1->setCurrentWidget(page);
}

bool TfmMain::askExit() {
    // Answer 2 alone means staying; any other result of the box counts as agreement.
    return qv::prompts().topMsgBox(QStringLiteral("确定要退出") + MyExeAppName + QStringLiteral("吗？"),
                                   QStringLiteral("提示"), 4) != 2;
}

bool TfmMain::confirmQuit() {
    // Numbers still rented would stay rented, locked and out of view: the log-out question comes first. When
    // their release fails the user may still end the program; the journal keeps them for the next start.
    auto *p = qobject_cast<tfrmcode *>(page(CodePage));
    if (!p || p->frames().isEmpty()) return askExit();
    if (qv::prompts().topMsgBox(kReleaseQuestion, QStringLiteral("提示"), 4) != 1) return false;
    QPointer<TfmMain> self(this);
    if (p->releaseAll(false)) return true;
    return self && askExit();
}

void TfmMain::N10Click() {
    QPointer<TfmMain> self(this);
    if (!confirmQuit() || !self) return;
    bclose = true;
    close();
}

void TfmMain::endSession() {
    // No question here: the system is ending the session, and the window has to close rather than
    // hide in the tray.
    bclose = true;
    close();
}

void TfmMain::btnLogoutClick() {
    // The pages belong to the account: they close first, and a page that keeps itself open (numbers still
    // rented and the user says no to releasing them) keeps the user logged in.
    if (!closeAllPages()) return;
    qv::closeNoticePopups();
    m_user->autoLogin = false;
    HideMainWin();
    ShowLoginWin();
}

bool TfmMain::closeAllPages() {
    // Runs from the last tab down, so a removal does not shift the indexes still to come: three
    // tabs close as 2, 1, 0. The first refusal stops it, and tabs closed by then stay closed.
    for (int i = RzPageControl1->count() - 1; i >= 0; --i)
        if (!closeTab(i)) return false;
    return true;
}

void TfmMain::RefreshUser() {
    // The answer comes back through userInfoArrived, and the handler in FormCreate() redraws the
    // panel.
    m_code->refreshUserInfo();
}

void TfmMain::askLogInAgain() {
    // Once however many calls and polls meet the marker: never while the question or its log-in is up.
    // Logged in: the window is up or in the tray (frames poll there too); never for the log-in window's
    // calls.
    const auto loggedIn = [this] { return isVisible() || m_trayShown; };
    if (m_askingLogIn || m_renewing || !loggedIn()) return;
    m_askingLogIn = true;
    QPointer<TfmMain> self(this);
    if (renewSilently()) {
        m_askingLogIn = false;
        return;
    }
    if (!self) return;
    const int answer = qv::prompts().topMsgBox(
        QStringLiteral("登录已失效，请重新登录！是否现在打开登录窗口？"), QStringLiteral("提示"), 4);
    if (!self) return;
    m_askingLogIn = false;
    if (answer != 1) {
        m_sessionDeclined = true;
        return;
    }
    if (!loggedIn()) return;
    // Not a log-out: the pages and their frames stay, and the frames go on with the new session.
    m_renewing = true;
    m_renewUser = m_user->UserName;
    m_renewPwd = m_user->PassWord;
    fillLoginWindow();
}

void TfmMain::pollsLostSession() {
    if (!m_sessionDeclined) askLogInAgain();
}

void TfmMain::renewalCancelled() {
    m_renewing = false;
    m_renewPwd.clear();
    m_sessionDeclined = true;
}

bool TfmMain::renewSilently() {
    if (!m_user->rePwd || m_user->UserName.isEmpty() || m_user->PassWord.isEmpty()) return false;
    QPointer<TfmMain> self(this);
    const bool ok = m_code->Login(m_user->UserName, m_user->PassWord);
    if (!self || !ok) return false;
    sessionRenewed();
    return true;
}

void TfmMain::sessionRenewed() {
    m_sessionDeclined = false;
    // Every frame's next poll carries the new session.
    qv::app().sessionCookie = m_code->aCookie;
    if (auto *p = qobject_cast<tfrmcode *>(page(CodePage))) p->sessionRenewed();
    RefreshUser();
}

bool TfmMain::releaseBeforeAnotherUser() {
    auto *p = qobject_cast<tfrmcode *>(page(CodePage));
    if (!p || p->frames().isEmpty()) return true;
    if (qv::prompts().topMsgBox(kReleaseQuestion, QStringLiteral("提示"), 4) != 1) return false;
    // The numbers are the old account's: released in a session of its own. Without one they stay in the
    // journal and come back at that account's next log-in.
    QPointer<TfmMain> self(this);
    QPointer<tfrmcode> page(p);
    if (!m_renewPwd.isEmpty() && m_code->Login(m_renewUser, m_renewPwd) && self && page) {
        qv::app().sessionCookie = m_code->aCookie;
        page->releaseAll(false);
    }
    return bool(self);
}

void TfmMain::finishRenewal() {
    m_renewing = false;
    m_renewPwd.clear();
    if (m_login) m_login->hide();
    if (m_user->UserName != m_renewUser) {
        // Another account: the old one's pages close. Its numbers cannot be released without its session;
        // they stay in the journal and come back at its next log-in.
        if (auto *p = qobject_cast<tfrmcode *>(page(CodePage))) p->ClearFrames();
        QPointer<TfmMain> self(this);
        closeAllPages();
        if (!self) return;
        FormShow();
    } else {
        sessionRenewed();
    }
    RestoreMainWin();
    restoreRentals();
}

void TfmMain::MakeDesktopLink() {
    QString desktop = ReadShellFolder(QStringLiteral("Desktop"));
    // A path of up to three characters is left as it is: a drive root such as "C:\" already ends
    // in a slash, and an empty path stays empty.
    if (desktop.size() > 3) desktop = EnsureDirSlash(desktop);
    MakeLinkFile(qv::platform().executablePath(), QString(), desktop + MyExeAppName + QStringLiteral(".lnk"),
                 MyExeAppName);
}

// --- Pages
// ---------------------------------------------------------------------------------------------------

QString TfmMain::pageCaption(int kind) {
    const PageRow *row = pageRow(kind);
    return row ? row->caption : QString();
}

void TfmMain::setPageFactory(int kind, PageFactory factory) {
    // The factory counts from the next opening of that kind; a page already open is not rebuilt.
    // An empty factory brings back the one in the table.
    if (factory)
        factories().insert(kind, std::move(factory));
    else
        factories().remove(kind);
}

QWidget *TfmMain::page(int kind) const {
    return m_pages.value(kind).data();
}

QWidget *TfmMain::OpenPage(int kind) {
    const PageRow *row = pageRow(kind);
    if (!row) return nullptr;
    if (QWidget *w = m_pages.value(kind)) {
        RzPageControl1->setCurrentWidget(w);
        return w;
    }
    QWidget *w = nullptr;
    if (const auto f = factories().value(kind)) w = f(RzPageControl1);
    if (!w) w = row->make(RzPageControl1);
    if (!w->property("Tag").isValid()) w->setProperty("Tag", kind);
    if (w->windowTitle().isEmpty()) w->setWindowTitle(row->caption);
    // A docked window is a plain child of its tab.
    w->setWindowFlags(Qt::Widget);

    const int index = RzPageControl1->addTab(w, w->windowTitle());
    RzPageControl1->tabBar()->setTabData(index, kind);
    w->setVisible(true);
    RzPageControl1->setCurrentIndex(RzPageControl1->count() - 1);
    connect(w, &QWidget::windowTitleChanged, this, [this, w](const QString &t) {
        const int i = RzPageControl1->indexOf(w);
        if (i >= 0) RzPageControl1->setTabText(i, t);
    });
    m_pages.insert(kind, w);

    if (row->step) row->step(this, w);
    return m_pages.value(kind);
}

void TfmMain::codePageStep(QWidget *w) {
    auto *page = qobject_cast<tfrmcode *>(w);
    // A replacement factory may have supplied another kind of window, which has none of the calls
    // below.
    if (!page) return;
    bool ok = false;
    const int max = qv::shell::codePageMaxNumbers(m_user->MaxMobNum, &ok);
    if (!ok) {
        // The page stays open without its project and area lists.
        qv::prompts().topMsgBox(qv::shell::notAnIntegerText(m_user->MaxMobNum), windowTitle(), 3);
        return;
    }
    // The limit is set before the lists are fetched, and only a text that converts to a number
    // gets this far.
    page->SetMaxMobNum(max);
    page->GetFavProlist(0, QString());
    page->GetArea(1, 0);
}

bool TfmMain::closeTab(int index) {
    // Closing a tab destroys its window (the window's reference clears itself), unless the window refuses
    // to close: the code page does while numbers are rented and the user keeps them.
    QPointer<QWidget> w = RzPageControl1->widget(index);
    if (!w) return true;
    if (!w->close() || !w) return !w;
    const int i = RzPageControl1->indexOf(w);
    if (i >= 0) RzPageControl1->removeTab(i);
    // The page is gone for the window at once (a new one of its kind may open), and freed from the event
    // loop: the close may come from inside one of its own handlers (a key press in its edit that logs out).
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (it.value() == w)
            it = m_pages.erase(it);
        else
            ++it;
    }
    w->hide();
    w->deleteLater();
    m_closing.removeAll(nullptr);
    m_closing << w;
    qv::releaseFreedMemory();
    return true;
}

// --- Update notices ----------------------------------------------------------------------------------------

void TfmMain::WMUpState(int code, qint64 arg) {
    // The codes tell how an update run stands: 1 begins it, 2 carries the percentage, 4 reports
    // failure, 5 hands over to the updater and ends the program.
    switch (code) {
    case 1:
        // A later run gets a window of its own.
        if (m_upwin) m_upwin->deleteLater();
        m_upwin = new Tfmupwin(this);
        m_upwin->show();
        emit updateProgress(code, arg);
        break;
    case 2:
        // Limited while still 64 bits wide, so the cast to int cannot overflow: 250 shows as 100
        // and -5 as 0. Listeners get the raw value.
        if (m_upwin) m_upwin->pro1->setValue(int(qBound(qint64(0), arg, qint64(100))));
        emit updateProgress(code, arg);
        break;
    case 4:
        if (m_upwin) m_upwin->hide();
        emit updateProgress(code, arg);
        qv::prompts().topMsgBox(QStringLiteral("发现新版本，自动升级失败！请前往官网下载最新版本"),
                                QStringLiteral("提示"), 1);
        qv::platform().openUrl(qv::app().rootUrl + QStringLiteral("htm.aspx?id=34"));
        break;
    case 5: {
        // The log is written and closed before the updater is started.
        WriteUpLog();
        const QString updater = GetAppDir() + qv::update::updaterFileName();
        qv::platform().startDetached(updater, {}, GetAppDir());
        // The icon is removed while this process can still do it, and the events are processed so
        // that the removal takes effect; the tray may keep the icon of a killed process.
        setTrayShown(false);
        QCoreApplication::processEvents();
        // Only this installation's instances end: the whole path is compared, never the bare file name.
        KillExeInstances(qv::platform().executablePath());
        // Set before quitting, so that a close event on the way out does not ask for the end
        // again.
        m_quitting = true;
        if (m_quit) m_quit();
        break;
    }
    default:
        break;
    }
}

void TfmMain::WriteUpLog() {
    QFile f(GetAppDir() + QStringLiteral("uplog.txt"));
    // If the file cannot be opened the update goes on without it. Otherwise the old content is
    // replaced by one line, the program's file name in GBK.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(qv::toGbk(GetAppFileName()));
    f.write("\r\n");
}
