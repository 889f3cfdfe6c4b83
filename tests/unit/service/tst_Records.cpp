// Records of the service client without a network: readings of reply members, body encoding, list filling,
// the command table and the history rules.
#include "CLocale.h"
#include "core/service/ServiceClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTest>

namespace {
// A QJsonDocument holds an array or an object at its top level, so the text is wrapped in brackets
// and element 0 is taken out again.
QJsonValue js(const char *json) {
    // Accepts any JSON value, scalars included.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + json + "]");
    // Malformed text gives an empty document, and at(0) on its empty array gives an Undefined
    // value. A typing error in a row then reads like a missing member, so rows that expect 0 or ""
    // would still pass.
    return doc.array().at(0);
}
// Gives a recognisable leftover entry. The fill tests put it in the list beforehand to prove that
// old content is dropped.
tProRecord proWithId(const QString &id) {
    tProRecord r;
    r.PID = id;
    return r;
}
// Looking up an absent key gives an Undefined value, which is a different QJsonValue type from the
// Null that js("null") gives. The readings have to treat both alike.
QJsonValue missing() {
    return QJsonObject().value(QLatin1String("nothing"));
}
} // namespace

// Qt Test runs the private slots as test functions and pairs them by name: X_data fills a table,
// then X runs once per row and fetches the columns by their names. Renaming a slot or a column on
// one side alone breaks the pair. The functions share no state, so they can be run singly.
class TestRecords : public QObject {
    Q_OBJECT
  private slots:
    void intReading_data();
    void intReading();
    void textReading_data();
    void textReading();
    void escape_data();
    void escape();
    void toJsonEveryRecord_data();
    void toJsonEveryRecord();
    void literalBodyEscapes();
    void parseAcceptsOnlyOneJsonValue_data();
    void parseAcceptsOnlyOneJsonValue();
    void commandTable();
    void cutDate_data();
    void cutDate();
    void fillProList();
    void fillTotalZeroEmptiesList();
    void fillDataNotArray();
    void fillAdjAndArea();
    void historyRules_data();
    void historyRules();
    void proRecordClear();
    void listRecordKinds();
    void payTimeText();
};

void TestRecords::intReading_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("int 1") << js("1") << 1;
    QTest::newRow("string 1") << js("\"1\"") << 1;
    QTest::newRow("negative int") << js("-8") << -8;
    QTest::newRow("negative string") << js("\"-100\"") << -100;
    QTest::newRow("plus string") << js("\"+7\"") << 7;
    QTest::newRow("string abc") << js("\"abc\"") << 0;
    // A string counts as a number when its whole text is an optional sign followed by digits. A
    // leading blank, a fraction or a lone sign gives 0, not a partly read value such as 1 for
    // "1.5".
    QTest::newRow("string with blank") << js("\" 1\"") << 0;
    QTest::newRow("string with fraction") << js("\"1.5\"") << 0;
    QTest::newRow("empty string") << js("\"\"") << 0;
    QTest::newRow("sign only") << js("\"-\"") << 0;
    // 3000000000 is above the int maximum of 2147483647. The result is 0, neither clamped nor
    // wrapped to a negative number; the row "over 32 bit" asks the same of a JSON number.
    QTest::newRow("string over 32 bit") << js("\"3000000000\"") << 0;
    QTest::newRow("true") << js("true") << 1;
    QTest::newRow("false") << js("false") << 0;
    QTest::newRow("fraction down") << js("2.4") << 2;
    QTest::newRow("fraction up") << js("2.6") << 3;
    // Halves go to the even neighbour: 2.5 to 2, 3.5 to 4 and -2.5 to -2. qRound would give 3 for
    // the first, so it cannot replace the rounding used here.
    QTest::newRow("half to even 2.5") << js("2.5") << 2;
    QTest::newRow("half to even 3.5") << js("3.5") << 4;
    QTest::newRow("half to even -2.5") << js("-2.5") << -2;
    QTest::newRow("exponent") << js("1e2") << 100;
    QTest::newRow("over 32 bit") << js("3000000000") << 0;
    QTest::newRow("null") << js("null") << 0;
    QTest::newRow("object") << js("{\"a\":1}") << 0;
    QTest::newRow("array") << js("[1]") << 0;
    QTest::newRow("missing") << missing() << 0;
}

