/*
 * Checks the text functions that prepare requests to the service and read its answers. A reply is
 * percent-decoded first, then its outer JSON object is read, and the text in member d is read as
 * JSON once more. Two readers can do this: a lean one, which may decline, and a general one, which
 * settles the rest. Where the lean one answers, both must agree. The other tables cover request
 * bodies, notices, lists of numbers and the count field.
 */
#include "core/codes/CodePageLogic.h"
#include "core/platform/TextUtil.h"
#include "core/service/ServiceClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <limits>

using namespace qv::codepage;

class TestNumberTask : public QObject {
    Q_OBJECT
  private slots:
    void percentDecode_data();
    void percentDecode();
    void readMsgReply_data();
    void readMsgReply();
    void bodiesAreValidJson_data();
    void bodiesAreValidJson();
    void sendNotices_data();
    void sendNotices();
    void splitDelimited_data();
    void splitDelimited();
    void rentedNumbers_data();
    void rentedNumbers();
    void recvMobItems_data();
    void recvMobItems();
    void countEdit_data();
    void countEdit();
    void projectInfo();
};

void TestNumberTask::percentDecode_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain ascii") << "{\"d\":\"x\"}"
                                 << "{\"d\":\"x\"}";
    // The escapes are single bytes, and three of them make one character, so the bytes have to be
    // collected before they are decoded as UTF-8.
    QTest::newRow("utf8 bytes") << "%E9%AA%8C%E8%AF%81%E7%A0%81" << QStringLiteral("验证码");
    QTest::newRow("lower-case hex") << "%e9%aa%8c" << QStringLiteral("验");
    // The %u form carries a whole UTF-16 unit in four hex digits, and the case of the u does not
    // matter.
    QTest::newRow("%u unit") << "%u9A8C%U8BC1" << QStringLiteral("验证");
    QTest::newRow("%u lower hex") << "%u9a8c" << QStringLiteral("验");
    QTest::newRow("%u ascii") << "a%u0041b"
                              << "aAb";
    // An escape of full length with bad digits is dropped whole: %zz goes and the b after it
    // stays.
    QTest::newRow("bad two-digit escape skipped") << "a%zzb"
                                                  << "ab";
    // One good hex digit does not save the escape; %4g is removed as a unit.
    QTest::newRow("bad half-hex skipped") << "a%4gb"
                                          << "ab";
    QTest::newRow("bad %u escape skipped") << "a%uZZZZb"
                                           << "ab";
    QTest::newRow("space escape") << "1%202"
                                  << "1 2";
    // The two units have to be joined before conversion, as neither is a character by itself.
    QTest::newRow("surrogate pair") << "%uD83D%uDE00" << QString::fromUcs4(U"\U0001F600");
    // Half a pair written as an escape becomes the replacement character, while a raw one in the
    // input becomes a question mark in the "lone surrogate" row.
    QTest::newRow("lone high surrogate") << "%uD83Dx" << QStringLiteral("\uFFFDx");
    // With too few characters left for an escape, the text is kept, unlike a complete escape with
    // bad digits.
    QTest::newRow("trailing percent kept") << "100%"
                                           << "100%";
    QTest::newRow("cut %u kept") << "ab%u12"
                                 << "ab%u12";
    QTest::newRow("raw chinese kept") << QStringLiteral("您的验证码1234") << QStringLiteral("您的验证码1234");
    QTest::newRow("mixed") << QStringLiteral("码%3A%201234") << QStringLiteral("码: 1234");
    QTest::newRow("empty") << ""
                           << "";
    // Text without escapes decodes to itself, but for what its UTF-8 round trip changes.
    QTest::newRow("lone surrogate") << QString("a") + QChar(0xD800) + "b"
                                    << "a?b";
    QTest::newRow("raw surrogate pair kept")
        << QString::fromUcs4(U"a\U0001F600") << QString::fromUcs4(U"a\U0001F600");
    // Only a byte order mark at the very start is lost in the UTF-8 round trip; the row for an
    // inner one shows it kept.
    QTest::newRow("leading byte order mark dropped") << QString(QChar(0xFEFF)) + "ab"
                                                     << "ab";
    QTest::newRow("inner byte order mark kept")
        << QString("a") + QChar(0xFEFF) << QString("a") + QChar(0xFEFF);
}

void TestNumberTask::percentDecode() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    // The qualified name is needed because the slot of the same name hides the free function
    // inside this class.
    QCOMPARE(qv::codepage::percentDecode(in), out);
}

