// Every typed call of TCode against a scripted loopback server: the URL and body it sends, and what each
// value of "d" gives as result and as CodeErrMsg.
#include "CLocale.h"
#include "ScriptedServer.h"
#include "core/service/CallPolicy.h"
#include "core/service/ServiceClient.h"
#include "core/service/WaitStep.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <functional>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

using BoolCall = std::function<bool(TCode &)>;
// Lets a std::function travel through QVariant, which addColumn, the row stream and QFETCH rely
// on. It specialises a Qt template, so it has to stand at global scope and before the first
// addColumn<BoolCall>.
Q_DECLARE_METATYPE(BoolCall)

namespace {
// The text most calls leave in CodeErrMsg when nothing more exact is known. It is expected after
// failed transfers and unknown codes, but also after some successful calls, because a call that
// succeeds may leave it standing.
const QString kNet = QStringLiteral("网络连接超时或服务器忙，请重新再试！");
// Expected from the list and area calls when "d" is 0. GetUserInfos has a longer wording of its
// own, so the two are not interchangeable.
const QString kNotLogged = QStringLiteral("用户没有登陆！");

QByteArray json(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
// For replies whose "d" is a string holding JSON, so the object is encoded twice: {"code":1} goes
// out as "{\"code\":1}" inside the outer reply.
QString jsonText(const QJsonObject &o) {
    return QString::fromUtf8(json(o));
}
// The same for a bare array, which is what the area calls read instead of an object with "total"
// and "data".
QString jsonText(const QJsonArray &a) {
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// One call together with the request it must produce. addRows joins it with a list of Case
// replies, so path and body are written once and checked for every reply.
struct CallDef {
    const char *name;
    BoolCall call;
    QByteArray path; // after "/webservice.asmx/"
    // Compared as text, so member order and escaping count. It is spelled out rather than built
    // with json(), because QJsonObject sorts its members by key and would put "Sign" before
    // "name".
    QString body;
    // Expected CodeErrMsg for the two failure rows addRows adds by itself. Keep it non-null, as a
    // null text would switch the check off.
    QString defaultText;
};

// One scripted reply with the outcome it must lead to.
struct Case {
    const char *label;
    ScriptedResponse reply;
    bool result;
    // Null and empty differ here: {} gives a null QString and skips the check, while an empty but
    // non-null text would be compared.
    QString message; // null: not checked
};

// The argument's C++ type picks the JSON type: d(1) sends a number and d("1") a string. Many rows
// differ in nothing else, so the quotes in them matter.
ScriptedResponse d(const QJsonValue &v) {
    return ScriptedResponse::d(v);
}
// The server does answer, but with status 500, which the client must treat as a transfer without a
// result.
ScriptedResponse noReply() {
    return ScriptedResponse::withStatus(500, "<html>err</html>");
}
// Status 200 with a page in place of JSON. It makes sure the client judges the body and not just
// the status.
ScriptedResponse htmlOk() {
    return ScriptedResponse::ok("<html><body>busy</body></html>", "text/html");
}
} // namespace

// Qt Test runs init() and cleanup() around each data row, so a row starts with a new server and a
// new client and can't see requests or messages of an earlier one. A slot ending in _data fills
// the table for the slot of the same name.
class TestServiceCalls : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void boolCalls_data();
    void boolCalls();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void onLinePayAlreadyCredited();
    void getUserInfos_data();
    void getUserInfos();
    void getUserInfosFields();
    void getMobNum_data();
    void getMobNum();
    void relaseMob_data();
    void relaseMob();
    void getPays_data();
    void getPays();
    void listCalls_data();
    void listCalls();
    void listCallFailures_data();
    void listCallFailures();
    void listSharedBetweenCallers();
    void historyList();
    void areaProvincesThenCities();
    void areaFailures_data();
    void areaFailures();
    void defaultTextNotLeftOver();

  private:
    void addRows(const CallDef &def, const QList<Case> &cases);
    // Both pointers are valid only between init() and cleanup().
    ScriptedServer *server = nullptr;
    TCode *code = nullptr;
};

void TestServiceCalls::init() {
    server = new ScriptedServer(this);
    QVERIFY(server->listen());
    // A request to a path with no queued reply gets a 404. A call that uses the wrong path
    // therefore fails its test instead of picking up a reply meant for another path.
    server->setFallback(ScriptedResponse::withStatus(404));
    code = new TCode(this);
    code->setmHost(server->baseUrl());
    code->headlessWait()->setCancelAfter(30000); // a hung call shows as a failed test, not a hung one
}

// The client goes before the server it talks to. Both also have this object as parent, so without
// the deletes they would pile up until the whole test object is destroyed.
void TestServiceCalls::cleanup() {
    delete code;
    delete server;
    code = nullptr;
    server = nullptr;
}

void TestServiceCalls::addRows(const CallDef &def, const QList<Case> &cases) {
    for (const Case &c : cases) {
        QTest::addRow("%s %s", def.name, c.label)
            << def.call << QByteArray("/webservice.asmx/") + def.path << def.body << c.reply << c.result
            << (c.message.isNull() ? QString() : c.message);
    }
    // A failed transfer or a page that is no JSON gives a query's default text; a call that sends, moves
    // money or changes the account says that its result is unknown, never "try again".
    const qv::net::CallPolicy &policy = qv::net::callPolicy(QString::fromLatin1(def.path));
    const QString lost =
        policy.tellsUnknownOutcome() ? qv::net::unknownOutcomeText(policy.effect) : def.defaultText;
    QTest::addRow("%s no reply", def.name)
        << def.call << QByteArray("/webservice.asmx/") + def.path << def.body << noReply() << false << lost;
    QTest::addRow("%s html 200", def.name)
        << def.call << QByteArray("/webservice.asmx/") + def.path << def.body << htmlOk() << false << lost;
}

// Builds a single table for all calls that return bool. Within a table, rows with codes that have
// no text of their own show whether the call falls back to kNet or to a general refusal.
void TestServiceCalls::boolCalls_data() {
    QTest::addColumn<BoolCall>("call");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<ScriptedResponse>("reply");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("message");

    const QString wrong = QStringLiteral("用户名或密码错误！");
    // The quotation mark in the name must arrive escaped and the Chinese characters unescaped. A
    // number is rounded, so 1.4 counts as 1, but a string must match exactly, so "1.0" is refused.
    // A capital "D" is another member and reads like a reply without "d". Once a reply has been
    // read, whatever is not accepted gives the wrong-password text, and the default text is left
    // for failed transfers.
    addRows({"Login", [](TCode &c) { return c.Login(QStringLiteral("用户\"1"), "p w"); }, "CheckLogin",
             QStringLiteral(R"({"name":"用户\"1","pwd":"p w","Sign":"0"})"),
             QStringLiteral("用户登陆失败！")},
            {{"d 1", d(1), true, {}},
             {"d \"1\"", d("1"), true, {}},
             {"d true", d(true), true, {}},
             {"d 1.4 rounds to 1", d(1.4), true, {}},
             {"d \"1.0\"", d("1.0"), false, wrong},
             {"D 1", ScriptedResponse::ok(R"({"D":1})"), false, wrong},
             {"d 0", d(0), false, wrong},
             {"d abc", d("abc"), false, wrong},
             {"no d", ScriptedResponse::ok("{}"), false, wrong}});