void TestRecords::intReading() {
    QFETCH(QJsonValue, value);
    QFETCH(int, expected);
    QCOMPARE(codejson::intReading(value), expected);
}

void TestRecords::textReading_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("string") << js("\"abc\"") << "abc";
    QTest::newRow("chinese") << js("\"充值\"") << QStringLiteral("充值");
    QTest::newRow("int") << js("50") << "50";
    QTest::newRow("negative") << js("-4") << "-4";
    // This value does not fit an int, so the text cannot be made by way of intReading, which would
    // give 0. It also has to come out in full digits, without an exponent.
    QTest::newRow("big int") << js("1700000000123") << "1700000000123";
    QTest::newRow("fraction") << js("12.5") << "12.5";
    // The text keeps the fraction, whereas intReading rounds the same value to 2.
    QTest::newRow("half") << js("2.5") << "2.5";
    QTest::newRow("string of digits") << js("\"1\"") << "1";
    QTest::newRow("true") << js("true") << "true";
    QTest::newRow("false") << js("false") << "false";
    // Objects and arrays come back as compact JSON text, without blanks or line breaks.
    QTest::newRow("object") << js("{\"code\":0}") << "{\"code\":0}";
    QTest::newRow("array") << js("[1,\"a\"]") << "[1,\"a\"]";
    QTest::newRow("null") << js("null") << "";
    QTest::newRow("missing") << missing() << "";
}

void TestRecords::textReading() {
    QFETCH(QJsonValue, value);
    QFETCH(QString, expected);
    QCOMPARE(codejson::textReading(value), expected);
}

void TestRecords::escape_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain") << "abc"
                           << "abc";
    QTest::newRow("quote") << "a\"b"
                           << "a\\\"b";
    QTest::newRow("backslash") << "a\\b"
                               << "a\\\\b";
    QTest::newRow("named controls") << "\b\f\n\r\t"
                                    << "\\b\\f\\n\\r\\t";
    // Built from single QChars because a C string literal would end at the zero character. The
    // zero must be escaped and must not cut the text short.
    QTest::newRow("other controls") << QString(QChar(0x01)) + QChar(0x1f) + QChar(0)
                                    << "\\u0001\\u001f\\u0000";
    QTest::newRow("solidus kept") << "a/b"
                                  << "a/b";
    QTest::newRow("chinese kept") << QStringLiteral("中文测试") << QStringLiteral("中文测试");
    // JSON demands escapes just for the quote, the backslash and characters below 0x20, so 0x7f
    // and 0xa0 pass unchanged.
    QTest::newRow("del and nbsp kept")
        << QString(QChar(0x7f)) + QChar(0xa0) << QString(QChar(0x7f)) + QChar(0xa0);
    // The emoji is a surrogate pair in a QString; both halves must stay together and unescaped.
    QTest::newRow("emoji kept") << QStringLiteral("😀") << QStringLiteral("😀");
}

void TestRecords::escape() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    // The exact comparison catches needless escapes that the round trip below would hide: "a\/b"
    // also parses back to "a/b".
    QCOMPARE(codejson::escape(in), out);
    // The body is valid JSON that gives the value back.
    const QJsonDocument doc = QJsonDocument::fromJson(("{\"v\":\"" + codejson::escape(in) + "\"}").toUtf8());
    QVERIFY(doc.isObject());
    QCOMPARE(doc.object().value("v").toString(), in);
}