// Serialises the inner object to text and stores that text as a string in d, so its quotes are
// escaped when the outer object is written.
static QString envelope(const QJsonObject &inner) {
    QJsonObject o;
    o.insert("d", QString::fromUtf8(QJsonDocument(inner).toJson(QJsonDocument::Compact)));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A reply whose "d" holds the given inner text, written as the service writes it.
static QString dReply(const QString &inner) {
    // The inner text is taken as it is, which allows broken or unusual JSON that envelope() could
    // not produce.
    return QStringLiteral("{\"d\":\"") + codejson::escape(inner) + QStringLiteral("\"}");
}

void TestNumberTask::readMsgReply_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("lean"); // read by the lean reading (else left to the general one)
    QTest::newRow("no sms") << envelope({{"code", -1}}) << true << -1 << "" << true;
    QTest::newRow("sms") << envelope({{"code", 0}, {"data", QStringLiteral("验证码1234")}}) << true << 0
                         << QStringLiteral("验证码1234") << true;
    // A number written as a string is still converted, but only by the general reader.
    QTest::newRow("code as text") << envelope({{"code", "3"}}) << true << 3 << "" << false;
    QTest::newRow("missing code counts 0") << envelope({{"data", "x"}}) << true << 0 << "x" << true;
    // 4294967297 is 2 to the power of 32 plus 1. Cutting it to 32 bits would give 1, so the
    // expected 0 shows that the range is checked.
    QTest::newRow("code beyond 32 bits counts 0")
        << envelope({{"code", 4294967297.0}}) << true << 0 << "" << false;
    // The percent escapes are decoded before the JSON is read, so the inner object already holds
    // the Chinese text.
    QTest::newRow("percent-encoded sms")
        << QStringLiteral(
               "{\"d\":\"{\\\"code\\\":0,\\\"data\\\":\\\"%E9%AA%8C%E8%AF%81%E7%A0%81%EF%BC%9A4321\\\"}\"}")
        << true << 0 << QStringLiteral("验证码：4321") << true;
    QTest::newRow("json-escaped sms")
        << QStringLiteral("{\"d\":\"{\\\"code\\\":0,\\\"data\\\":\\\"\\\\u9a8c 7\\\"}\"}") << true << 0
        << QStringLiteral("验 7") << true;
    QTest::newRow("d as object") << "{\"d\":{\"code\":0,\"data\":\"a\"}}" << true << 0 << "a" << false;
    // An unreadable reply has code 0 and empty data, the same as an empty but valid inner object.
    // Callers have to look at readable before they trust the code.
    QTest::newRow("empty") << "" << false << 0 << "" << false;
    QTest::newRow("html") << "<html>busy</html>" << false << 0 << "" << false;
    QTest::newRow("d not json") << "{\"d\":\"0\"}" << false << 0 << "" << false;
    QTest::newRow("no d") << "{\"x\":1}" << false << 0 << "" << false;
    QTest::newRow("inner array") << "{\"d\":\"[1,2]\"}" << false << 0 << "" << false;

    // The usual shapes, read by the lean reading.
    QTest::newRow("no number") << R"({"d":"{\"code\":-3,\"data\":\"no such number\"}"})" << true << -3
                               << "no such number" << true;
    QTest::newRow("code in sms") << R"({"d":"{\"code\":0,\"data\":\"Your code is 123456 [Shop]\"}"})" << true
                                 << 0 << "Your code is 123456 [Shop]" << true;
    // Blanks, tabs and line breaks are accepted around the tokens of both levels. Those inside d
    // are written as escapes, since they are part of a string.
    QTest::newRow("whitespace everywhere")
        << " \t\r\n{ \"d\" :\n\"\\r\\n\\t { \\\"code\\\" : 7 ,\\n\\\"data\\\"\\t:\\\"x\\\" } \" }\r\n"
        << true << 7 << "x" << true;
    // Members that are not needed may be null, booleans, strings or integers, and x may even
    // appear twice. Duplicates make the lean reader decline only for the members it uses.
    QTest::newRow("other order, plain extra members")
        << R"({"t":1,"ok":true,"d":"{\"data\":\"a\",\"n\":null,\"code\":2,\"f\":false,\"s\":\"\\\"z\",\"m\":-12}","x":"y","x":0})"
        << true << 2 << "a" << true;
    QTest::newRow("all escapes") << dReply(R"({"code":0,"data":"q\"b\\s\/b\bf\fn\nr\rt\tu\u9A8c"})") << true
                                 << 0 << "q\"b\\s/b\bf\fn\nr\rt\tu" + QStringLiteral("验") << true;
    QTest::newRow("escaped surrogate pair") << dReply(R"({"code":1,"data":"\ud83d\ude00!"})") << true << 1
                                            << QString::fromUcs4(U"\U0001F600!") << true;
    QTest::newRow("percent-encoded surrogate pair") << dReply(R"({"code":1,"data":"%uD83D%uDE00!"})") << true
                                                    << 1 << QString::fromUcs4(U"\U0001F600!") << true;
    // The lowest int is still read by the lean reader; one more than the highest, in the "code
    // beyond int" row, is declined and counts as 0.
    QTest::newRow("int range ends") << dReply(R"({"code":-2147483648,"data":"","c2":2147483647})") << true
                                    << std::numeric_limits<int>::min() << "" << true;
    QTest::newRow("code -0") << dReply(R"({"code":-0})") << true << 0 << "" << true;
    QTest::newRow("empty inner object") << dReply("{}") << true << 0 << "" << true;

    // Left to the general reading; the answer is its own.
    QTest::newRow("code 1.5") << dReply(R"({"code":1.5,"data":"a"})") << true << 2 << "a" << false;
    QTest::newRow("code 1e2") << dReply(R"({"code":1e2})") << true << 100 << "" << false;
    QTest::newRow("code beyond int") << dReply(R"({"code":2147483648})") << true << 0 << "" << false;
    QTest::newRow("code with leading zero") << dReply(R"({"code":01})") << false << 0 << "" << false;
    // The number is too large for a double, and though it belongs to an unused member, it makes
    // the whole reply unreadable.
    QTest::newRow("huge number beside") << R"({"n":1e400,"d":"{\"code\":1}"})" << false << 0 << "" << false;
    QTest::newRow("long integer beside")
        << dReply(R"({"code":3,"n":1234567890123456789012})") << true << 3 << "" << false;
    // The last of two equal members wins, so the code is 2. The lean reader declines because it
    // would have to settle the same question.
    QTest::newRow("duplicate code") << dReply(R"({"code":1,"data":"a","code":2})") << true << 2 << "a"
                                    << false;
    QTest::newRow("duplicate data") << dReply(R"({"data":"a","code":1,"data":"b"})") << true << 1 << "b"
                                    << false;
    QTest::newRow("duplicate d") << R"({"d":"{\"code\":1}","d":"{\"code\":2}"})" << true << 2 << "" << false;
    // The escape spells the letter d. The lean reader does not resolve escapes in names, so it
    // leaves the reply to the general one.
    QTest::newRow("escaped member name") << R"({"\u0064":"{\"code\":5}"})" << true << 5 << "" << false;
    QTest::newRow("data as number") << dReply(R"({"code":0,"data":12})") << true << 0 << "12" << false;
    QTest::newRow("data null") << dReply(R"({"code":0,"data":null})") << true << 0 << "" << false;
    QTest::newRow("nested object in d text")
        << dReply(R"({"code":0,"data":"a","x":{"y":[1]}})") << true << 0 << "a" << false;
    QTest::newRow("unknown escape taken literally")
        << dReply(R"({"code":0,"data":"a\qb"})") << true << 0 << "aqb" << false;
    QTest::newRow("cut escape") << dReply(R"({"code":0,"data":"\u12"})") << false << 0 << "" << false;
    // The escape is resolved while the inner text is read, and the half pair reaches the data
    // unchanged.
    QTest::newRow("lone surrogate escape")
        << dReply(R"({"code":0,"data":"\ud800x"})") << true << 0 << QString(QChar(0xD800)) + "x" << false;
    // Here the outer reading resolves the escape, and the half pair turns into a question mark on
    // its way to the inner reading.
    QTest::newRow("lone surrogate in d text")
        << R"({"d":"{\"code\":0,\"data\":\"\udc00x\"}"})" << true << 0 << "?x" << false;
    QTest::newRow("escaped byte order mark opening data")
        << dReply(R"({"code":0,"data":"\ufeffab"})") << true << 0 << QString(QChar(0xFEFF)) + "ab" << false;
    QTest::newRow("byte order mark opening data")
        << dReply(R"({"code":0,"data":"%EF%BB%BFab"})") << true << 0 << "ab" << false;
    // The literal is split in two because \x takes as many hex digits as follow, so \x01b would
    // become a single character.
    QTest::newRow("raw control character") << dReply("{\"code\":0,\"data\":\"a\x01"
                                                     "b\"}")
                                           << true << 0
                                           << "a\x01"
                                              "b"
                                           << false;
    // A vertical tab is not among the blanks JSON allows, so the reply is refused, not merely left
    // to the general reader.
    QTest::newRow("vertical tab is no space") << "{\"d\":\"{}\"\v}" << false << 0 << "" << false;
    QTest::newRow("trailing text") << R"({"d":"{\"code\":1}"} x)" << false << 0 << "" << false;
    QTest::newRow("trailing text in d") << dReply(R"({"code":1} x)") << false << 0 << "" << false;
    QTest::newRow("second object") << R"({"d":"{}"},{"d":"{}"})" << false << 0 << "" << false;
    QTest::newRow("trailing comma") << dReply(R"({"code":1,})") << false << 0 << "" << false;
    QTest::newRow("unclosed") << R"({"d":"{\"code\":1}")" << false << 0 << "" << false;
}