    // The empty imgcode is still sent as a member. Codes are understood as number or string (-1
    // and "-3"), while -2 and 0 have no text of their own and leave the default.
    addRows({"ChangeUserInfo",
             [](TCode &c) {
                 return c.ChangeUserInfo(tChangeInfo{"1", "e@x", "138", "s", ""});
             },
             "ChangeInfo", R"({"QQ":"1","Email":"e@x","Phone":"138","safepwd":"s","imgcode":""})", kNet},
            {{"1", d(1), true, {}},
             {"-1", d(-1), false, QStringLiteral("修改失败！")},
             {"-3", d("-3"), false, QStringLiteral("安全密码不正确！")},
             {"-4", d(-4), false, QStringLiteral("验证码不正确！")},
             {"-2", d(-2), false, kNet},
             {"0", d(0), false, kNet}});

    // Shared by both password commands. Success is true here, as text or as JSON value, and not 1:
    // d(1) gives the general failure text.
    const QList<Case> pwdCases = {{"true", d("true"), true, {}},
                                  {"json true", d(true), true, {}},
                                  {"-1", d("-1"), false, QStringLiteral("旧密码错误！")},
                                  {"-1 number", d(-1), false, QStringLiteral("旧密码错误！")},
                                  {"1", d(1), false, QStringLiteral("修改密码失败！")},
                                  {"false", d("false"), false, QStringLiteral("修改密码失败！")}};
    // Type 0 changes the login password. Both values are trimmed at the ends only, so "  new pw
    // \t" becomes "new pw" and keeps its inner space. The new password is the first argument.
    addRows({"ChangePwds login", [](TCode &c) { return c.ChangePwds("  new pw \t", " old ", 0); },
             "ChangePwd", R"({"NewPwd":"new pw","OldPwd":"old"})", kNet},
            pwdCases);
    // Type 1 goes to another command with other member names. After trimming, the quotation mark
    // and the backslash must be escaped, so the value o\2 goes out as o\\2.
    addRows({"ChangePwds safe", [](TCode &c) { return c.ChangePwds(" n\"1 ", "o\\2", 1); }, "Changesp",
             R"({"NP":"n\"1","OP":"o\\2"})", kNet},
            pwdCases);

    // The numeric user type is sent as a string, and the empty regcode and puid are sent too. JSON
    // true is no success here, unlike in Login. Except for -4, a refused value gives the general
    // registration text and not kNet.
    addRows(
        {"RegUser",
         [](TCode &c) {
             return c.RegUser(tRegInfo{1, "u", "p", "s", "e", "q", "m", "", ""});
         },
         "UserRegiste",
         R"({"usertype":"1","username":"u","pwd":"p","safepwd":"s","email":"e","qq":"q","phone":"m","regcode":"","puid":""})",
         kNet},
        {{"1", d("1"), true, {}},
         {"1 number", d(1), true, {}},
         {"-4", d("-4"), false, QStringLiteral("验证码错误！")},
         {"-4 number", d(-4), false, QStringLiteral("验证码错误！")},
         {"true", d(true), false, QStringLiteral("注册信息错误，请检查并更正！")},
         {"-1", d("-1"), false, QStringLiteral("注册信息错误，请检查并更正！")},
         {"0", d(0), false, QStringLiteral("注册信息错误，请检查并更正！")}});

    // Any readable answer but 1 counts as taken, -1 included.
    const QString taken = QStringLiteral("用户已存在！");
    addRows({"CheckNames", [](TCode &c) { return c.CheckNames(QStringLiteral("名字")); }, "CheckName",
             QStringLiteral(R"({"username":"名字"})"), kNet}, // no reply is no verdict on the name
            {{"1", d(1), true, {}},
             {"\"1\"", d("1"), true, {}},
             {"0", d(0), false, taken},
             {"-1", d(-1), false, taken}});

    auto pay = [](const QJsonObject &o) { return d(jsonText(o)); };
    // On success CodeErrMsg carries the credited amount instead of an error: "50.00" stays as it
    // is and the number 50 becomes "50". A missing code reads as 0, so it gives the
    // order-not-found text. Code -2 builds a longer text and has its own test,
    // onLinePayAlreadyCredited.
    addRows(
        {"OnLinePay",
         [](TCode &c) {
             return c.OnLinePay(tPayParam{"20240101", "1", "0"});
         },
         "Recharge", R"({"order":"20240101","paytype":"1","t":"0"})", kNet},
        {{"1", pay({{"code", 1}, {"credit", "50.00"}}), true, "50.00"},
         {"1 as string", pay({{"code", "1"}, {"credit", 50}}), true, "50"},
         {"1 as object", d(QJsonObject{{"code", 1}, {"credit", "8"}}), true, "8"},
         {"0", pay({{"code", 0}}), false, QStringLiteral("没有查询到订单号，请点击充值按钮重试！")},
         {"-1", pay({{"code", -1}}), false, QStringLiteral("充值失败！！")},
         {"no code", pay({{"credit", "1"}}), false, QStringLiteral("没有查询到订单号，请点击充值按钮重试！")},
         {"d not json", d("1"), false, kNet},
         {"d truncated", d("{\"code\":1"), false, kNet}});

    // Code -5 has no text in this command, so the default stays.
    const QList<Case> moneyCases = {{"1", d(1), true, {}},
                                    {"-1", d(-1), false, QStringLiteral("提交失败！")},
                                    {"-2", d(-2), false, QStringLiteral("提交失败!非卡商....")},
                                    {"-3", d(-3), false, QStringLiteral("提交失败!余额不足。")},
                                    {"-5", d(-5), false, kNet}};
    QList<Case> toCost = moneyCases;
    // The same code names a different minimum in the two money commands: 50 here and 100 in
    // GetMyMoney below.
    toCost << Case{"-4", d(-4), false, QStringLiteral("最低50起才能提现！")};
    addRows({"fMoneytoCost", [](TCode &c) { return c.fMoneytoCost("60"); }, "AddToCost", R"({"Money":"60"})",
             kNet},
            toCost);

    // The codes are listed in full instead of reusing moneyCases, because -5 means a wrong image
    // code here. The code -100 lies outside the run of the others and is sent as a string to cover
    // that form too.
    addRows({"GetMyMoney",
             [](TCode &c) {
                 return c.GetMyMoney(tGetMoneyInfo{"u", "100", "a@b", "s", ""});
             },
             "Add_WithDraw",
             R"({"UserName":"u","Money":"100","AlipayName":"a@b","safepwd":"s","imgcode":""})", kNet},
            {{"1", d(1), true, {}},
             {"-1", d(-1), false, QStringLiteral("提交失败！")},
             {"-2", d(-2), false, QStringLiteral("提交失败!非卡商....")},
             {"-3", d(-3), false, QStringLiteral("提交失败!余额不足。")},
             {"-4", d(-4), false, QStringLiteral("最低100起才能提现!")},
             {"-5", d(-5), false, QStringLiteral("验证码不正确！")},
             {"-6", d(-6), false, QStringLiteral("安全密码不正确！")},
             {"-100", d("-100"), false, QStringLiteral("您今天已经申请过一次提现了..")},
             {"-7", d(-7), false, kNet}});

    // Some codes share a text: -7 with -9, and -6 with -10. Code -1 has none here, although it is
    // a general failure in several other calls, so it leaves the default like 0 does.
    addRows({"PayToUser",
             [](TCode &c) {
                 return c.PayToUser(tPayUserParam{"abc", "10", ""});
             },
             "PayToUsers", R"({"toUsers":"abc","ToMoney":"10","SafePwd":""})", kNet},
            {{"1", d(1), true, {}},
             {"-2", d(-2), false, QStringLiteral("未登录")},
             {"-3", d(-3), false, QStringLiteral("不能转给自己")},
             {"-4", d(-4), false, QStringLiteral("安全密码不正确")},
             {"-5", d(-5), false, QStringLiteral("转出金额不能为零")},
             {"-6", d(-6), false, QStringLiteral("余额不足")},
             {"-7", d(-7), false, QStringLiteral("收款用户不存在")},
             {"-8", d(-8), false, QStringLiteral("当前账号积分小于10，不支持余额互转！")},
             {"-9", d(-9), false, QStringLiteral("收款用户不存在")},
             {"-10", d(-10), false, QStringLiteral("余额不足")},
             {"0", d(0), false, kNet},
             {"-1", d(-1), false, kNet}});

    // Codes without their own text end in the general failure here, as -1 and 3 show. kNet is thus
    // left for transfers that failed.
    addRows({"AddBlack", [](TCode &c) { return c.AddBlack("12", "13800000000"); }, "BlackList",
             R"({"PID":"12","Num":"13800000000"})", kNet},
            {{"1", d(1), true, {}},
             {"0", d(0), false, QStringLiteral("用户权限不够！")},
             {"2", d(2), false, QStringLiteral("该号码已经加入黑名单！")},
             {"-1", d(-1), false, QStringLiteral("拉黑失败！")},
             {"3", d("3"), false, QStringLiteral("拉黑失败！")}});

    // The eight members go out in the order of the parameter struct, and the empty recvdata is not
    // dropped.
    addRows(
        {"AddPJ",
         [](TCode &c) {
             return c.AddPJ(TAddProParam{QStringLiteral("项目"), "http://x/", "m", "i", "1", "0", "", "1"});
         },
         "Add_Project",
         QStringLiteral(
             R"({"pro_name":"项目","pro_address":"http://x/","pro_msg":"m","pro_info":"i","pro_count":"1","protype":"0","recvdata":"","cost":"1"})"),
         kNet},
        {{"1", d(1), true, {}},
         {"-3", d(-3), false, QStringLiteral("项目已存在，可在项目管理里面搜索项目并收藏!")},
         {"-1", d(-1), false, QStringLiteral("申请失败！")}});

    // The success value is compared as text after a number has been converted: 1 and "1" pass,
    // "1.0" does not. The empty UID is sent as it is.
    addRows({"AddMyPj",
             [](TCode &c) {
                 return c.AddMyPj(TAddMyProParam{"", "7", "0.1", "1", "0", "t"});
             },
             "Add_AdjPro", R"({"UID":"","pid":"7","kpr":"0.1","up":"1","kp":"0","ti":"t"})", kNet},
            {{"1", d("1"), true, {}},
             {"1 number", d(1), true, {}},
             {"-1", d("-1"), false, QStringLiteral("项目ID不存在！")},
             {"-3", d(-3), false, QStringLiteral("参数错误！")},
             {"-1 number", d(-1), false, QStringLiteral("项目ID不存在！")},
             {"1.0", d("1.0"), false, QStringLiteral("申请失败！")},
             {"-2", d("-2"), false, QStringLiteral("申请失败！")}});

    // These rows need an ID that is not empty, since FavPro and DelPro refuse an empty one without
    // sending; see refusedBeforeSending.
    addRows({"FavPro", [](TCode &c) { return c.FavPro("5"); }, "CollePro", R"({"PID":"5"})", kNet},
            {{"1", d(1), true, {}}, {"0", d(0), false, QStringLiteral("收藏项目失败！")}});
    addRows({"DelPro", [](TCode &c) { return c.DelPro("5"); }, "DelMyPro", R"({"PID":"5"})", kNet},
            {{"1", d("1"), true, {}}, {"-1", d(-1), false, QStringLiteral("取消收藏失败！")}});
    // Code 0 keeps the default text here, whereas the two delete calls below have a failure text
    // for it.
    addRows({"AddAdj", [](TCode &c) { return c.AddAdj("9"); }, "AddPubAdj", R"({"selid":"9"})", kNet},
            {{"1", d(1), true, {}},
             {"-1", d(-1), false, QStringLiteral("不能加入自己创建的链接！")},
             {"0", d(0), false, kNet}});
    // Joining is not refused for an empty ID; the service answers it.
    addRows({"AddAdj empty", [](TCode &c) { return c.AddAdj(""); }, "AddPubAdj", R"({"selid":""})", kNet},
            {{"1", d(1), true, {}}, {"-2", d(-2), false, kNet}});
    // DelAdj and ExitMyAdj send identical bodies, so the path is all that tells the two commands
    // apart. Swapping them would show only in the path check of boolCalls.
    addRows({"DelAdj", [](TCode &c) { return c.DelAdj("9"); }, "DelAdjRecord", R"({"selid":"9"})", kNet},
            {{"1", d(1), true, {}}, {"0", d(0), false, QStringLiteral("删除对接失败！")}});
    addRows({"ExitMyAdj", [](TCode &c) { return c.ExitMyAdj("9"); }, "DelMyAdj", R"({"selid":"9"})", kNet},
            {{"1", d(1), true, {}}, {"0", d(0), false, QStringLiteral("退出对接失败！")}});
    // Code -4 is the first one past the known range and must leave the default text.
    addRows({"EditMyAdj",
             [](TCode &c) {
                 return c.EditMyAdj(tEditParam{"5", "uk", "kk", "1", "0"});
             },
             "EditAdjPro", R"({"aid":"5","ukey":"uk","kkey":"kk","upub":"1","kpub":"0"})", kNet},
            {{"1", d(1), true, {}},
             {"-1", d(-1), false, QStringLiteral("用户对接KEY已被占用")},
             {"-2", d(-2), false, QStringLiteral("卡商对接KEY已被占用")},
             {"-3", d(-3), false, QStringLiteral("卡商对接KEY或卡商对接KEY已被占用")},
             {"-4", d(-4), false, kNet}});
}

