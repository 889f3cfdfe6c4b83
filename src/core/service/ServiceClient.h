#pragma once
// TCode, the service client: the one object through which windows call the service, and its command table.
#include "core/service/CookieStore.h"
#include "core/service/Records.h"
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class QJsonObject;
class ConnectionScheduler;
class HttpExchange;
class QTimer;
class WaitStep;
class HeadlessWait;

// ---------------------------------------------------------------------------------------------------------
// Command table. The service method name of a command is its own name (CodeCmdName). Scoped, so that names
// such as GetMsg or SendSms stay free for the rest of the program.
enum class CodeCmdType : int {
    AddPubAdj,      // 0
    AddToCost,      // 1
    Add_MyProject,  // 2
    Add_Pro,        // 3
    Add_Project,    // 4
    BlackList,      // 5
    ChangeInfo,     // 6
    ChangePwd,      // 7
    CheckLogin,     // 8
    CheckName,      // 9
    CheckPwd,       // 10
    ClearZero,      // 11
    CollePro,       // 12
    DelAdjRecord,   // 13
    DelCookie,      // 14
    DelMyAdj,       // 15
    DelMyPro,       // 16
    DelSendRecord,  // 17
    DelSmsRecord,   // 18
    DisposeNum,     // 19
    EditMoney,      // 20
    GetAdjPros,     // 21
    GetAdjProsL,    // 22
    GetMobileNum,   // 23
    GetMsg,         // 24
    GetMsgRecord,   // 25
    GetMyAdj,       // 26
    GetMyPer,       // 27
    GetPros_User,   // 28
    GetProsList,    // 29
    GetSendRecord,  // 30
    GetSendSmsStat, // 31
    GetUserInfo,    // 32
    GetUserTel,     // 33
    GetVip,         // 34
    MySpend,        // 35
    MySpend_A,      // 36
    SearchProject,  // 37
    SendEmail,      // 38
    SendSms,        // 39
    SetEmail,       // 40
    StopPro,        // 41
    SumCount,       // 42
    SumPay,         // 43
    UserRegiste,    // 44
    GetProvince,    // 45
    GetCity,        // 46
    EditAdj,        // 47
    Recharge,       // 48
    GetPayInfo,     // 49
    Deposit,        // 50
    Add_AdjPro,     // 51
    EditAdjPro,     // 52
    Add_WithDraw,   // 53
    Changesp,       // 54
    CarPer,         // 55
    WithDraw,       // 56
    PayToUsers,     // 57
};

inline constexpr int CodeCmdTypeCount = 58;
// The method names, indexed by the enumeration; each equals the member's name.
extern const std::array<const char *, CodeCmdTypeCount> CodeCmdTypeNames;
QString CodeCmdName(CodeCmdType c);

