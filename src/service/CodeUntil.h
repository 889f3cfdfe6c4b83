#pragma once
// The service client: records exchanged with the web service, their JSON body encoding, the command table and
// TCode, the one object through which windows call the service.
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>
#include <variant>

class QJsonObject;
class QNetworkAccessManager;
class QNetworkReply;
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
// JSON helpers shared by the records and the calls.
namespace codejson {
// A value escaped for a JSON string: quotation mark, reverse solidus and control characters (\b \f \n \r \t,
// \u00XX for the rest below U+0020); everything else as it is.
QString escape(const QString &s);
// A body object: {"name":"value",...} in the given order, values escaped. Member names are written as given.
QString object(std::initializer_list<std::pair<const char *, QString>> members);
// Integer reading of a member: integers, fractions rounded half to even, true 1 / false 0, a string holding a
// decimal integer; anything else (missing, out of 32-bit range included) 0.
int intReading(const QJsonValue &v);
// Text reading: a string its text, a number its decimal text, "true"/"false", an object or array its compact
// JSON text; missing and null give the empty text.
QString textReading(const QJsonValue &v);
// Parses a reply body or an inner "d" text; a value of Undefined type when it is not JSON.
QJsonValue parse(const QString &text);
// The date cutting of history records: the text between the first "(" and the last two characters.
QString cutDate(const QString &s);
} // namespace codejson

// ---------------------------------------------------------------------------------------------------------
// Result records.

struct tProRecord {
    QString PID;
    QString PName;
    QString Protype;
    QString Cost;
    QString PUrl;
    QString State;
    QString RecvMob;
    QString Info;
    QString IsCollect;

    void Clear();
    bool operator==(const tProRecord &) const = default;
};

struct TAdjRecord {
    QString AdjID;
    QString PID;
    QString PName;
    QString UName;
    QString Cost;
    QString KPrice;
    QString Ukey;
    QString KKey;
    QString UPub;
    QString KPub;
    QString Info;
    QString isAdd;
    bool operator==(const TAdjRecord &) const = default;
};

struct TAreaRecord {
    QString ID;
    QString InfoName;
    bool operator==(const TAreaRecord &) const = default;
};

struct TMoneyRecord {
    QString SID;
    QString SMS;
    QString ProName;
    QString OrderNo;
    QString Name;
    QString Money;
    QString AlipayName;
    QString CreateDate;
    QString aType;
    QString ExamDate;
    QString Credit;
    QString AddDate;
    QString PName;
    QString PID;
    QString Mob;
    QString Price;
    QString AddTime;
    QString Info;
    bool operator==(const TMoneyRecord &) const = default;
};

struct tUserInfo {
    QString UserName;
    QString PassWord;
    bool autoLogin = false;
    bool rePwd = false;
    bool IsDispoe = false;
    QString VipLevel;
    QString VipJiFeng;
    QString MaxMobNum;
    QString RetMob;
    QString MobNum;
    QString Email;
    QString QQNum;
    QString UserType;
    QString Money;
    QString fMoney;
    QString LockMoney;
    QString UserStatu;
    bool operator==(const tUserInfo &) const = default;
};

struct tPayInfo {
    bool isGet = false;
    QString PayAli;
    QString PayQQ;
};

using tProList = QList<tProRecord>;
using TAdjList = QList<TAdjRecord>;
using TAreaList = QList<TAreaRecord>;
using TMoneyList = QList<TMoneyRecord>;
using tProListPtr = std::shared_ptr<tProList>;
using TAdjListPtr = std::shared_ptr<TAdjList>;
using TAreaListPtr = std::shared_ptr<TAreaList>;
using TMoneyListPtr = std::shared_ptr<TMoneyList>;

// Result of a list call. Data is the client's own list (shared, not a copy): the next call of the same kind
// refills it under whoever holds it. A city query is the exception: it gives a new list and leaves the one
// holding the provinces as it was.
struct tListRecord {
    int Count = -1;
    std::variant<std::monostate, tProListPtr, TAdjListPtr, TAreaListPtr, TMoneyListPtr> Data;

    bool hasData() const { return Data.index() != 0; }
    // The list of that kind, or null when Data is unset or of another kind.
    tProListPtr proList() const { return get<tProListPtr>(); }
    TAdjListPtr adjList() const { return get<TAdjListPtr>(); }
    TAreaListPtr areaList() const { return get<TAreaListPtr>(); }
    TMoneyListPtr moneyList() const { return get<TMoneyListPtr>(); }

  private:
    template <class P> P get() const {
        const P *p = std::get_if<P>(&Data);
        return p ? *p : P();
    }
};

// Fill a list from a parsed "d" object: Count from "total"; when Count > 0 one record per element of "data".
// The list is cleared first. Used by the list calls, public for the tests.
int fillProList(const QJsonValue &d, tProList &list);
int fillAdjList(const QJsonValue &d, TAdjList &list);
int fillMoneyList(const QJsonValue &d, TMoneyList &list);
// One record from one element.
tProRecord readProRecord(const QJsonValue &e);
TAdjRecord readAdjRecord(const QJsonValue &e);
TAreaRecord readAreaRecord(const QJsonValue &e);
TMoneyRecord readMoneyRecord(const QJsonValue &e); // with the history rules (status text, "未完成", dates)

// ---------------------------------------------------------------------------------------------------------
// Request records. toJson gives the body: every field in declaration order as a string member.

struct tGetMobParam {
    QString o;
    QString pid;
    QString block;
    QString mobienum;
    QString cr;
    QString pr;
    QString cy;
    QString way;
    QString size;
    QString toJson() const;
};

