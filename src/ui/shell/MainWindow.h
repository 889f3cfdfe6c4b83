#pragma once
// TfmMain: the main window with its group bar, tabbed pages, user panel and tray icon.
#include "core/update/HostProbe.h"
#include "core/update/UpdateCheck.h"
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class RentalJournal;
class TCode;
class TPlugin;
class TSysInfo;
class Tfmlogin;
class Tfmupwin;
class UpdateRuns;
struct tUserInfo;

namespace qv {
class GroupBar;
}

// The main window: owns the program-wide objects (service client, settings object, plug-in loader, user
// record), probes the service host, shows the login window, and after a login shows the user panel, the
// navigation bar and the tabbed page area. Closing it sends it to the tray; "退出" in the tray menu ends the
// program.
class TfmMain : public QMainWindow {
    Q_OBJECT
  public:
    // Page kinds: the Tag of each page window.
    enum PageKind {
        CodePage = 1,
        ProjectList = 2,
        Params = 3,
        Recharge = 4,
        SmsList = 5,
        UserManage = 6,
        AddProject = 7,
        Docking = 8,
        Records = 9,
    };

    // What start-up takes from the system; tests give their own.
    // The executable's name and directory (title, client.cfg, shortcut) come from qv::platform().
    struct Options {
        QString hosts;                 // candidate list for the host probe; empty: the program setting
        int probeConnectTimeoutMs = 0; // 0: the probe's default
        int probeRequestTimeoutMs = 0; // 0: the probe's default
        int updateIntervalMs = 0;      // 0: the version check's two minutes
        QString journalPath;           // the journal of live rentals; empty: RentalJournal::defaultPath()
    };

    explicit TfmMain(const Options &options, QWidget *parent = nullptr);
    explicit TfmMain(QWidget *parent = nullptr) : TfmMain(Options{}, parent) {}
    ~TfmMain() override;

    // The one main window of the program (null before it is created or after it is gone).
    static TfmMain *instance();

    // --- Program-wide state -------------------------------------------------------------------------------
    QString MyExeAppName;
    bool bclose = true;
    QPointer<TCheckHost> objCheckHost; // the running host probe; empty once it has ended
    QPointer<TUpdateThread> objupdate; // the version check, once the probe has ended

    tUserInfo &user() const { return *m_user; }
    TCode *code() const { return m_code.get(); }
    TSysInfo *sysInfo() const { return m_sysInfo.get(); }
    Tfmlogin *loginWindow() const;
    RentalJournal *journal() const { return m_journal.get(); }
    // The log-in window is up to renew a lost session, with the pages still open behind it.
    bool renewingSession() const { return m_renewing; }
    // The account whose session is being renewed.
    QString renewalUser() const { return m_renewUser; }
    // Another account is about to log in while a session is renewed: the log-out question for the old
    // account's numbers; OK releases them under the old account's session again. False on Cancel.
    bool releaseBeforeAnotherUser();

  public slots:
    // --- Operations used by the other windows -------------------------------------------------------------
    // Redraws the user panel from the user record.
    void FreshUser();
    // false: shows the wait window without modality, centred over the main window; true: hides it.
    void LockWin(bool b);
    // Writes client.cfg; on failure shows the error in an error box and returns false.
    bool SavePara();
    // Creates (when needed) and shows the login window, filled from the user record.
    void ShowLoginWin();
    // The login window's hand-over after a successful login: tray icon visible, bclose false, window shown.
    void ShowAfterLogin();
    // "注销": automatic login off, main window and tray icon hidden, login window shown.
    void btnLogoutClick();
    // Asks the service for the account figures in the background and redraws the panel when they come.
    void RefreshUser();
    // A reply said the session is gone: logs in again with the remembered password, or asks once and shows
    // the log-in window with every page left open.
    void askLogInAgain();
    // A frame's poll met the lost session: as askLogInAgain, unless the user declined the log-in already
    // (a poll every few seconds would ask again and again).
    void pollsLostSession();
    // The log-in window of a renewal was closed: the session stays lost, the pages stay open.
    void renewalCancelled();
    void HideMainWin();
    // Tray double-click and "显示主界面".
    void RestoreMainWin();
    // Brings the window forward (as RestoreMainWin) with the page's tab current; a page that is not one of
    // the tabs only brings the window.
    void showPage(QWidget *page);
    // "退出": asks, and ends the program unless the answer is Cancel.
    void N10Click();

    // Opens the page of a kind as a tab, or activates its tab when it is already open (what a navigation
    // item does). Returns the page; null for a kind without a row in the page table.
    QWidget *OpenPage(int kind);

  public:
    // The open page of a kind, or null.
    QWidget *page(int kind) const;
    // The tab area (objectName "RzPageControl1").
    QTabWidget *pageControl() const { return RzPageControl1; }
    // The caption of a page kind's navigation item.
    static QString pageCaption(int kind);