void TestServiceCalls::boolCalls() {
    QFETCH(BoolCall, call);
    QFETCH(QByteArray, path);
    QFETCH(QString, body);
    QFETCH(ScriptedResponse, reply);
    QFETCH(bool, result);
    QFETCH(QString, message);

    // Queued before the call, because the call comes back only with its final result. Without a
    // queued reply the path would get the 404 fallback.
    server->enqueue(path, reply);
    // A marker that no call produces. If it is still there afterwards, the call did not set
    // CodeErrMsg for this outcome; rows with a null message don't look at it.
    code->CodeErrMsg = "left over";
    QCOMPARE(call(*code), result);
    if (!message.isNull()) QCOMPARE(code->CodeErrMsg, message);
    // Exactly one request, also in the failure rows, so a call must not try again by itself. It
    // also makes first() below valid.
    QCOMPARE(server->requestCount(), 1);
    QCOMPARE(server->requests().first().path, path);
    QCOMPARE(server->requests().first().bodyText(), body);
}

// Arguments the client has to turn down by itself. ChangePwds knows types 0 and 1, so 2 and -1 are
// the nearest values outside. AddAdj is absent because it does send an empty ID.
void TestServiceCalls::refusedBeforeSending_data() {
    QTest::addColumn<BoolCall>("call");
    QTest::newRow("ChangePwds type 2") << BoolCall([](TCode &c) { return c.ChangePwds("a", "b", 2); });
    QTest::newRow("ChangePwds type -1") << BoolCall([](TCode &c) { return c.ChangePwds("a", "b", -1); });
    QTest::newRow("fMoneytoCost empty") << BoolCall([](TCode &c) { return c.fMoneytoCost(""); });
    QTest::newRow("FavPro empty") << BoolCall([](TCode &c) { return c.FavPro(""); });
    QTest::newRow("DelPro empty") << BoolCall([](TCode &c) { return c.DelPro(""); });
    QTest::newRow("DelAdj empty") << BoolCall([](TCode &c) { return c.DelAdj(""); });
    QTest::newRow("ExitMyAdj empty") << BoolCall([](TCode &c) { return c.ExitMyAdj(""); });
}

