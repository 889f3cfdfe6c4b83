// Records, their body encoding, the readings of reply members and the filling of result lists.
#include "core/service/Records.h"
#include "core/platform/TextUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>
#include <limits>

namespace codejson {

// Turns request records into the JSON bodies that are posted, and reply JSON back into records and
// lists. Outgoing, a toJson hands its members to codejson::object, which writes them as strings
// through escape. Incoming, parse yields a value, textReading and intReading coerce whatever type
// a member arrives with, and readByName copies members by a field table; fillList runs one reader
// over the "data" array of a reply. Unreadable members raise no error but fall back to empty text
// or 0, while parse answers Undefined and parseObject false. The functions share only constant
// tables, so no call has to come before another.
QString escape(const QString &s) {
    QString out;
    out.reserve(s.size() + 8);
    for (const QChar ch : s) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\b':
            out += QLatin1String("\\b");
            break;
        case u'\f':
            out += QLatin1String("\\f");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c < 0x20)
                out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    return out;
}

// Every value goes out as a quoted string, numbers too, and in the order listed. Only values are
// escaped, so member names must be free of quotes and backslashes.
QString object(std::initializer_list<std::pair<const char *, QString>> members) {
    // Written the way the service has always received it: each member followed by ",\"", the tail cut off.
    QString s = QStringLiteral("{\"");
    for (const auto &[name, value] : members) {
        s += QString::fromUtf8(name);
        s += QLatin1String("\":\"");
        s += escape(value);
        s += QLatin1String("\",\"");
    }
    // For the single member o = 1 the loop leaves {"o":"1"," and dropping the last two characters
    // gives {"o":"1" ready for the brace.
    if (s.size() > 2) s.chop(2);
    s += QLatin1Char('}');
    return s;
}

// Rounds to the nearest int, so 2.5 gives 2 and 3.5 gives 4; NaN, infinities and values outside
// int give 0.
static int fromDouble(double d) {
    if (!std::isfinite(d)) return 0;
    const double r = std::nearbyint(d); // the default rounding mode: halves to even
    // Checked after rounding and before the cast, because converting an out-of-range double to int
    // is undefined behaviour. 2147483647.5 rounds up to 2147483648 and so reads as 0.
    if (r < double(std::numeric_limits<int>::min()) || r > double(std::numeric_limits<int>::max())) return 0;
    return int(r);
}

// Reads a member as int whether it was sent as a number, a boolean or text. A result of 0 may mean
// a real 0, a missing or null member, unreadable text or a number too large for int; callers
// cannot tell these apart.
int intReading(const QJsonValue &v) {
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool() ? 1 : 0;
    case QJsonValue::Double: {
        // The smallest qint64 serves as the "not a whole number" mark. Should the reply hold that
        // very value, it goes on to fromDouble, which finds it out of range and gives 0, the same
        // as the range check here would.
        const qint64 i = v.toInteger(std::numeric_limits<qint64>::min());
        if (i != std::numeric_limits<qint64>::min()) {
            if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return 0;
            return int(i);
        }
        return fromDouble(v.toDouble());
    }
    case QJsonValue::String:
        return qv::parseInt(v.toString(), qv::IntText::Exact).value_or(0);
    default:
        return 0;
    }
}

// Gives any member as text, so that a field reads the same whether it was sent as 5 or "5". Null
// and missing members both give an empty string; objects and arrays come back as compact JSON that
// parse can read again.
QString textReading(const QJsonValue &v) {
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const qint64 i = v.toInteger(std::numeric_limits<qint64>::min());
        // Whole numbers are printed from the integer, which keeps long ids in plain digits:
        // 12345678901 stays as it is instead of turning into exponent form.
        if (i != std::numeric_limits<qint64>::min()) return QString::number(i);
        // The fewest digits that still read back as the same double, so 0.1 stays "0.1".
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}

// Undefined stands for "not one JSON value" and differs from Null, which is what the valid text
// "null" gives.
QJsonValue parse(const QString &text) {
    if (text.isEmpty()) return QJsonValue(QJsonValue::Undefined);
    // A bare value ("1", "\"x\"") is JSON too; wrap it so that QJsonDocument accepts it.
    QJsonParseError err{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("\n]"), &err);
    // The size check rejects what only the wrapping made valid: "1,2" would become an array of
    // two, and blank text an empty one.
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return doc.array().at(0);
}

// On failure *out is left untouched, so a caller must look at the result before using it.
bool parseObject(const QString &text, QJsonObject *out) {
    const QJsonValue v = parse(text);
    if (!v.isObject()) return false;
    *out = v.toObject();
    return true;
}

// Accepts "d" both as a string holding JSON and as an object in place: textReading passes the
// string on and serialises the object, and both are then parsed alike. A missing "d" becomes empty
// text and gives false.
bool innerObject(const QJsonObject &reply, QJsonObject *inner) {
    return parseObject(textReading(reply.value(QLatin1String("d"))), inner);
}