struct tGetMsgParam {
    QString o;
    QString pid;
    QString mobienum;
    QString toJson() const;
};

struct tFavParam {
    QString Pno;
    QString size;
    QString pname;
    QString id;
    QString atype; // written as member "type"
    QString protype;
    QString promode;
    QString toJson() const;
};

struct TGetAdjParam {
    QString Pno;
    QString size;
    QString itype;
    QString Time;
    QString endtime;
    QString keywords;
    QString toJson() const;
};

struct TAddProParam {
    QString pro_name;
    QString pro_address;
    QString pro_msg;
    QString pro_info;
    QString pro_count;
    QString protype;
    QString recvdata;
    QString cost;
    QString toJson() const;
};

struct TAddMyProParam {
    QString UID;
    QString pid;
    QString kpr;
    QString up;
    QString kp;
    QString ti;
    QString toJson() const;
};

struct tEditParam {
    QString aid;
    QString ukey;
    QString kkey;
    QString upub;
    QString kpub;
    QString toJson() const;
};

struct tRegInfo {
    int usertype = 0; // written in decimal, as a string
    QString username;
    QString pwd;
    QString safepwd;
    QString email;
    QString qq;
    QString phone;
    QString regcode;
    QString puid;
    QString toJson() const;
};

struct tChangeInfo {
    QString QQ;
    QString Email;
    QString Phone;
    QString safepwd;
    QString imgcode;
    QString toJson() const;
};

struct tGetMoneyInfo {
    QString UserName;
    QString Money;
    QString AlipayName;
    QString safepwd;
    QString imgcode;
    QString toJson() const;
};

struct tPayParam {
    QString order;
    QString paytype;
    QString t;
    QString toJson() const;
};

struct tPayUserParam {
    QString toUsers;
    QString ToMoney;
    QString SafePwd;
    QString toJson() const;
};

// ---------------------------------------------------------------------------------------------------------
// The service client. One per program (qv::app().code). Every typed call posts one JSON body to
// mHost + "webservice.asmx/" + command, waits through the installed wait step, and leaves its reason in
// CodeErrMsg. Calls are synchronous for the caller; the event loop keeps running while they wait.
//
// Guarantees: one transfer at a time (a cancelled transfer still running is aborted when the next one
// starts); a call while another wait is in progress, or while the wait window is shown without modality,
// fails at once with its default text and sends nothing; a reply of a cancelled call never reaches a later
// call.
class TCode : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString mHost READ mHost WRITE setmHost)
  public:
    static constexpr int ConnectTimeoutMs = 5000;
    static constexpr qint64 MaxReplyBytes = 16 * 1024 * 1024; // a longer reply counts as no reply
    static QString defaultErrText(); // "网络连接超时或服务器忙，请重新再试！"

    explicit TCode(QObject *parent = nullptr);
    ~TCode() override;

    QString mHost() const { return fHost; }
    void setmHost(const QString &host) { fHost = host; }

    // The wait step used by every call; null restores the built-in headless wait. Not owned.
    void setWaitStep(WaitStep *step);
    WaitStep *waitStep() const;
    HeadlessWait *headlessWait() const { return m_headless.get(); }

    // The generic call: request step, then wait step. True when the wait ended with the completion (77);
    // the reply text (possibly empty) is then in recvBuf.
    bool Get(CodeCmdType pGetCmd, const QString &pSendData);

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

    // The time text of a recharge message: seconds since 1970 UTC shown as they are (no zone conversion),
    // short date + long time of the user's locale; the time is left out at exactly midnight.
    static QString payTimeText(qint64 secs);

    QNetworkAccessManager *Myhttp = nullptr; // the client's own HTTP client and cookie jar
    QString PostUrl;                         // full URL of the current request
    QString CodeErrMsg;                      // result text of the last typed call
    QString recvBuf;                         // text of the last reply; empty when none arrived
    QString aCookie;                         // first "Set-Cookie" header of the last successful log-in

    // Result lists, created by the first call that fills them.
    tProListPtr publist;
    TAdjListPtr AdjList;
    TAreaListPtr AreaList;
    TMoneyListPtr MoneyList;

  signals:
    // A transfer has been handed to the network (after the request step). For tests and diagnostics.
    void requestStarted(const QString &url);

  private:
    // Request step + wait step; false when no usable reply arrived. On true, `reply` is the parsed JSON
    // object of recvBuf.
    bool call(CodeCmdType cmd, const QString &body, QJsonObject *reply);
    void startRequest(CodeCmdType cmd, const QString &body);
    void onFinished(QNetworkReply *reply, quint64 seq);
    void dropActive();
    // A list reply: the object in "d"; "用户没有登陆！" when "d" is "0".
    bool listReply(CodeCmdType cmd, const QString &body, QJsonObject *inner);
    // A call whose integer reading of "d" is 1 on success; other codes map to texts, the rest to `other`
    // (a null text keeps the default).
    bool intCall(CodeCmdType cmd, const QString &body, std::initializer_list<std::pair<int, QString>> msgs,
                 const QString &other = QString());

    QString fHost;
    std::unique_ptr<HeadlessWait> m_headless;
    WaitStep *m_wait = nullptr;
    QPointer<QNetworkReply> m_active; // the transfer in flight (current or cancelled)
    QTimer *m_connectTimer = nullptr;
    quint64 m_seq = 0;     // number of the last request started; a reply carries the number it was sent with
    quint64 m_current = 0; // number of the request whose reply is still wanted; 0 after a cancel
    bool m_inCall = false; // a wait of this client is in progress
    QByteArray m_lastSetCookie;
};