void TestServiceCalls::refusedBeforeSending() {
    QFETCH(BoolCall, call);
    code->CodeErrMsg = "left over";
    QVERIFY(!call(*code));
    // A refusal gives the same text as a network fault, so a caller can't tell the two apart by
    // the message.
    QCOMPARE(code->CodeErrMsg, kNet);
    // Runs the event loop for 50 ms, so that a request started by mistake has time to reach the
    // server. Checked at once, the count could be 0 only because nothing had been delivered yet.
    QTest::qWait(50);
    QCOMPARE(server->requestCount(), 0);
    // The call must also return without entering the wait step.
    QCOMPARE(code->headlessWait()->waitCount(), 0);
}

// Code -2 is a refusal with details: the text has three lines joined by "\r\n", made of a fixed
// line, the amount and the time. The result is false although the order was credited before.
void TestServiceCalls::onLinePayAlreadyCredited() {
    server->enqueue("/webservice.asmx/Recharge",
                    d(jsonText(QJsonObject{{"code", -2}, {"credit", 50}, {"time", 3600}})));
    QVERIFY(!code->OnLinePay(tPayParam{"1", "2", "0"}));
    const QStringList lines = code->CodeErrMsg.split("\r\n");
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("该订单号已被充值过："));
    QCOMPARE(lines[1], QStringLiteral("充值金额：50"));
    // The time member counts seconds from the start of 1970: 3600 s is one hour, hence 01:00:00,
    // with no zone offset added.
    QCOMPARE(lines[2], QStringLiteral("充值时间：1 Jan 1970 01:00:00"));
}

// Two groups: when the reply as a whole can't be read the text speaks of the network, and when it
// can but "d" holds no object with members the user counts as not logged in. An empty object falls
// in the second group.
void TestServiceCalls::getUserInfos_data() {
    QTest::addColumn<ScriptedResponse>("reply");
    QTest::addColumn<QString>("message");
    const QString notLogged = QStringLiteral("用户还没有登陆，请先登陆！");
    QTest::newRow("no reply") << noReply()
                              << QStringLiteral("网络延时或服务器忙，获取用户信息失败，请重试！");
    QTest::newRow("html") << htmlOk() << QStringLiteral("网络延时或服务器忙，获取用户信息失败，请重试！");
    QTest::newRow("d \"0\"") << d("0") << notLogged;
    QTest::newRow("d 0") << d(0) << notLogged;
    QTest::newRow("d {}") << d("{}") << notLogged;
    QTest::newRow("d not json") << d("abc") << notLogged;
    QTest::newRow("d array") << d("[1]") << notLogged;
}

void TestServiceCalls::getUserInfos() {
    QFETCH(ScriptedResponse, reply);
    QFETCH(QString, message);
    server->enqueue("/webservice.asmx/GetUserInfo", reply);
    // Compared with a default-constructed value, so no field may be filled in part when the call
    // fails.
    QCOMPARE(code->GetUserInfos(), tUserInfo{});
    QCOMPARE(code->CodeErrMsg, message);
}

// Checks which member feeds which field, as many names differ: Point goes to VipJiFeng and KCredit
// to fMoney. Numbers become plain text, so LockMoney 3 gives "3", while UserType and Type are
// turned into words.
void TestServiceCalls::getUserInfosFields() {
    const QJsonObject info{
        {"Money", "12.50"}, {"LockMoney", 3}, {"MyLevel", "VIP2"}, {"Point", 120},
        {"PhoneNum", "20"}, {"QQ", "10001"},  {"EMail", "a@b.c"},  {"Phone", "13800000000"},
        {"KCredit", "1.5"}, {"UserType", 1},  {"Type", 2},         {"UserName", "ignored"}};
    server->enqueue("/webservice.asmx/GetUserInfo", d(jsonText(info)));
    const tUserInfo u = code->GetUserInfos();
    QCOMPARE(u.Money, QString("12.50"));
    QCOMPARE(u.LockMoney, QString("3"));
    QCOMPARE(u.VipLevel, QString("VIP2"));
    QCOMPARE(u.VipJiFeng, QString("120"));
    // PhoneNum and Phone are easily mixed up: the first fills MaxMobNum and the second MobNum. The
    // sample values 20 and 13800000000 would show a swap.
    QCOMPARE(u.MaxMobNum, QString("20"));
    QCOMPARE(u.QQNum, QString("10001"));
    QCOMPARE(u.Email, QString("a@b.c"));
    QCOMPARE(u.MobNum, QString("13800000000"));
    QCOMPARE(u.fMoney, QString("1.5"));
    QCOMPARE(u.UserType, QStringLiteral("卡商"));
    QCOMPARE(u.UserStatu, QStringLiteral("余额不足"));
    // The reply did contain a UserName, so this shows that the member is passed over and not
    // merely missing.
    QVERIFY(u.UserName.isEmpty()); // the other fields stay empty
    QVERIFY(u.RetMob.isEmpty());
    QVERIFY(u.PassWord.isEmpty());
    QVERIFY(!u.IsDispoe);

    // The object itself in "d" reads like its text; member names match in their own letter case only.
    server->enqueue("/webservice.asmx/GetUserInfo",
                    d(QJsonObject{{"Money", 5}, {"money", "x"}, {"Email", "no"}, {"EMail", "e@f"}}));
    const tUserInfo o = code->GetUserInfos();
    QCOMPARE(o.Money, QString("5"));
    QCOMPARE(o.Email, QString("e@f"));

    // Codes may come as number or string, and unknown ones (2 and 3) give empty texts. A null
    // QJsonValue marks a member to be left out of the reply, and a missing member must read like
    // 0.
    const struct {
        QJsonValue userType, type;
        QString typeText, stateText;
    } rows[] = {{0, 0, QStringLiteral("用户"), QStringLiteral("冻结")},
                {"1", "1", QStringLiteral("卡商"), QStringLiteral("正常使用")},
                {2, 3, QString(), QString()},
                {QJsonValue(), QJsonValue(), QStringLiteral("用户"), QStringLiteral("冻结")}};
    for (const auto &r : rows) {
        // Money is there so that the object is never empty. In the last row both other members are
        // left out, and a bare {} would be taken for a user who is not logged in.
        QJsonObject o{{"Money", "1"}};
        if (!r.userType.isNull()) o.insert("UserType", r.userType);
        if (!r.type.isNull()) o.insert("Type", r.type);
        server->enqueue("/webservice.asmx/GetUserInfo", d(jsonText(o)));
        const tUserInfo x = code->GetUserInfos();
        QCOMPARE(x.UserType, r.typeText);
        QCOMPARE(x.UserStatu, r.stateText);
    }
}