void TestNumberTask::readMsgReply() {
    QFETCH(QString, reply);
    QFETCH(bool, readable);
    QFETCH(int, code);
    QFETCH(QString, data);
    QFETCH(bool, lean);
    const InnerReply r = qv::codepage::readMsgReply(reply);
    QCOMPARE(r.readable, readable);
    QCOMPARE(r.code, code);
    QCOMPARE(r.data, data);

    // Both readings of the decoded text: the general one gives the expected answer, the lean one the same
    // when it answers at all.
    const QString decoded = qv::codepage::percentDecode(reply);
    // The general reader is tested directly as well, since readMsgReply() could hide an error in
    // it behind a lean answer.
    const InnerReply general = readInnerReplyGeneral(decoded);
    QCOMPARE(general.readable, readable);
    QCOMPARE(general.code, code);
    QCOMPARE(general.data, data);
    InnerReply fast;
    // The return value tells whether the lean reader took the text. When it declines, the content
    // of fast has no meaning and is not compared.
    QCOMPARE(readInnerReplyLean(decoded, &fast), lean);
    if (lean) {
        QCOMPARE(fast.readable, readable);
        QCOMPARE(fast.code, code);
        QCOMPARE(fast.data, data);
    }
}

void TestNumberTask::bodiesAreValidJson_data() {
    QTest::addColumn<QString>("msg");
    QTest::newRow("plain") << "hello";
    QTest::newRow("quote") << "say \"hi\"";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("controls") << "l1\nl2\t\x01";
    QTest::newRow("chinese") << QStringLiteral("你好，世界");
}