// Bodies are compared as text, which fixes the spelling and order of the keys as well as the
// values. A QJsonObject sorts its keys, so building the bodies through one would break these rows.
// Numbers are written as JSON strings too.
void TestRecords::toJsonEveryRecord_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("tPayUserParam example")
        << tPayUserParam{"abc", "10", ""}.toJson() << R"({"toUsers":"abc","ToMoney":"10","SafePwd":""})";
    // Members left unset are still written, as empty strings. The member atype goes out under the
    // key "type".
    tFavParam fav;
    fav.Pno = "1";
    fav.size = "30";
    fav.atype = "0";
    QTest::newRow("tFavParam example")
        << fav.toJson()
        << R"({"Pno":"1","size":"30","pname":"","id":"","type":"0","protype":"","promode":""})";
    QTest::newRow("tGetMsgParam empty") << tGetMsgParam{}.toJson() << R"({"o":"","pid":"","mobienum":""})";
    QTest::newRow("tGetMsgParam") << tGetMsgParam{"1", "100", "13800000000"}.toJson()
                                  << R"({"o":"1","pid":"100","mobienum":"13800000000"})";
    // The braces fill the members by position, so reordering the declarations in the record would
    // silently move values to other keys. Rows with distinct values reveal such a swap.
    QTest::newRow("tGetMobParam")
        << tGetMobParam{"0", "12", "1", "", "2", "0", "0", "0", "3"}.toJson()
        << R"({"o":"0","pid":"12","block":"1","mobienum":"","cr":"2","pr":"0","cy":"0","way":"0","size":"3"})";
    QTest::newRow("tFavParam all")
        << tFavParam{"a", "b", "c", "d", "e", "f", "g"}.toJson()
        << R"({"Pno":"a","size":"b","pname":"c","id":"d","type":"e","protype":"f","promode":"g"})";
    QTest::newRow("TGetAdjParam")
        << TGetAdjParam{"1", "20", "0", "2024-01-01 00:00:00", "", "kw"}.toJson()
        << R"({"Pno":"1","size":"20","itype":"0","Time":"2024-01-01 00:00:00","endtime":"","keywords":"kw"})";
    QTest::newRow("TAddProParam")
        << TAddProParam{"n", "http://x/", "msg", "info", "1", "0", "", "0.5"}.toJson()
        << R"({"pro_name":"n","pro_address":"http://x/","pro_msg":"msg","pro_info":"info","pro_count":"1","protype":"0","recvdata":"","cost":"0.5"})";
    QTest::newRow("TAddMyProParam") << TAddMyProParam{"", "7", "0.1", "1", "0", "t"}.toJson()
                                    << R"({"UID":"","pid":"7","kpr":"0.1","up":"1","kp":"0","ti":"t"})";
    QTest::newRow("tEditParam") << tEditParam{"5", "uk", "kk", "1", "0"}.toJson()
                                << R"({"aid":"5","ukey":"uk","kkey":"kk","upub":"1","kpub":"0"})";
    // The first member is a number, yet it is written in quotes like the rest. The next row shows
    // that it is 0 in an empty record.
    QTest::newRow("tRegInfo type 1")
        << tRegInfo{1, "u", "p", "s", "e@x", "12345", "138", "", ""}.toJson()
        << R"({"usertype":"1","username":"u","pwd":"p","safepwd":"s","email":"e@x","qq":"12345","phone":"138","regcode":"","puid":""})";
    QTest::newRow("tRegInfo default")
        << tRegInfo{}.toJson()
        << R"({"usertype":"0","username":"","pwd":"","safepwd":"","email":"","qq":"","phone":"","regcode":"","puid":""})";
    QTest::newRow("tChangeInfo") << tChangeInfo{"1", "e", "p", "s", ""}.toJson()
                                 << R"({"QQ":"1","Email":"e","Phone":"p","safepwd":"s","imgcode":""})";
    QTest::newRow("tGetMoneyInfo")
        << tGetMoneyInfo{"u", "100", "a@b", "s", ""}.toJson()
        << R"({"UserName":"u","Money":"100","AlipayName":"a@b","safepwd":"s","imgcode":""})";
    QTest::newRow("tPayParam") << tPayParam{"2024", "1", "0"}.toJson()
                               << R"({"order":"2024","paytype":"1","t":"0"})";
    // The raw string shows the escapes as they go out: the quote becomes \" and the single
    // backslash becomes \\, while the Chinese characters stay as they are.
    QTest::newRow("escaped and chinese")
        << tPayUserParam{QStringLiteral("张\"三\\"), "1\n2", "\t"}.toJson()
        << QStringLiteral(R"({"toUsers":"张\"三\\","ToMoney":"1\n2","SafePwd":"\t"})");
}

void TestRecords::toJsonEveryRecord() {
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(body, expected);
    QVERIFY(QJsonDocument::fromJson(body.toUtf8()).isObject());
}

// object() keeps the pairs in the order given and escapes their values. "Sign" stays last here,
// although sorting by character code would put it first.
void TestRecords::literalBodyEscapes() {
    QCOMPARE(codejson::object({{"name", "a\"b"}, {"pwd", "c\\d"}, {"Sign", "0"}}),
             QString(R"({"name":"a\"b","pwd":"c\\d","Sign":"0"})"));
    QCOMPARE(codejson::object({{"username", QStringLiteral("用户")}}),
             QStringLiteral(R"({"username":"用户"})"));
}