// On success the default text stays in CodeErrMsg, so callers must judge by RetMob, where "-1"
// means that no number was obtained.
void TestServiceCalls::getMobNum_data() {
    QTest::addColumn<ScriptedResponse>("reply");
    QTest::addColumn<QString>("retMob");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("lock");
    QTest::addColumn<QString>("message");
    auto inner = [](const QJsonObject &o) { return d(jsonText(o)); };
    // Several numbers stay in one string with their semicolon; the call does not split them.
    QTest::newRow("0 two numbers")
        << inner({{"code", 0}, {"data", "13800000001;13800000002"}, {"money", "9.5"}, {"lockmoney", "0.5"}})
        << "13800000001;13800000002"
        << "9.5"
        << "0.5" << kNet;
    // This number is too large for a 32-bit int (limit 2147483647), and it must come out with all
    // its digits and no exponent. Without lockmoney the field stays empty rather than "0".
    QTest::newRow("0 number as int") << inner({{"code", "0"}, {"data", 13800000001LL}, {"money", 9}})
                                     << "13800000001"
                                     << "9"
                                     << "" << kNet;
    QTest::newRow("0 object in d") << d(QJsonObject{{"code", 0}, {"data", "1"}, {"lockmoney", 0.2}}) << "1"
                                   << ""
                                   << "0.2" << kNet;
    // Upper-case member names are other members.
    QTest::newRow("0 Money and LockMoney")
        << inner({{"code", 0}, {"data", "1"}, {"Money", "9"}, {"LockMoney", "1"}}) << "1"
        << ""
        << "" << kNet;
    // Success without a number is reported as "-1" like a refusal, but with the default text,
    // since code 0 has none.
    QTest::newRow("0 without data") << inner({{"code", 0}}) << "-1"
                                    << ""
                                    << "" << kNet;
    // The refusal codes with their texts. They are kept as char16_t literals so that the table
    // needs no QString objects.
    const struct {
        int code;
        const char16_t *text;
    } codes[] = {{-1, u"获取失败！"},
                 {-2, u"已经达到号码上限，请先释放所有号码再获取!"},
                 {-3, u"此项目不存在或未审核!"},
                 {-4, u"此项目系统暂时缺号，请稍后再试，系统不定时更新号码!"},
                 {-5, u"当前号码已被其他用户占用，请5分钟后再试！"},
                 {-6, u"指定的号码不存在，可稍后再试，系统不定时更换号码！"},
                 {-7, u"当前号码已被您的其他任务占用，请先释放号码后再获取！"},
                 {-8, u"当前余额不足，是否马上充值？"},
                 {-9, u"当前号码已被占用，请稍后再试！"}};
    // The reply also carries data and money, which must be ignored once the code is not 0: RetMob
    // is "-1" and Money stays empty.
    for (const auto &c : codes)
        QTest::addRow("code %d", c.code) << inner({{"code", c.code}, {"data", "1"}, {"money", "3"}}) << "-1"
                                         << ""
                                         << "" << QString::fromUtf16(c.text);
    QTest::newRow("code \"-8\"") << inner({{"code", "-8"}}) << "-1"
                                 << ""
                                 << "" << QStringLiteral("当前余额不足，是否马上充值？");
    // One past the last known code, so no text is chosen and the default remains.
    QTest::newRow("code -10") << inner({{"code", -10}}) << "-1"
                              << ""
                              << "" << kNet;
    // The marker 0 gives the default text here, not the not-logged-in text RelaseMob gives for the
    // same reply.
    QTest::newRow("d 0") << d("0") << "-1"
                         << ""
                         << "" << kNet;
    // The element inside would be a valid success, but the call must not look into an array.
    QTest::newRow("d array") << d("[{\"code\":0,\"data\":\"1\"}]") << "-1"
                             << ""
                             << "" << kNet;
    QTest::newRow("d html") << d("<html>") << "-1"
                            << ""
                            << "" << kNet;
    QTest::newRow("no reply") << noReply() << "-1"
                              << ""
                              << "" << kNet;
}

void TestServiceCalls::getMobNum() {
    QFETCH(ScriptedResponse, reply);
    QFETCH(QString, retMob);
    QFETCH(QString, money);
    QFETCH(QString, lock);
    QFETCH(QString, message);
    server->enqueue("/webservice.asmx/GetMobileNum", reply);
    code->CodeErrMsg = "left over";
    // The nine values are positional and stand in the order of the body checked below; "12" is the
    // pid and the last "2" the size.
    const tUserInfo r = code->GetMobNum(tGetMobParam{"0", "12", "0", "", "0", "0", "0", "0", "2"});
    QCOMPARE(r.RetMob, retMob);
    QCOMPARE(r.Money, money);
    QCOMPARE(r.LockMoney, lock);
    // IsDispoe belongs to RelaseMob and must stay false here even when a number was obtained.
    QVERIFY(!r.IsDispoe);
    QVERIFY(r.UserType.isEmpty());
    QCOMPARE(code->CodeErrMsg, message);
    QCOMPARE(
        server->requests().value(0).bodyText(),
        QString(
            R"({"o":"0","pid":"12","block":"0","mobienum":"","cr":"0","pr":"0","cy":"0","way":"0","size":"2"})"));
}