// ---------------------------------------------------------------------------------------------------------
// The service client. One per program (qv::app().code). Every typed call posts one JSON body to
// mHost + "webservice.asmx/" + command, waits through the installed wait step, and leaves its reason in
// CodeErrMsg. Calls are synchronous for the caller; the event loop keeps running while they wait.
//
// Guarantees: one transfer at a time (a cancelled transfer still running is aborted when the next one
// starts, except a cancelled rent, whose numbers must not get lost: it runs to its end and the numbers of a
// late reply are released in the background); a call while another wait is in progress, or while the wait
// window is shown without modality, fails at once with its default text and sends nothing; a reply of a
// cancelled call never reaches a later call; a call without a reply ends after ReplyTimeoutMs; only a pure
// query may be sent twice (CallPolicy), every other call reaches the service at most once.
//
// The calls run on the program's own HTTP/1.1 client (ConnectionScheduler), on connections of the client's
// own, with the caps and deadlines of CallPolicy; the completion is taken from the event loop, never inside
// the socket's signal.
class TCode : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString mHost READ mHost WRITE setmHost)
  public:
    static constexpr int ConnectTimeoutMs = 5000; // the default of setConnectTimeoutMs()
    // No call's reply may be longer; each call's own cap (CallPolicy) is far smaller.
    static constexpr qint64 MaxReplyBytes = 16 * 1024 * 1024;
    // The cap of the background calls (user information, releases of a cancelled rent's numbers): their
    // replies are small, and one is read and parsed while the user works in the window.
    static constexpr qint64 BackgroundReplyBytes = 1024 * 1024;
    static constexpr int ReplyTimeoutMs = 30000; // a call without a reply this long fails
    static QString defaultErrText();             // "网络连接超时或服务器忙，请重新再试！"

    // How the last call ended: with a readable reply (the service's verdict), without one (network, status,
    // time-out, not JSON), or by the user's cancel.
    enum class CallEnd { Answered, NoReply, Cancelled };
    CallEnd lastEnd() const { return m_lastEnd; }
    // The text a window shows for the last failed call: empty after the user's own cancel of a query (nothing
    // to say), the network text when no reply to a query came, else CodeErrMsg. A call that is not a pure
    // query and got no reply (or was cancelled) says that its result is unknown and where to look.
    QString failureText() const;
    // The last call was not a pure query and ended without a reply (or by a cancel): it may have been done.
    bool lastOutcomeUnknown() const;
    // A reply said that the session is gone ("0" in place of the result).
    bool sessionGone() const { return m_sessionGone; }

    // Tests shorten the reply limit.
    void setReplyTimeoutMs(int ms) { m_replyTimeoutMs = ms; }
    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = qMax(1, ms); }

    explicit TCode(QObject *parent = nullptr);
    ~TCode() override;

    QString mHost() const { return fHost; }
    void setmHost(const QString &host) { fHost = host; }

    // The session as a "Cookie" header text ("a=1; b=2"): the cookies the client holds for its host, so that
    // a later process can go on with the same log-in. Empty when there are none.
    QString sessionCookies() const;
    // Puts such a text back into the client's cookie jar for its host (set mHost first); calls then carry it.
    void setSessionCookies(const QString &cookieHeader);

    // The wait step used by every call; null restores the built-in headless wait. Not owned.
    void setWaitStep(WaitStep *step);
    WaitStep *waitStep() const;
    HeadlessWait *headlessWait() const { return m_headless.get(); }

    // The generic call: request step, then wait step. True when the wait ended with the completion (77);
    // the reply text (possibly empty) is then in recvBuf.
    bool Get(CodeCmdType pGetCmd, const QString &pSendData);
    // Whether the last call's wait was ended by the user (then its failure is no verdict of the service).
    bool lastCallCancelled() const { return m_lastEnd == CallEnd::Cancelled; }

    // Account and funds.
    bool Login(const QString &Uname, const QString &pwd);
    tUserInfo GetUserInfos();
    bool ChangeUserInfo(const tChangeInfo &aInfo);
    bool ChangePwds(const QString &aNewPwd, const QString &aOldPwd, int pwdtype);
    bool RegUser(const tRegInfo &pinfo);
    bool CheckNames(const QString &aName);
    tPayInfo GetPays(const QString &stype);
    bool OnLinePay(const tPayParam &aParam);
    tListRecord GetAddMoney(CodeCmdType aCmd, const TGetAdjParam &aParam);
    bool fMoneytoCost(const QString &fMoney);
    bool GetMyMoney(const tGetMoneyInfo &aParam);
    bool PayToUser(const tPayUserParam &aParam);

    // Numbers, projects and docking.
    tUserInfo GetMobNum(const tGetMobParam &aParam);
    tUserInfo RelaseMob(const QString &aMobil);
    // After a failed RelaseMob: the service says the number is not rented by this user (any more).
    bool releaseNotHeld() const { return m_notHeld; }
    bool AddBlack(const QString &pid, const QString &MobNum);
    tListRecord GetArea(const QString &aPno, int itype);
    tListRecord GetFavList(const tFavParam &pparam);
    bool AddPJ(const TAddProParam &ProParam);
    bool AddMyPj(const TAddMyProParam &proParam);
    bool FavPro(const QString &pid);
    bool DelPro(const QString &pid);
    tListRecord GetAdjList(const TGetAdjParam &aParam);
    tListRecord GetMyAdjList(const TGetAdjParam &aParam);
    bool AddAdj(const QString &pid);
    bool DelAdj(const QString &pid);
    bool ExitMyAdj(const QString &pid);
    bool EditMyAdj(const tEditParam &aParam);

    // Asks for the user information in the background; userInfoArrived() brings it. Requests made while one
    // is on its way are served by the next one.
    void refreshUserInfo();
    // The figures of a GetUserInfo reply's inner object.
    static tUserInfo readUserInfo(const QJsonObject &d);

    // The time text of a recharge message: seconds since 1970 UTC shown as they are (no zone conversion),
    // short date + long time of the user's locale; the time is left out at exactly midnight.
    static QString payTimeText(qint64 secs);

    ConnectionScheduler *Myhttp = nullptr; // the client's own connections
    QString PostUrl;                       // full URL of the current request
    QString CodeErrMsg;                    // result text of the last typed call
    QString recvBuf;                       // text of the last reply; empty when none arrived
    QString aCookie;                       // first "Set-Cookie" header of the last successful log-in

    // Result lists, created by the first call that fills them.
    tProListPtr publist;
    TAdjListPtr AdjList;
    TAreaListPtr AreaList;
    TMoneyListPtr MoneyList;

  signals:
    // A transfer has been handed to the network (after the request step). For tests and diagnostics.
    void requestStarted(const QString &url);
    // A reply said that the session is gone: the user must log in again.
    void sessionLost();
    // A cancelled rent was answered late; its numbers were released in the background. money and lockMoney
    // are the account figures of the last release reply (empty when no release succeeded).
    // The numbers of a cancelled rent have come after all; they are being released (lateRentReleased).
    void lateRentArrived(const QStringList &numbers);
    void lateRentReleased(const QStringList &numbers, const QString &money, const QString &lockMoney);
    // A cancelled rent, or a release of its late numbers, ended without a reply: numbers may be rented
    // without anybody knowing them.
    void rentOutcomeUnknown();
    // The background user information (refreshUserInfo); ok false when none came.
    void userInfoArrived(const tUserInfo &info, bool ok);

  private:
    // Request step + wait step; false when no usable reply arrived. On true, `reply` is the parsed JSON
    // object of recvBuf.
    bool call(CodeCmdType cmd, const QString &body, QJsonObject *reply);
    void startRequest(CodeCmdType cmd, const QString &body);
    // A request of the client: its caps and deadlines from CallPolicy, its cookie from the store. The
    // exchange is the client's child; `done` runs from the event loop once it has ended.
    HttpExchange *post(CodeCmdType cmd, const QByteArray &body, std::function<void(HttpExchange *)> done);
    void onFinished(HttpExchange *x, quint64 seq);
    void dropActive();
    void onLateRent(HttpExchange *x);
    void releaseLateNumbers(const QStringList &numbers);
    void noSession(const QString &text);
    // A list reply: the object in "d"; "用户没有登陆！" when "d" is "0".
    bool listReply(CodeCmdType cmd, const QString &body, QJsonObject *inner);
    // A paged list call: the client's own list of that kind (made on first use) is cleared and refilled.
    template <class R>
    tListRecord listCall(CodeCmdType cmd, const QString &body, std::shared_ptr<QList<R>> &list,
                         int (*fill)(const QJsonValue &, QList<R> &));
    // A call whose integer reading of "d" is 1 on success; other codes map to texts, the rest to `other`
    // (a null text keeps the default).
    bool intCall(CodeCmdType cmd, const QString &body, std::initializer_list<std::pair<int, QString>> msgs,
                 const QString &other = QString());

    QString fHost;
    std::unique_ptr<HeadlessWait> m_headless;
    WaitStep *m_wait = nullptr;
    qv::net::CookieStore m_cookies;
    QPointer<HttpExchange> m_active; // the transfer in flight (current or cancelled)
    quint64 m_seq = 0;     // number of the last request started; a reply carries the number it was sent with
    quint64 m_current = 0; // number of the request whose reply is still wanted; 0 after a cancel
    bool m_inCall = false; // a wait of this client is in progress
    bool m_lastStarted = false; // the last call's request went out (it may have reached the service)
    QByteArray m_lastSetCookie;
    CodeCmdType m_activeCmd = CodeCmdType::AddPubAdj;
    QSet<quint64> m_lateRents; // cancelled rents still on their way
    quint64 m_activeSeq = 0;
    CallEnd m_lastEnd = CallEnd::NoReply;
    bool m_sessionGone = false;
    bool m_notHeld = false;
    int m_replyTimeoutMs = ReplyTimeoutMs;
    int m_connectTimeoutMs = ConnectTimeoutMs;
    bool m_userInfoBusy = false;
    bool m_userInfoAgain = false;
};