void TestRecords::parseAcceptsOnlyOneJsonValue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("object") << R"({"d":1})" << true;
    QTest::newRow("array") << "[1,2]" << true;
    QTest::newRow("number") << "1" << true;
    QTest::newRow("string") << "\"x\"" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("html") << "<html><body>err</body></html>" << false;
    // Bracket wrapping, as js() does it, would turn "1,2" into "[1,2]", a valid array of two
    // elements. Parsing without an error is therefore not enough under such a scheme; the text
    // must hold exactly one value.
    QTest::newRow("two values") << "1,2" << false;
    QTest::newRow("bracket trick") << "1],[2" << false;
    QTest::newRow("truncated") << R"({"d":"1)" << false;
    QTest::newRow("trailing garbage") << R"({"d":1}x)" << false;
}

void TestRecords::parseAcceptsOnlyOneJsonValue() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // An Undefined result marks the failure. It differs from a JSON null, which is a value.
    QCOMPARE(!codejson::parse(text).isUndefined(), valid);
}

void TestRecords::commandTable() {
    // The position in this list is the number of the enumerator, so a new command belongs at the
    // same place here and in the enumeration. Spellings are compared exactly, "UserRegiste"
    // included.
    const QStringList expected = {
        "AddPubAdj",     "AddToCost",      "Add_MyProject", "Add_Pro",     "Add_Project",  "BlackList",
        "ChangeInfo",    "ChangePwd",      "CheckLogin",    "CheckName",   "CheckPwd",     "ClearZero",
        "CollePro",      "DelAdjRecord",   "DelCookie",     "DelMyAdj",    "DelMyPro",     "DelSendRecord",
        "DelSmsRecord",  "DisposeNum",     "EditMoney",     "GetAdjPros",  "GetAdjProsL",  "GetMobileNum",
        "GetMsg",        "GetMsgRecord",   "GetMyAdj",      "GetMyPer",    "GetPros_User", "GetProsList",
        "GetSendRecord", "GetSendSmsStat", "GetUserInfo",   "GetUserTel",  "GetVip",       "MySpend",
        "MySpend_A",     "SearchProject",  "SendEmail",     "SendSms",     "SetEmail",     "StopPro",
        "SumCount",      "SumPay",         "UserRegiste",   "GetProvince", "GetCity",      "EditAdj",
        "Recharge",      "GetPayInfo",     "Deposit",       "Add_AdjPro",  "EditAdjPro",   "Add_WithDraw",
        "Changesp",      "CarPer",         "WithDraw",      "PayToUsers"};
    // Must come before the loop: QCOMPARE leaves the function on failure, so expected[i] stays
    // within the list.
    QCOMPARE(expected.size(), qsizetype(CodeCmdTypeCount));
    for (int i = 0; i < CodeCmdTypeCount; ++i)
        QCOMPARE(CodeCmdName(CodeCmdType(i)), expected[i]);
    // A few members by name, to tie the enumeration to the table.
    QCOMPARE(int(CodeCmdType::AddPubAdj), 0);
    QCOMPARE(int(CodeCmdType::CheckLogin), 8);
    QCOMPARE(int(CodeCmdType::GetMsg), 24);
    QCOMPARE(int(CodeCmdType::GetProvince), 45);
    QCOMPARE(int(CodeCmdType::PayToUsers), 57);
    QCOMPARE(CodeCmdName(CodeCmdType::Changesp), QString("Changesp"));
    // The last command is 57, so 58 is the first number past the table. It gives an empty name.
    QVERIFY(CodeCmdName(CodeCmdType(58)).isEmpty());
}

// The result is the text after the first parenthesis, less its last two characters. From
// "/Date(1700000000123)/" that leaves "1700000000123)/" and then "1700000000123".
void TestRecords::cutDate_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("service form") << "/Date(1700000000123)/"
                                  << "1700000000123";
    QTest::newRow("negative") << "/Date(-3600000)/"
                              << "-3600000";
    QTest::newRow("empty") << ""
                           << "";
    // Without a parenthesis the cut starts at the beginning, and the last two characters still go.
    QTest::newRow("no parenthesis") << "abcdef"
                                    << "abcd";
    QTest::newRow("short") << "a"
                           << "";
    QTest::newRow("two chars") << "ab"
                               << "";
    // One character follows the parenthesis, so dropping two gives a length of -1. QString::mid
    // takes -1 as "up to the end" and would return "d"; the expected result is empty. The row
    // "short" meets the same case.
    QTest::newRow("paren near end") << "abc(d"
                                    << "";
    QTest::newRow("first paren counts") << "x(1(2)/"
                                        << "1(2";
}