// Released means code 0. Money and LockMoney are filled only in that case, and CodeErrMsg then
// still holds the default text.
void TestServiceCalls::relaseMob_data() {
    QTest::addColumn<ScriptedResponse>("reply");
    QTest::addColumn<bool>("released");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("lock");
    QTest::addColumn<QString>("message");
    auto inner = [](const QJsonObject &o) { return d(jsonText(o)); };
    QTest::newRow("code 0") << inner({{"code", 0}, {"money", "10.00"}, {"lockmoney", 0}}) << true << "10.00"
                            << "0" << kNet;
    // The reply has money, yet the field must stay empty because the number was not released.
    QTest::newRow("code 1") << inner({{"code", 1}, {"money", "10.00"}}) << false << ""
                            << "" << QStringLiteral("释放号码失败！");
    // The session marker: not a network fault, the user must log in again.
    QTest::newRow("d \"0\"") << d("0") << false << ""
                             << "" << QStringLiteral("用户没有登陆！");
    // Neither an object nor the marker 0, so nothing is known about the session and the default
    // text stays.
    QTest::newRow("d 1") << d(1) << false << ""
                         << "" << kNet;
    QTest::newRow("d number 0") << d(0) << false << ""
                                << "" << QStringLiteral("用户没有登陆！");
    QTest::newRow("d not json") << d("abc") << false << ""
                                << "" << kNet;
    QTest::newRow("code \"0\" object in d")
        << d(QJsonObject{{"code", "0"}, {"money", 4}, {"lockmoney", "1"}}) << true << "4"
        << "1" << kNet;
    QTest::newRow("code -1") << inner({{"code", -1}}) << false << ""
                             << "" << QStringLiteral("释放号码失败！");
    // A missing code reads as 0 and therefore counts as released.
    QTest::newRow("no code") << inner({{"money", "1"}}) << true << "1"
                             << "" << kNet;
    QTest::newRow("no reply") << noReply() << false << ""
                              << "" << kNet;
}

void TestServiceCalls::relaseMob() {
    QFETCH(ScriptedResponse, reply);
    QFETCH(bool, released);
    QFETCH(QString, money);
    QFETCH(QString, lock);
    QFETCH(QString, message);
    server->enqueue("/webservice.asmx/DisposeNum", reply);
    const tUserInfo r = code->RelaseMob("13800000001");
    QCOMPARE(r.IsDispoe, released);
    QCOMPARE(r.Money, money);
    QCOMPARE(r.LockMoney, lock);
    QCOMPARE(code->CodeErrMsg, message);
    QCOMPARE(server->requests().value(0).bodyText(), QString(R"({"mobile":"13800000001"})"));
}

void TestServiceCalls::getPays_data() {
    QTest::addColumn<QString>("stype");
    QTest::addColumn<ScriptedResponse>("reply");
    QTest::addColumn<bool>("got");
    QTest::addColumn<QString>("ali");
    QTest::addColumn<QString>("qq");
    QTest::addColumn<QString>("error"); // CodeErrMsg after a failure
    // The second account comes as a number and must be given as text, "10001".
    QTest::newRow("accounts") << "0" << d(jsonText(QJsonObject{{"alipay", "pay@x"}, {"cft", 10001}})) << true
                              << "pay@x"
                              << "10001" << QString();
    // This call has no text for a missing login: the marker 0 leaves the default like a failed
    // transfer.
    QTest::newRow("not logged in") << "0" << d("0") << false << ""
                                   << "" << kNet;
    QTest::newRow("no reply") << "0" << noReply() << false << ""
                              << "" << kNet;
    QTest::newRow("array") << "0" << d("[\"pay@x\"]") << false << ""
                           << "" << kNet;
    // An object without the members still counts as received, with empty accounts.
    QTest::newRow("object without the members") << "1" << d(QJsonObject{{"Alipay", "x"}}) << true << ""
                                                << "" << QString();
}

void TestServiceCalls::getPays() {
    QFETCH(QString, stype);
    QFETCH(ScriptedResponse, reply);
    QFETCH(bool, got);
    QFETCH(QString, ali);
    QFETCH(QString, qq);
    QFETCH(QString, error);
    server->enqueue("/webservice.asmx/GetPayInfo", reply);
    const tPayInfo p = code->GetPays(stype);
    QCOMPARE(p.isGet, got);
    QCOMPARE(p.PayAli, ali);
    QCOMPARE(p.PayQQ, qq);
    // The text is compared only after a failure; the rows that succeed carry a null QString as a
    // placeholder.
    if (!got) QCOMPARE(code->CodeErrMsg, error);
    QCOMPARE(server->requests().value(0).bodyText(), QStringLiteral(R"({"stype":"%1"})").arg(stype));
}

// The three list calls that read {"total":…,"data":[…]}: GetFavList, GetAdjList, GetMyAdjList.
using ListCall = std::function<tListRecord(TCode &)>;
// A separate type from BoolCall, so it needs its own declaration. The macro must stand at global
// scope, which is why the unnamed namespace is opened again only after it.
Q_DECLARE_METATYPE(ListCall)

namespace {
// One row per list call, named by the call and the case.
struct ListCallRow {
    const char *name;
    ListCall call;
    QByteArray path;
    QString body;
    // Name of the ID member in the reply's records. It lets one test body build replies for both
    // record types: "PID" for the favourites and "AdjID" for the other two.
    QString idMember;
};

QList<ListCallRow> listCallRows() {
    // Only three fields are set. The others must go out as empty strings and not be dropped, and
    // atype is sent under the name "type".
    tFavParam fav;
    fav.Pno = "1";
    fav.size = "30";
    fav.atype = "0";
    const TGetAdjParam adj{"2", "20", "0", "", "", ""};
    const QString adjBody = R"({"Pno":"2","size":"20","itype":"0","Time":"","endtime":"","keywords":""})";
    // The lambdas hold copies of fav and adj. They run long after this function has returned, so
    // capturing by reference would leave them with dead objects.
    return {
        {"GetFavList", [fav](TCode &c) { return c.GetFavList(fav); }, "/webservice.asmx/GetPros_User",
         R"({"Pno":"1","size":"30","pname":"","id":"","type":"0","protype":"","promode":""})", "PID"},
        {"GetAdjList", [adj](TCode &c) { return c.GetAdjList(adj); }, "/webservice.asmx/GetAdjPros", adjBody,
         "AdjID"},
        {"GetMyAdjList", [adj](TCode &c) { return c.GetMyAdjList(adj); }, "/webservice.asmx/GetMyAdj",
         adjBody, "AdjID"},
    };
}

// Shared by both list tables, so that their rows can start with the same four values.
// listCallFailures_data adds its reply column after these, and its rows stream the reply last.
void addListCallColumns() {
    QTest::addColumn<ListCall>("call");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("idMember");
}
} // namespace

void TestServiceCalls::listCalls_data() {
    addListCallColumns();
    for (const ListCallRow &r : listCallRows())
        QTest::newRow(r.name) << r.call << r.path << r.body << r.idMember;
}