    // Every page kind is one row of the page table (MainWindow.cpp): its navigation item, its caption, its
    // window and the step after docking. The window carries its title (the tab text, kept up to date) and may
    // carry its kind in the property "Tag". After docking, the main window runs the kind's step: the code
    // page gets its spinner maximum, projects and provinces; the project list showlist(), the recharge window
    // GetPayInfos(), the SMS records the title "短信记录查询", Tag 0 and GetRecord(1) — a window put in place
    // of a kind's own (setPageFactory) gets its step only when it is of that kind's class. Pages reach the
    // main window through TfmMain::instance(), connect to its public slots themselves (FreshUser,
    // btnLogoutClick) and open other pages with OpenPage(kind).
    using PageFactory = std::function<QWidget *(QWidget *parent)>;
    // Puts another window in place of a kind's own (tests, plug-ins); an empty factory restores it.
    static void setPageFactory(int kind, PageFactory factory);

    // --- Host probe and update notices ------------------------------------------------------------------
    // The probe has ended: sets the service root URL and, with the login window up, ends its wait and logs in
    // automatically when that is on.
    void CheckHostDone();
    // The update notices (codes 1 show progress, 2 progress percent, 4 failed, 5 hand over); other codes do
    // nothing. Codes 1 and 2 are passed on through updateProgress() for the update's progress window.
    void WMUpState(int code, qint64 arg);
    // The update runs started from the version check's offers (null before the probe has ended).
    UpdateRuns *updateRuns() const { return m_updateRuns; }
    // The current update progress window, if any.
    Tfmupwin *updateWindow() const;

    // Tray: whether a tray host exists (tests may pretend either way) and whether the icon is meant to show.
    bool trayAvailable() const;
    void setTrayAvailableOverride(int available) { m_trayOverride = available; } // -1 real, 0 no, 1 yes
    bool trayIconShown() const { return m_trayShown; }
    QSystemTrayIcon *trayIcon() const { return TrayIcon1; }
    QMenu *trayMenu() const { return PopupMenu1; }

    // What ends the program (tests replace it).
    void setQuitHandler(std::function<void()> h) { m_quit = std::move(h); }

    // The first-run desktop shortcut: "<desktop>/<MyExeAppName>.lnk" (a launcher of the platform's kind).
    void MakeDesktopLink();

  signals:
    void updateProgress(int code, qint64 arg);

  protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

  private:
    struct PageRow;
    static const QList<PageRow> &pageTable();
    static const PageRow *pageRow(int kind);

    void FormCreate(const Options &o);
    void FormShow();
    void buildUi();
    void buildUserPanel(QWidget *host);
    void buildTray();
    void setTrayShown(bool on);
    void codePageStep(QWidget *w);
    bool closeTab(int index); // false when the page refused to close
    bool closeAllPages();     // false when a page refused to close
    void endSession();
    bool askExit(); // the exit question; true unless the answer is Cancel
    // Before the program ends by the user's wish: the log-out question while numbers are rented (OK releases
    // them), else the exit question. True when the program may end.
    bool confirmQuit();
    void fillLoginWindow();
    bool renewSilently();
    void sessionRenewed();
    void finishRenewal();
    // Numbers of this user on this host left in the journal come back as frames.
    void restoreRentals();
    // Hook: the version check of the update starts here once the probe has settled the host.
    void startVersionCheck();
    // Hook: the notice web popup shown with the main window.
    void showNoticePopup(const QString &url);
    void WriteUpLog();
    void fitUserLine();
    // MainWindowHabits.cpp: the page keys and the window's place from the last run; its saving.
    void installHabits();
    void savePlacement();

    std::unique_ptr<TCode> m_code;
    std::unique_ptr<TSysInfo> m_sysInfo;
    std::unique_ptr<TPlugin> m_plugin;
    std::unique_ptr<tUserInfo> m_user;
    std::unique_ptr<RentalJournal> m_journal;
    QList<QPointer<QWidget>> m_closing; // closed pages waiting to be freed from the event loop
    QPointer<Tfmlogin> m_login;
    QHash<int, QPointer<QWidget>> m_pages; // the open page of each kind

    qv::GroupBar *RzGroupBar1 = nullptr;
    QTabWidget *RzPageControl1 = nullptr;
    QWidget *panJf = nullptr;
    QLabel *lbUser = nullptr;
    QLabel *lbVip = nullptr;
    QLabel *lbJf = nullptr;
    QLabel *lbMoney = nullptr;
    QLabel *lblockmoney = nullptr;
    QLabel *lbNum = nullptr;
    QPushButton *btnLogout = nullptr;
    QSystemTrayIcon *TrayIcon1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *N8 = nullptr;
    QAction *N10 = nullptr;

    bool m_trayShown = false;
    int m_trayOverride = -1;
    bool m_quitting = false;
    bool m_askingLogIn = false;
    bool m_renewing = false;
    bool m_sessionDeclined = false;
    QString m_renewUser;
    QString m_renewPwd; // the password the old account logged in with, for releasing its numbers
    std::function<void()> m_quit;
    int m_updateIntervalMs = 0;
    UpdateRuns *m_updateRuns = nullptr;
    QPointer<Tfmupwin> m_upwin;
};