void TestNumberTask::bodiesAreValidJson() {
    QFETCH(QString, msg);
    const QString body = sendSmsBody("17", "13800000000", "10690000", msg);
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &err);
    QCOMPARE(err.error, QJsonParseError::NoError);
    const QJsonObject o = doc.object();
    // The exact count shows that a message with quotes cannot add members of its own.
    QCOMPARE(o.keys().size(), 4);
    QCOMPARE(o.value("msg").toString(), msg);
    // The start is compared as text because a parsed QJsonObject no longer shows the order in
    // which the members were written.
    QVERIFY(body.startsWith("{\"pid\":\"17\",\"mob\":\"13800000000\",\"recvmob\":\"10690000\",\"msg\":\""));
    // The project id is escaped too: a quote in it becomes \" in the body.
    QCOMPARE(sendStatBody("1\"", "2"), QString("{\"pid\":\"1\\\"\",\"mob\":\"2\"}"));
    QCOMPARE(getMsgBody("17", "13800000000"),
             QString("{\"o\":\"1\",\"pid\":\"17\",\"mobienum\":\"13800000000\"}"));
}

void TestNumberTask::sendNotices_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("keepsPolling");
    // Among these codes only 0 keeps the polling going; after the others there is no sending to
    // follow.
    QTest::newRow("0") << 0 << QStringLiteral("短信提交成功,正在检测发送状态！") << true;
    QTest::newRow("-2") << -2 << QStringLiteral("接收号码不存在于项目指定的号码列表中！") << false;
    QTest::newRow("-3") << -3 << QStringLiteral("任务不存在或已超时,请重新获取号码！") << false;
    QTest::newRow("-4") << -4 << QStringLiteral("余额不足！") << false;
    QTest::newRow("-5") << -5 << QStringLiteral("此项目不支持发送短信！") << false;
    // -1 and the unlisted 7 share one notice, which is the fallback for codes without a text of
    // their own.
    QTest::newRow("-1") << -1 << QStringLiteral("短信发送失败！") << false;
    QTest::newRow("7") << 7 << QStringLiteral("短信发送失败！") << false;
}

void TestNumberTask::sendNotices() {
    QFETCH(int, code);
    QFETCH(QString, notice);
    QFETCH(bool, keepsPolling);
    QCOMPARE(sendReplyNotice(code), notice);
    QCOMPARE(sendReplyKeepsPolling(code), keepsPolling);
}