// Runs four replies through one client, each queued just before its call, because the second step
// depends on the list the first one filled.
void TestServiceCalls::listCalls() {
    QFETCH(ListCall, call);
    QFETCH(QByteArray, path);
    QFETCH(QString, body);
    QFETCH(QString, idMember);

    // Collects the IDs from whichever list the record holds, so the same checks fit both record
    // types. A record without data gives an empty result.
    auto ids = [&](const tListRecord &r) {
        QStringList out;
        if (auto l = r.proList())
            for (const auto &e : *l)
                out << e.PID;
        if (auto l = r.adjList())
            for (const auto &e : *l)
                out << e.AdjID;
        return out;
    };
    QJsonArray data;
    for (int i = 0; i < 30; ++i)
        data.append(QJsonObject{{idMember, QString::number(100 + i)}});

    // A page of 30 out of 57.
    server->enqueue(path, d(jsonText(QJsonObject{{"total", 57}, {"data", data}})));
    tListRecord r = call(*code);
    // Count is the total the service reports and not the size of the page: 57 against the 30
    // records received, with IDs 100 to 129.
    QCOMPARE(r.Count, 57);
    QCOMPARE(ids(r).size(), 30);
    QCOMPARE(ids(r).first(), QString("100"));
    QCOMPARE(server->requests().value(0).bodyText(), body);

    // Nothing found: Count 0, Data unset, and the shared list emptied.
    server->enqueue(path, d(jsonText(QJsonObject{{"total", 0}, {"data", QJsonArray()}})));
    // The copy refers to the same list as r. When r is overwritten, kept still reaches that list,
    // and finding it empty proves that the call cleared it in place.
    const tListRecord kept = r;
    r = call(*code);
    QCOMPARE(r.Count, 0);
    QVERIFY(!r.hasData());
    QVERIFY(ids(kept).isEmpty());

    // Not logged in.
    server->enqueue(path, d("0"));
    r = call(*code);
    // Count tells the outcomes apart: 0 is an answer with nothing in it, -1 means there was no
    // usable answer.
    QCOMPARE(r.Count, -1);
    QCOMPARE(code->CodeErrMsg, kNotLogged);

    // "d" may also carry the object itself rather than its text.
    server->enqueue(path, d(QJsonObject{{"total", 1}, {"data", QJsonArray{QJsonObject{{idMember, "7"}}}}}));
    r = call(*code);
    QCOMPARE(r.Count, 1);
    QCOMPARE(ids(r), QStringList{"7"});
}

void TestServiceCalls::listCallFailures_data() {
    addListCallColumns();
    QTest::addColumn<ScriptedResponse>("reply");
    // Five replies for three calls give 15 rows. The number 1 is included because it is valid JSON
    // but neither an object nor the marker 0.
    const QList<QPair<const char *, ScriptedResponse>> bad = {{"no reply", noReply()},
                                                              {"html page", htmlOk()},
                                                              {"array", d("[1,2]")},
                                                              {"not json", d("not json")},
                                                              {"number", d(1)}};
    for (const ListCallRow &r : listCallRows())
        for (const auto &[what, reply] : bad)
            QTest::addRow("%s, %s", r.name, what) << r.call << r.path << r.body << r.idMember << reply;
}

void TestServiceCalls::listCallFailures() {
    // Failures: -1 and the default text.
    QFETCH(ListCall, call);
    QFETCH(QByteArray, path);
    QFETCH(ScriptedResponse, reply);
    server->enqueue(path, reply);
    const tListRecord r = call(*code);
    QCOMPARE(r.Count, -1);
    QVERIFY(!r.hasData());
    QCOMPARE(code->CodeErrMsg, kNet);
}

// Fixes a rule callers have to know: a list record is a view of the client's own list and not a
// snapshot. Who needs the old records must copy them before the next call of the same kind.
void TestServiceCalls::listSharedBetweenCallers() {
    auto page = [](const char *id) {
        return d(jsonText(QJsonObject{{"total", 1}, {"data", QJsonArray{QJsonObject{{"PID", id}}}}}));
    };
    // Two replies on the same path are handed out in the order they were queued.
    server->enqueue("/webservice.asmx/GetPros_User", page("first"));
    server->enqueue("/webservice.asmx/GetPros_User", page("second"));
    const tListRecord a = code->GetFavList(tFavParam{});
    QCOMPARE(a.proList()->value(0).PID, QString("first"));
    const tListRecord b = code->GetFavList(tFavParam{});
    QCOMPARE(a.proList(), b.proList());                     // one list, the client's own
    QCOMPARE(a.proList()->value(0).PID, QString("second")); // the first caller sees the second result
    QCOMPARE(code->publist, a.proList());

    // The two docking lists share AdjList.
    server->enqueue(
        "/webservice.asmx/GetAdjPros",
        d(jsonText(QJsonObject{{"total", 1}, {"data", QJsonArray{QJsonObject{{"AdjID", "1"}}}}})));
    server->enqueue(
        "/webservice.asmx/GetMyAdj",
        d(jsonText(QJsonObject{{"total", 1}, {"data", QJsonArray{QJsonObject{{"AdjID", "2"}}}}})));
    const tListRecord x = code->GetAdjList(TGetAdjParam{});
    // The result is dropped on purpose. The check below looks at x, which came from the other call
    // and must now show this call's record.
    code->GetMyAdjList(TGetAdjParam{});
    QCOMPARE(x.adjList()->value(0).AdjID, QString("2"));
}

void TestServiceCalls::historyList() {
    // The three records differ in Type (1, 0 and 5) and in the members they carry, so known and
    // unknown states and missing dates are covered in one reply.
    const QJsonArray data{
        QJsonObject{{"SID", 1},
                    {"Money", "10.00"},
                    {"Type", 1},
                    {"CreateDate", "/Date(1700000000000)/"},
                    {"ExamDate", "/Date(1700000360000)/"},
                    {"OrderNo", "A1"}},
        QJsonObject{{"SID", 2}, {"Type", 0}, {"ExamDate", "/Date(1700000360000)/"}, {"AddTime", "/Date(5)/"}},
        QJsonObject{{"SID", 3},
                    {"Type", 5},
                    {"AddDate", "/Date(1700000000000)/"},
                    {"SMS", QStringLiteral("验证码1234")}}};
    // The total is sent as a string here and must still be read as the number 3.
    server->enqueue("/webservice.asmx/Deposit", d(jsonText(QJsonObject{{"total", "3"}, {"data", data}})));
    const tListRecord r = code->GetAddMoney(CodeCmdType::Deposit, TGetAdjParam{"1", "30", "", "", "", ""});
    QCOMPARE(r.Count, 3);
    const auto list = r.moneyList();
    QVERIFY(list);
    QCOMPARE(list, code->MoneyList);
    QCOMPARE(list->size(), 3);
    QCOMPARE((*list)[0].aType, QStringLiteral("已审核"));
    // Of "/Date(1700000000000)/" just the digits between the brackets are kept, as text; nothing
    // is converted to a calendar date here.
    QCOMPARE((*list)[0].CreateDate, QString("1700000000000"));
    QCOMPARE((*list)[0].ExamDate, QString("1700000360000"));
    QCOMPARE((*list)[0].OrderNo, QString("A1"));
    QCOMPARE((*list)[1].aType, QStringLiteral("待审核"));
    // Record 2 did carry an ExamDate. While Type is 0 the fixed text replaces it, so the date sent
    // must not show up.
    QCOMPARE((*list)[1].ExamDate, QStringLiteral("未完成"));
    QCOMPARE((*list)[1].AddTime, QString("5"));
    // Type 5 has no word, which gives an empty text and not an error.
    QCOMPARE((*list)[2].aType, QString());
    QCOMPARE((*list)[2].AddDate, QString("1700000000000"));
    QCOMPARE((*list)[2].SMS, QStringLiteral("验证码1234"));
    QCOMPARE(server->requests().value(0).bodyText(),
             QString(R"({"Pno":"1","size":"30","itype":"","Time":"","endtime":"","keywords":""})"));

    // Each records tab sends its own command.
    for (CodeCmdType c : {CodeCmdType::GetMsgRecord, CodeCmdType::MySpend, CodeCmdType::CarPer,
                          CodeCmdType::WithDraw, CodeCmdType::GetMyPer}) {
        // Drops the requests of earlier rounds, so that value(0) below is the one made in this
        // round.
        server->clearRequests();
        // The queued and the expected path both come from CodeCmdName. The loop thus shows that
        // GetAddMoney uses the name of the command it was given, not that the name itself is
        // right.
        server->enqueue("/webservice.asmx/" + CodeCmdName(c).toUtf8(), d("0"));
        const tListRecord x = code->GetAddMoney(c, TGetAdjParam{});
        QCOMPARE(x.Count, -1);
        QCOMPARE(code->CodeErrMsg, kNotLogged);
        QCOMPARE(server->requests().value(0).path, "/webservice.asmx/" + CodeCmdName(c).toUtf8());
    }
    QVERIFY(list->isEmpty()); // emptied by the later calls
}