void TestRecords::cutDate() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(codejson::cutDate(in), out);
}

void TestRecords::fillProList() {
    QJsonArray data;
    for (int i = 0; i < 30; ++i)
        data.append(QJsonObject{{"PID", QString::number(i)},
                                {"PName", QStringLiteral("项目%1").arg(i)},
                                {"Cost", 0.5},
                                {"State", 1},
                                {"Unknown", "x"}});
    const QJsonObject d{{"total", 57}, {"data", data}};
    // The leftover entry shows that filling replaces the list: appending would give 31 entries,
    // not 30.
    tProList list{proWithId("old")};
    // The return value is the "total" member, 57, not the 30 elements delivered. The leading :: is
    // needed because the test function of the same name hides the free function.
    QCOMPARE(::fillProList(d, list), 57);
    QCOMPARE(list.size(), 30);
    QCOMPARE(list[3].PID, QString("3"));
    QCOMPARE(list[3].PName, QStringLiteral("项目3"));
    // The number 0.5 and the integer State arrive as text in the record. The "Unknown" member is
    // ignored.
    QCOMPARE(list[3].Cost, QString("0.5"));
    QCOMPARE(list[3].State, QString("1"));
    QVERIFY(list[3].PUrl.isEmpty()); // absent member
    QVERIFY(list[3].IsCollect.isEmpty());

    // "total" as a string reads the same.
    QCOMPARE(
        ::fillProList(QJsonObject{{"total", "2"}, {"data", QJsonArray{QJsonObject{{"PID", "9"}}}}}, list), 2);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].PID, QString("9"));
}

void TestRecords::fillTotalZeroEmptiesList() {
    tProList list{proWithId("old")};
    // A total of 0 decides: the list ends up empty even though "data" holds an element.
    QCOMPARE(::fillProList(QJsonObject{{"total", 0}, {"data", QJsonArray{QJsonObject{{"PID", "1"}}}}}, list),
             0);
    QVERIFY(list.isEmpty());
    // Filled again because the first call emptied the list; otherwise the next check would prove
    // nothing.
    list = {proWithId("old")};
    QCOMPARE(::fillProList(QJsonObject{}, list), 0); // no "total"
    QVERIFY(list.isEmpty());
}

void TestRecords::fillDataNotArray() {
    TAdjList list;
    // "data" is a string that happens to contain JSON. It is not parsed, so the list stays empty
    // while 5 is still returned. A caller cannot take the return value as the list size.
    QCOMPARE(fillAdjList(QJsonObject{{"total", 5}, {"data", "[{\"AdjID\":\"1\"}]"}}, list), 5);
    QVERIFY(list.isEmpty());
    QCOMPARE(fillAdjList(QJsonObject{{"total", 5}}, list), 5);
    QVERIFY(list.isEmpty());
    // Elements that are no objects give empty records rather than being dropped.
    QCOMPARE(fillAdjList(QJsonObject{{"total", 1}, {"data", QJsonArray{1}}}, list), 1);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0], TAdjRecord{});
}

void TestRecords::fillAdjAndArea() {
    // The number, the boolean and the lower-case "adjid" are deliberate: the first two must turn
    // into text, and "adjid" must not replace the 11 from "AdjID".
    const QJsonObject e{{"AdjID", 11},     {"PID", "2"},    {"PName", "p"}, {"UName", "u"}, {"Cost", "1.2"},
                        {"KPrice", "0.3"}, {"Ukey", "uk"},  {"KKey", "kk"}, {"UPub", 1},    {"KPub", 0},
                        {"Info", "i"},     {"isAdd", true}, {"adjid", "no"}};
    TAdjList list;
    QCOMPARE(fillAdjList(QJsonObject{{"total", 1}, {"data", QJsonArray{e}}}, list), 1);
    const TAdjRecord expected{"11", "2", "p", "u", "1.2", "0.3", "uk", "kk", "1", "0", "i", "true"};
    // value(0) gives a default record if the list is empty, so a failed fill shows as a mismatch,
    // not as an access out of range.
    QCOMPARE(list.value(0), expected); // names match exactly, case included

    const TAreaRecord a = readAreaRecord(QJsonObject{{"ID", 44}, {"InfoName", QStringLiteral("广东")}});
    QCOMPARE(a.ID, QString("44"));
    QCOMPARE(a.InfoName, QStringLiteral("广东"));
}