void TestNumberTask::splitDelimited_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("two") << "a;b" << QStringList{"a", "b"};
    // A blank separates items too, whatever delimiter is passed in. Text with blanks therefore
    // needs quotes, as in the "quoted with blank" row.
    QTest::newRow("blank separates") << "a b;c" << QStringList{"a", "b", "c"};
    QTest::newRow("blanks around") << "  a ; b  " << QStringList{"a", "b"};
    QTest::newRow("double delimiter") << "a;;b" << QStringList{"a", "", "b"};
    // A delimiter at the end adds an empty item here; splitRentedNumbers() gives no such item for
    // the same kind of text.
    QTest::newRow("trailing delimiter") << "a;" << QStringList{"a", ""};
    QTest::newRow("leading delimiter") << ";a" << QStringList{"", "a"};
    QTest::newRow("quoted with blank") << "\"a b\";c" << QStringList{"a b", "c"};
    QTest::newRow("doubled quote") << "\"a\"\"b\"" << QStringList{"a\"b"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only blanks") << "   " << QStringList{};
    // A NUL character ends the text, so ;c is ignored.
    QTest::newRow("ends at nul") << QString(QStringLiteral("a;b") + QChar(0) + QStringLiteral(";c"))
                                 << QStringList{"a", "b"};
    // The NUL also ends an open quote: what was read so far becomes the item, and the rest is
    // lost.
    QTest::newRow("nul in quotes") << QString(QStringLiteral("\"a") + QChar(0) + QStringLiteral("b\";c"))
                                   << QStringList{"a"};
}

void TestNumberTask::splitDelimited() {
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QCOMPARE(qv::splitDelimited(text, ';'), items);
}

void TestNumberTask::rentedNumbers_data() {
    QTest::addColumn<QString>("retMob");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("one") << "13800000001" << QStringList{"13800000001"};
    QTest::newRow("two") << "13800000001;13800000002" << QStringList{"13800000001", "13800000002"};
    QTest::newRow("three with blanks") << "1 ; 2;3" << QStringList{"1", "2", "3"};
    // An empty item must not come out as a number, or the caller would be handed a rental that
    // does not exist.
    QTest::newRow("trailing separator")
        << "13800000001;13800000002;" << QStringList{"13800000001", "13800000002"};
    QTest::newRow("one with trailing separator") << "13800000001;" << QStringList{"13800000001"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestNumberTask::rentedNumbers() {
    QFETCH(QString, retMob);
    QFETCH(QStringList, numbers);
    QCOMPARE(splitRentedNumbers(retMob), numbers);
}

void TestNumberTask::recvMobItems_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("two") << "10690001,10690002" << QStringList{"10690001", "10690002"};
    QTest::newRow("one") << "10690001" << QStringList{"10690001"};
    QTest::newRow("empty") << "" << QStringList{};
    // Only the empty item at the end is dropped; in the next row the one in the middle stays.
    QTest::newRow("trailing comma") << "a," << QStringList{"a"};
    QTest::newRow("empty middle") << "a,,b" << QStringList{"a", "", "b"};
}

void TestNumberTask::recvMobItems() {
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QCOMPARE(qv::codepage::recvMobItems(text), items);
}

// Numbers are limited to the range from 1 to the maximum: 9 with a maximum of 3 gives 3, and 0
// gives 1. Empty or unreadable text also gives 1, so the field ends up with a usable count.
void TestNumberTask::countEdit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("result");
    QTest::newRow("above max") << "9" << 3 << "3";
    QTest::newRow("at max") << "3" << 3 << "3";
    QTest::newRow("inside") << "2" << 3 << "2";
    QTest::newRow("zero") << "0" << 3 << "1";
    QTest::newRow("empty") << "" << 10 << "1";
    QTest::newRow("garbage") << "x" << 10 << "1";
    QTest::newRow("99 to 10") << "99" << 10 << "10";
}

void TestNumberTask::countEdit() {
    QFETCH(QString, text);
    QFETCH(int, maximum);
    QFETCH(QString, result);
    QCOMPARE(clampCountText(text, maximum), result);
}

void TestNumberTask::projectInfo() {
    // The text is compared exactly, including \n before \r and the first label's full-width colon
    // where the others have a blank and a plain one.
    QCOMPARE(projectInfoText("17", QStringLiteral("淘宝"), "0.5", QStringLiteral("说明")),
             QStringLiteral("项目ID：17\n\r项目名称 :淘宝\n\r项目单价 :0.5\n\r项目说明 :说明\n\r"));
}

QTEST_GUILESS_MAIN(TestNumberTask)
#include "tst_NumberTask.moc"