// The area calls share their list differently from the other list calls: a city query puts a new
// list in AreaList, while a province query refills the current one. A page can therefore keep its
// provinces while it asks for cities.
void TestServiceCalls::areaProvincesThenCities() {
    const QJsonArray provinces{QJsonObject{{"ID", 1}, {"InfoName", QStringLiteral("北京")}},
                               QJsonObject{{"ID", "44"}, {"InfoName", QStringLiteral("广东")}}};
    const QJsonArray cities{QJsonObject{{"ID", "4401"}, {"InfoName", QStringLiteral("广州")}}};
    server->enqueue("/webservice.asmx/GetProvince", d(jsonText(provinces)));
    server->enqueue("/webservice.asmx/GetCity", d(jsonText(cities)));

    // The second argument picks the command, 0 for provinces and 1 for cities. The reply is a bare
    // array without a total, so Count is the array's length.
    const tListRecord prov = code->GetArea("0", 0);
    QCOMPARE(prov.Count, 2);
    const TAreaListPtr provList = prov.areaList();
    QCOMPARE(provList, code->AreaList);
    QCOMPARE(server->requests().value(0).bodyText(), QString(R"({"Pno":"0"})"));

    const tListRecord city = code->GetArea("44", 1);
    QCOMPARE(city.Count, 1);
    QCOMPARE(server->requests().value(1).path, QByteArray("/webservice.asmx/GetCity"));
    QCOMPARE(server->requests().value(1).bodyText(), QString(R"({"Pno":"44"})"));
    QCOMPARE(city.areaList(), code->AreaList);
    // It must be another list object, not the old one with new contents, or the provinces held in
    // provList would be gone.
    QVERIFY(city.areaList() != provList);
    // The provinces the page kept are untouched.
    QCOMPARE(provList->size(), 2);
    QCOMPARE(provList->at(1), (TAreaRecord{"44", QStringLiteral("广东")}));
    QCOMPARE(city.areaList()->at(0), (TAreaRecord{"4401", QStringLiteral("广州")}));

    // Another city query leaves the first city list alone too.
    server->enqueue("/webservice.asmx/GetCity", d(jsonText(QJsonArray())));
    const tListRecord none = code->GetArea("1", 1);
    QCOMPARE(none.Count, 0);
    QVERIFY(none.hasData()); // the area call sets Data whenever it read a reply
    QCOMPARE(city.areaList()->size(), 1);
    QCOMPARE(provList->size(), 2);

    // A province query refills the list that is current at that time.
    server->enqueue("/webservice.asmx/GetProvince", d(jsonText(provinces)));
    // The current list is the empty one made by the last city query. It is filled with the
    // provinces, so none and again now share it, while provList is still the first list.
    const tListRecord again = code->GetArea("0", 0);
    QCOMPARE(again.areaList(), none.areaList());
    QCOMPARE(provList->size(), 2);
}

void TestServiceCalls::areaFailures_data() {
    QTest::addColumn<int>("itype");
    QTest::addColumn<ScriptedResponse>("reply");
    QTest::addColumn<QString>("message");
    // The value 2 stands for anything that isn't 0: as the path chosen in areaFailures shows, it
    // must go to the city command too.
    for (int itype : {0, 2}) {
        QTest::addRow("itype %d d 0", itype) << itype << d("0") << kNotLogged;
        QTest::addRow("itype %d d number 0", itype) << itype << d(0) << kNotLogged;
        // The area calls want an array, so a single object is a failure even though it is valid
        // JSON.
        QTest::addRow("itype %d d object", itype) << itype << d("{\"ID\":1}") << kNet;
        QTest::addRow("itype %d d not json", itype) << itype << d("[{\"ID\":1}") << kNet;
        QTest::addRow("itype %d no reply", itype) << itype << noReply() << kNet;
        QTest::addRow("itype %d html", itype) << itype << htmlOk() << kNet;
    }
}

void TestServiceCalls::areaFailures() {
    QFETCH(int, itype);
    QFETCH(ScriptedResponse, reply);
    QFETCH(QString, message);
    const QByteArray path = itype == 0 ? "/webservice.asmx/GetProvince" : "/webservice.asmx/GetCity";
    server->enqueue(path, reply);
    code->CodeErrMsg = "left over";
    const tListRecord r = code->GetArea("7", itype);
    QCOMPARE(r.Count, -1);
    QVERIFY(!r.hasData());
    QCOMPARE(code->CodeErrMsg, message);
    QCOMPARE(server->requests().value(0).path, path);
    QCOMPARE(server->requests().value(0).bodyText(), QString(R"({"Pno":"7"})"));
    // Even after a failure AreaList must exist and be empty, so code that reads it directly finds
    // no null pointer and no old records.
    QVERIFY(code->AreaList && code->AreaList->isEmpty());
}

void TestServiceCalls::defaultTextNotLeftOver() {
    server->enqueue("/webservice.asmx/EditAdjPro", d(-1));
    QVERIFY(!code->EditMyAdj(tEditParam{}));
    QCOMPARE(code->CodeErrMsg, QStringLiteral("用户对接KEY已被占用"));
    server->enqueue("/webservice.asmx/EditAdjPro", noReply());
    QVERIFY(!code->EditMyAdj(tEditParam{}));
    QCOMPARE(code->CodeErrMsg, qv::net::unknownOutcomeText(qv::net::CallEffect::Account));

    // A recharge's amount stays in CodeErrMsg only until the next call.
    server->enqueue("/webservice.asmx/Recharge", d(jsonText(QJsonObject{{"code", 1}, {"credit", "30"}})));
    QVERIFY(code->OnLinePay(tPayParam{}));
    QCOMPARE(code->CodeErrMsg, QString("30"));
    server->enqueue("/webservice.asmx/AddPubAdj", noReply());
    QVERIFY(!code->AddAdj("1"));
    QCOMPARE(code->CodeErrMsg, qv::net::unknownOutcomeText(qv::net::CallEffect::Account));
}

// Uses QCoreApplication, which gives the network code its event loop without needing a display.
QTEST_GUILESS_MAIN(TestServiceCalls)
#include "tst_ServiceCalls.moc"