// Takes the part between "(" and a two-character tail. For "/Date(1700000000000)/" p is 6 and n is
// 21 - 2 - 6 = 13, which leaves the 13 digits. Text too short for this, the empty string included,
// gives an empty result.
QString cutDate(const QString &s) {
    const qsizetype p = s.indexOf(QLatin1Char('(')) + 1; // position from 1; 0 when absent
    const qsizetype n = s.size() - 2 - p;
    return n > 0 ? s.mid(p, n) : QString();
}

} // namespace codejson

using codejson::intReading;
using codejson::textReading;

// ---------------------------------------------------------------------------------------------------------
// Request records.

QString tLoginParam::toJson() const {
    // Sign is a constant of the request, not a field of the record.
    return codejson::object({{"name", name}, {"pwd", pwd}, {"Sign", QStringLiteral("0")}});
}

QString tGetMobParam::toJson() const {
    return codejson::object({{"o", o},
                             {"pid", pid},
                             {"block", block},
                             {"mobienum", mobienum},
                             {"cr", cr},
                             {"pr", pr},
                             {"cy", cy},
                             {"way", way},
                             {"size", size}});
}

QString tGetMsgParam::toJson() const {
    return codejson::object({{"o", o}, {"pid", pid}, {"mobienum", mobienum}});
}

// The field atype travels under the member name "type"; the others keep their own names.
QString tFavParam::toJson() const {
    return codejson::object({{"Pno", Pno},
                             {"size", size},
                             {"pname", pname},
                             {"id", id},
                             {"type", atype},
                             {"protype", protype},
                             {"promode", promode}});
}

QString TGetAdjParam::toJson() const {
    return codejson::object({{"Pno", Pno},
                             {"size", size},
                             {"itype", itype},
                             {"Time", Time},
                             {"endtime", endtime},
                             {"keywords", keywords}});
}

QString TAddProParam::toJson() const {
    return codejson::object({{"pro_name", pro_name},
                             {"pro_address", pro_address},
                             {"pro_msg", pro_msg},
                             {"pro_info", pro_info},
                             {"pro_count", pro_count},
                             {"protype", protype},
                             {"recvdata", recvdata},
                             {"cost", cost}});
}

QString TAddMyProParam::toJson() const {
    return codejson::object({{"UID", UID}, {"pid", pid}, {"kpr", kpr}, {"up", up}, {"kp", kp}, {"ti", ti}});
}

QString tEditParam::toJson() const {
    return codejson::object({{"aid", aid}, {"ukey", ukey}, {"kkey", kkey}, {"upub", upub}, {"kpub", kpub}});
}

// usertype is a number in the record and is turned into text here, since object takes only
// strings.
QString tRegInfo::toJson() const {
    return codejson::object({{"usertype", QString::number(usertype)},
                             {"username", username},
                             {"pwd", pwd},
                             {"safepwd", safepwd},
                             {"email", email},
                             {"qq", qq},
                             {"phone", phone},
                             {"regcode", regcode},
                             {"puid", puid}});
}

QString tChangeInfo::toJson() const {
    return codejson::object(
        {{"QQ", QQ}, {"Email", Email}, {"Phone", Phone}, {"safepwd", safepwd}, {"imgcode", imgcode}});
}

QString tGetMoneyInfo::toJson() const {
    return codejson::object({{"UserName", UserName},
                             {"Money", Money},
                             {"AlipayName", AlipayName},
                             {"safepwd", safepwd},
                             {"imgcode", imgcode}});
}

QString tPayParam::toJson() const {
    return codejson::object({{"order", order}, {"paytype", paytype}, {"t", t}});
}

QString tPayUserParam::toJson() const {
    return codejson::object({{"toUsers", toUsers}, {"ToMoney", ToMoney}, {"SafePwd", SafePwd}});
}

// ---------------------------------------------------------------------------------------------------------
// Result records: each field takes the text reading of the element's member of the same name.

void tProRecord::Clear() {
    *this = tProRecord();
}

