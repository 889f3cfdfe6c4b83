#pragma once
// The code page "获取验证码": choose a project, narrow the numbers by operator and area, rent numbers; each
// rented number becomes a number task frame in the task area.
#include "core/codes/RentalJournal.h"
#include "core/service/ServiceClient.h"
#include "ui/widgets/UpDown.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class TFrmGetOne;
class Tframemob;

class tfrmcode : public QWidget {
    Q_OBJECT
  public:
    static constexpr int Tag = 1; // page kind

    explicit tfrmcode(QWidget *parent = nullptr);
    ~tfrmcode() override;

    // The one code page, or null when none exists.
    static tfrmcode *instance();

    // --- The main window's step after docking ------------------------------------------------------------
    // The count spinner's maximum: the account's MaxMobNum (at most 10, at least 1). The step after docking
    // is SetMaxMobNum, GetFavProlist(0, "") and GetArea(1, 0).
    void SetMaxMobNum(int maximum);

    // --- Public operations -------------------------------------------------------------------------------
    // Loads the project box; keystr is the search text (empty for all). itype does not change the request.
    Q_INVOKABLE void GetFavProlist(int itype, const QString &keystr);
    // atype 0: the provinces into cbb1 (apno 1); otherwise the cities of province apno into cbb2.
    Q_INVOKABLE void GetArea(int apno, int atype);
    // Removes the task frame of that name (after a release or blacklisting).
    Q_INVOKABLE void DelFrame(const QString &fname);

    // Steps.
    void FetchMobs(const QString &number);
    Tframemob *AddFrame(const QString &number, bool block);
    // How much later than one polling period the k-th frame of a run of frames added together polls first.
    static int firstPollStagger(int k, int periodMs);
    void ClearFrames();
    // Releases every number of the account; the frames go only when the service says it released them.
    // False (frames kept, message shown unless the user cancelled) otherwise.
    bool releaseAll(bool tellSuccess);
    // After a rent whose outcome is unknown: reads the account figures and warns when the account locks more
    // money than the frames on the page explain. Until a reading arrives it asks again in the background
    // (every lockRetryMs), and every later reading checks again until the frames explain the money.
    void checkUnaccountedRentals();
    static void setLockRetryMs(int ms); // tests

    // Frames for numbers rented earlier and still in the journal (after a restart), oldest first: each
    // polls on within its task's life, or shows as ended; numbers already on the page are left as they are.
    void restoreFrames(const QList<RentalEntry> &rentals);
    // The session is back (a log-in again as the same user): a release that failed for want of it goes now.
    void sessionRenewed();

    // Brings the main window forward with this page's tab current and the frame in view (a click on the
    // frame's code notification).
    void showFrame(Tframemob *f);

    // The task frames in the task area, top (newest) first.
    QList<Tframemob *> frames() const;
    Tframemob *frame(const QString &name) const;
    int iMaxID = 0;

    // Data.
    tProRecord cuProinfo; // the project picked last
    tListRecord pubData;  // the last project list call
    tProList proList;     // this page's copy of its entries
    tListRecord AreaData; // the provinces
    TAreaList provinces;  // this page's copy of the provinces
    TAreaList cities;     // the cities last shown in cbb2

    TFrmGetOne *getOneDialog() const;

    // Components.
    QFrame *t = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *cbopro = nullptr;
    QLineEdit *edtkey = nullptr;
    QPushButton *btnsearch = nullptr;
    QLabel *imglink = nullptr;
    QLabel *linklbl = nullptr;
    QLabel *lbl1 = nullptr;
    QComboBox *cbb1 = nullptr;
    QComboBox *cbb2 = nullptr;
    QComboBox *cbb3 = nullptr;
    QCheckBox *chklock = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *edtnum = nullptr;
    TUpDown *upnum = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *cbocr = nullptr;
    QPushButton *btnget = nullptr;
    QPushButton *btnfree = nullptr;
    QPushButton *btngetone = nullptr;
    QFrame *pnltask = nullptr;
    QScrollArea *sbbox = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *lblinfo = nullptr;

  signals:
    // The account figures of the user record changed: redraw the user panel (FreshUser).
    void freshUser();
    // The service asks for more balance: open "在线充值".
    void openRecharge();
    // The user agreed to apply for a project: open "添加项目".
    void openAddProject();
    // The account figures changed at the service: ask for them anew.
    void refreshUser();
    // The page wants to be seen: the main window comes forward with this page's tab current.
    void showRequested();
    // A frame's poll met the service's answer that the session is gone.
    void sessionLost();

  public slots:
    void cboproChange();
    void btnsearchClick();
    void cbb1Change();
    void edtnumExit();
    void btngetClick();
    void btngetoneClick();
    void btnfreeClick();
    void linklblClick();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

  private:
    void buildUi();
    // The message for a list call that brought no list.
    void tellFailure(const TCode *code);
    void removeFrame(Tframemob *f);
    // The journal entry of a number rented now for the project picked last.
    RentalEntry rentalFor(const QString &number, bool block) const;
    Tframemob *addFrameFor(const RentalEntry &e);
    void journalLateRent(const QStringList &numbers);
    void accountReading(const tUserInfo &info, bool ok);
    void checkLockedMoney(const QString &lockMoney);
    void unjournal(const QStringList &numbers);
    void hideWebUrl(bool b);
    void syncFramesInView();

    QWidget *m_taskHost = nullptr;
    QVBoxLayout *m_taskLayout = nullptr;
    QList<QPointer<Tframemob>> m_frames; // bottom (oldest) first, as they were added
    qint64 m_lastAddTick = -1;           // tick count when the last frame was added; -1 before any
    int m_addRun = 0;                    // frames added one right after the other so far, less one
    QPointer<TFrmGetOne> m_getOne;
    RentalEntry m_lastRent;             // the project of the last rent, for its numbers coming late
    bool m_releaseAfterRenewal = false; // "释放所有" met a lost session
    bool m_lockCheckArmed = false;      // a rent's outcome is unknown: readings of the account are checked
    QString m_lockWarnedFor;            // the locked money last warned about, so that one amount warns once
    QTimer *m_lockRetry = nullptr;
};

// True when no code page exists; otherwise whether a listed project is chosen in it (with a tip when not).
bool CheckCurPro();
