#pragma once
// The records exchanged with the web service: request records with their JSON body encoding (toJson), result
// records and the readings that fill them from a reply.
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <memory>
#include <variant>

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
// The text parsed as a JSON object; false, leaving `out` as it was, when it is anything else.
bool parseObject(const QString &text, QJsonObject *out);
// A reply's "d" member, itself a JSON text, parsed as an object; false when it holds anything else.
bool innerObject(const QJsonObject &reply, QJsonObject *inner);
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

// The log-in: the service client's Login and the poster's log-in-first mode send the same body.
struct tLoginParam {
    QString name;
    QString pwd;
    QString toJson() const; // {"name":"…","pwd":"…","Sign":"0"}
};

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

// The bodies of a number task's own requests.
namespace qv::service {
QString sendSmsBody(const QString &pid, const QString &mob, const QString &recvMob, const QString &msg);
QString sendStatBody(const QString &pid, const QString &mob);
QString getMsgBody(const QString &pid, const QString &mob); // tGetMsgParam with o "1"
} // namespace qv::service