namespace {
// Pairs a JSON member name with the record field it fills, so that one loop can serve several
// record types.
template <class R> struct Field {
    const char *name;
    QString R::*member;
};

// The table length is deduced, so reading a further text field takes only a new row. Row order has
// no effect; members missing from the element leave their field empty.
template <class R, size_t N> R readByName(const QJsonValue &e, const Field<R> (&fields)[N]) {
    R r;
    const QJsonObject o = e.toObject(); // an element that is no object gives empty fields
    for (const Field<R> &f : fields)
        r.*(f.member) = textReading(o.value(QLatin1String(f.name)));
    return r;
}

const Field<tProRecord> kProFields[] = {
    {"PID", &tProRecord::PID},         {"PName", &tProRecord::PName}, {"Protype", &tProRecord::Protype},
    {"Cost", &tProRecord::Cost},       {"PUrl", &tProRecord::PUrl},   {"State", &tProRecord::State},
    {"RecvMob", &tProRecord::RecvMob}, {"Info", &tProRecord::Info},   {"IsCollect", &tProRecord::IsCollect},
};

// Names are matched with their exact case, so spellings such as "Ukey" beside "KKey" and "isAdd"
// must stay as the reply has them.
const Field<TAdjRecord> kAdjFields[] = {
    {"AdjID", &TAdjRecord::AdjID}, {"PID", &TAdjRecord::PID},   {"PName", &TAdjRecord::PName},
    {"UName", &TAdjRecord::UName}, {"Cost", &TAdjRecord::Cost}, {"KPrice", &TAdjRecord::KPrice},
    {"Ukey", &TAdjRecord::Ukey},   {"KKey", &TAdjRecord::KKey}, {"UPub", &TAdjRecord::UPub},
    {"KPub", &TAdjRecord::KPub},   {"Info", &TAdjRecord::Info}, {"isAdd", &TAdjRecord::isAdd},
};

const Field<TAreaRecord> kAreaFields[] = {
    {"ID", &TAreaRecord::ID},
    {"InfoName", &TAreaRecord::InfoName},
};

// The history fields read as they are; aType, ExamDate and the dates have their own rules.
const Field<TMoneyRecord> kMoneyPlainFields[] = {
    {"SID", &TMoneyRecord::SID},
    {"SMS", &TMoneyRecord::SMS},
    {"ProName", &TMoneyRecord::ProName},
    {"OrderNo", &TMoneyRecord::OrderNo},
    {"Name", &TMoneyRecord::Name},
    {"Money", &TMoneyRecord::Money},
    {"AlipayName", &TMoneyRecord::AlipayName},
    {"Credit", &TMoneyRecord::Credit},
    {"PName", &TMoneyRecord::PName},
    {"PID", &TMoneyRecord::PID},
    {"Mob", &TMoneyRecord::Mob},
    {"Price", &TMoneyRecord::Price},
    {"Info", &TMoneyRecord::Info},
};

// Returns the "total" the reply states, not the number of records read: a total of 250 with 20
// elements in "data" returns 250 and leaves 20 in the list. d must already be an object; any other
// value counts as a total of 0.
template <class R, class Read> int fillList(const QJsonValue &d, QList<R> &list, Read read) {
    // Emptied before anything is read, so a reply without usable data never leaves earlier records
    // behind.
    list.clear();
    const QJsonObject o = d.toObject();
    const int count = intReading(o.value(QLatin1String("total")));
    // With a total of 0, missing or negative, "data" is not looked at and the list stays empty; a
    // negative total is still returned as it came.
    if (count > 0) {
        const QJsonArray data = o.value(QLatin1String("data")).toArray(); // not an array: empty
        // Sized by the elements present, not by the stated total, so a huge total reserves no
        // memory.
        list.reserve(data.size());
        for (const QJsonValue &e : data)
            list.append(read(e));
    }
    return count;
}
} // namespace

tProRecord readProRecord(const QJsonValue &e) {
    return readByName(e, kProFields);
}
TAdjRecord readAdjRecord(const QJsonValue &e) {
    return readByName(e, kAdjFields);
}
TAreaRecord readAreaRecord(const QJsonValue &e) {
    return readByName(e, kAreaFields);
}

// Starts from the plain fields of the table, then fills in those that need a rule of their own.
TMoneyRecord readMoneyRecord(const QJsonValue &e) {
    TMoneyRecord r = readByName(e, kMoneyPlainFields);
    const QJsonObject o = e.toObject();
    auto text = [&o](const char *name) { return textReading(o.value(QLatin1String(name))); };
    // intReading gives 0 for a missing or unreadable Type as well, so such a record is treated as
    // type 0 in both aType and ExamDate.
    const int type = intReading(o.value(QLatin1String("Type")));
    switch (type) {
    case 0:
        r.aType = QStringLiteral("待审核");
        break;
    case 1:
        r.aType = QStringLiteral("已审核");
        break;
    case 2:
        r.aType = QStringLiteral("拒绝");
        break;
    // Other types leave aType empty, as readByName created it.
    default:
        break;
    }
    r.CreateDate = codejson::cutDate(text("CreateDate"));
    // For type 0 a fixed text takes the place of the date, whatever ExamDate the element carries.
    r.ExamDate = type == 0 ? QStringLiteral("未完成") : codejson::cutDate(text("ExamDate"));
    r.AddDate = codejson::cutDate(text("AddDate"));
    r.AddTime = codejson::cutDate(text("AddTime"));
    return r;
}

int fillProList(const QJsonValue &d, tProList &list) {
    return fillList(d, list, readProRecord);
}
int fillAdjList(const QJsonValue &d, TAdjList &list) {
    return fillList(d, list, readAdjRecord);
}
// Same contract as fillList, with the status and date rules of readMoneyRecord applied to each
// element.
int fillMoneyList(const QJsonValue &d, TMoneyList &list) {
    return fillList(d, list, readMoneyRecord);
}

namespace qv::service {

QString sendSmsBody(const QString &pid, const QString &mob, const QString &recvMob, const QString &msg) {
    return codejson::object({{"pid", pid}, {"mob", mob}, {"recvmob", recvMob}, {"msg", msg}});
}

QString sendStatBody(const QString &pid, const QString &mob) {
    return codejson::object({{"pid", pid}, {"mob", mob}});
}

QString getMsgBody(const QString &pid, const QString &mob) {
    return tGetMsgParam{QStringLiteral("1"), pid, mob}.toJson();
}

} // namespace qv::service