// Type selects the label and also whether the date is shown. Types 1, 2 and 5 pass ExamDate
// through the same cut as cutDate; type 0 puts a fixed text in its place.
void TestRecords::historyRules_data() {
    QTest::addColumn<QJsonObject>("element");
    QTest::addColumn<QString>("aType");
    QTest::addColumn<QString>("examDate");
    const QString exam = "/Date(1700000000000)/";
    QTest::newRow("type 1") << QJsonObject{{"Type", 1}, {"ExamDate", exam}} << QStringLiteral("已审核")
                            << "1700000000000";
    QTest::newRow("type 0") << QJsonObject{{"Type", 0}, {"ExamDate", exam}} << QStringLiteral("待审核")
                            << QStringLiteral("未完成");
    QTest::newRow("type 2") << QJsonObject{{"Type", 2}, {"ExamDate", exam}} << QStringLiteral("拒绝")
                            << "1700000000000";
    // A type outside 0 to 2 has no label, but its date is still cut and shown.
    QTest::newRow("type 5") << QJsonObject{{"Type", 5}, {"ExamDate", exam}} << QString() << "1700000000000";
    QTest::newRow("type as string") << QJsonObject{{"Type", "1"}, {"ExamDate", exam}}
                                    << QStringLiteral("已审核") << "1700000000000";
    // A missing Type reads as 0, so the element looks like one of type 0 and its date is ignored.
    QTest::newRow("type missing") << QJsonObject{{"ExamDate", exam}} << QStringLiteral("待审核")
                                  << QStringLiteral("未完成");
    // An empty date stays empty; the fixed text depends on the type, not on the date being absent.
    QTest::newRow("exam empty") << QJsonObject{{"Type", 1}, {"ExamDate", ""}} << QStringLiteral("已审核")
                                << QString();
}

void TestRecords::historyRules() {
    QFETCH(QJsonObject, element);
    QFETCH(QString, aType);
    QFETCH(QString, examDate);
    const TMoneyRecord r = readMoneyRecord(element);
    QCOMPARE(r.aType, aType);
    QCOMPARE(r.ExamDate, examDate);
}

void TestRecords::proRecordClear() {
    // Nine non-empty values, so a member that Clear() forgets shows up in the comparison with a
    // fresh record.
    tProRecord r{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    r.Clear();
    QCOMPARE(r, tProRecord{});
}

void TestRecords::listRecordKinds() {
    tListRecord r;
    // -1 tells a record that has not been filled from one with a count of 0.
    QCOMPARE(r.Count, -1);
    QVERIFY(!r.hasData());
    QVERIFY(!r.proList());
    auto areas = std::make_shared<TAreaList>(TAreaList{{"1", "a"}});
    // Data holds one kind of list at a time. The accessor of the matching kind returns the same
    // shared pointer, not a copy, and the accessors of other kinds return null, so callers must
    // test the pointer before use.
    r.Data = areas;
    QVERIFY(r.hasData());
    QCOMPARE(r.areaList(), areas);
    QVERIFY(!r.proList());
    QVERIFY(!r.moneyList());
}

void TestRecords::payTimeText() {
    // The service's seconds read as UTC and written in the system locale (C here), without a zone.
    QCOMPARE(TCode::payTimeText(3600), QStringLiteral("1 Jan 1970 01:00:00"));
    // 1446010823 is 16736 whole days of 86400 seconds plus 20423 seconds, which is 05:40:23. A
    // conversion to local time would shift the hour on machines outside UTC.
    QCOMPARE(TCode::payTimeText(1446010823), QStringLiteral("28 Oct 2015 05:40:23"));
    // Exactly midnight: the date alone.
    QCOMPARE(TCode::payTimeText(86400), QStringLiteral("2 Jan 1970"));
}

// Runs under a QCoreApplication, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_Records.moc"
