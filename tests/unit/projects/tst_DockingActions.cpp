// The docking actions without a window, against a scripted service: the one request each sends, its body,
// and the message and list reload each verdict gives.
#include "ScriptedServer.h"
#include "core/projects/DockingActions.h"
#include "core/service/CallPolicy.h"
#include "core/service/ServiceClient.h"

#include <QTest>
#include <functional>

using namespace qv::docking;
using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

using Action = std::function<AdjOutcome(TCode *)>;
// Lets the test table hold the call itself, so that one check slot can run every action.
Q_DECLARE_METATYPE(Action)

namespace {
// The text for a call that brought no usable answer: no client, a failed request, or a code
// without a message of its own, such as -2 when joining.
const QString kNet = QStringLiteral("网络连接超时或服务器忙，请重新再试！");
}

// Each outcome row holds a call, the service method and body it must send, the scripted reply, and
// the three fields of the AdjOutcome expected back. The request bodies have a table of their own,
// where they are compared as exact text.
class TestDockingActions : public QObject {
    Q_OBJECT
  private slots:
    void bodies_data();
    void bodies();
    void outcomes_data();
    void outcomes();
    void withoutClient();
    void projectId_data();
    void projectId();
};

// The comparison is by text and not by parsed JSON, so the order of the members, the missing
// spaces and the numbers written as strings all count.
void TestDockingActions::bodies_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("create")
        << addMyProParam("1001", "0.5", 1, 0, QStringLiteral("说明 \"引号\"")).toJson()
        << R"({"UID":"","pid":"1001","kpr":"0.5","up":"1","kp":"0","ti":"说明 \"引号\""})";
    QTest::newRow("create, blank memo") << addMyProParam("0", "99.9", 0, 1, "").toJson()
                                        << R"({"UID":"","pid":"0","kpr":"99.9","up":"0","kp":"1","ti":""})";
    // In the C++ argument "MY\\KEY2" is one backslash; JSON has to escape it, so the raw string on
    // the right shows two.
    QTest::newRow("edit") << editParam(7, "MYKEY1", "MY\\KEY2", 1, 0).toJson()
                          << R"({"aid":"7","ukey":"MYKEY1","kkey":"MY\\KEY2","upub":"1","kpub":"0"})";
}

void TestDockingActions::bodies() {
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(body, expected);
}

void TestDockingActions::outcomes_data() {
    QTest::addColumn<Action>("action");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("body");
    QTest::addColumn<ScriptedResponse>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("reload");

    const TAddMyProParam create = addMyProParam("1001", "0.5", 1, 0, "x");
    const Action doCreate = [create](TCode *c) { return createAdj(c, create); };
    const QString createBody = create.toJson();
    QTest::newRow("create") << doCreate << QByteArray("Add_AdjPro") << createBody << ScriptedResponse::d("1")
                            << true << "添加项目成功！" << 0;
    QTest::newRow("create, unknown project") << doCreate << QByteArray("Add_AdjPro") << createBody
                                             << ScriptedResponse::d("-1") << false << "项目ID不存在！" << 0;
    QTest::newRow("create, bad parameters") << doCreate << QByteArray("Add_AdjPro") << createBody
                                            << ScriptedResponse::d("-3") << false << "参数错误！" << 0;

    const tEditParam edit = editParam(7, "U1", "K1", 1, 1);
    const Action doEdit = [edit](TCode *c) { return editAdj(c, edit); };
    QTest::newRow("edit") << doEdit << QByteArray("EditAdjPro") << edit.toJson() << ScriptedResponse::d(1)
                          << true << "更新数据成功！" << 1;
    QTest::newRow("edit, user key taken") << doEdit << QByteArray("EditAdjPro") << edit.toJson()
                                          << ScriptedResponse::d(-1) << false << "用户对接KEY已被占用" << 0;
    QTest::newRow("edit, dealer key taken") << doEdit << QByteArray("EditAdjPro") << edit.toJson()
                                            << ScriptedResponse::d(-2) << false << "卡商对接KEY已被占用" << 0;
    QTest::newRow("edit, both taken")
        << doEdit << QByteArray("EditAdjPro") << edit.toJson() << ScriptedResponse::d(-3) << false
        << "卡商对接KEY或卡商对接KEY已被占用" << 0;
    QTest::newRow("edit, no reply") << doEdit << QByteArray("EditAdjPro") << edit.toJson()
                                    << ScriptedResponse::withStatus(500, "<html/>") << false
                                    << qv::net::unknownOutcomeText(qv::net::CallEffect::Account) << 0;

    const Action doDelete = [](TCode *c) { return deleteAdj(c, 5); };
    QTest::newRow("delete") << doDelete << QByteArray("DelAdjRecord") << R"({"selid":"5"})"
                            << ScriptedResponse::d(1) << true << "删除对接成功！" << 1;
    QTest::newRow("delete, refused") << doDelete << QByteArray("DelAdjRecord") << R"({"selid":"5"})"
                                     << ScriptedResponse::d(0) << false << "删除对接失败！" << 0;

    const Action joinPublic = [](TCode *c) { return joinAdj(c, 3, 2); };
    QTest::newRow("join from the public list") << joinPublic << QByteArray("AddPubAdj") << R"({"selid":"2"})"
                                               << ScriptedResponse::d(1) << true << "加入对接成功！" << 3;
    QTest::newRow("join, own offer") << joinPublic << QByteArray("AddPubAdj") << R"({"selid":"2"})"
                                     << ScriptedResponse::d(-1) << false << "不能加入自己创建的链接！" << 0;
    QTest::newRow("join, already joined") << joinPublic << QByteArray("AddPubAdj") << R"({"selid":"2"})"
                                          << ScriptedResponse::d(-2) << false << kNet << 0;
    QTest::newRow("join elsewhere reloads the joined list")
        << Action([](TCode *c) { return joinAdj(c, 2, 2); }) << QByteArray("AddPubAdj") << R"({"selid":"2"})"
        << ScriptedResponse::d(1) << true << "加入对接成功！" << 2;

    const Action exitJoined = [](TCode *c) { return exitAdj(c, 2, 4); };
    QTest::newRow("leave from the joined list") << exitJoined << QByteArray("DelMyAdj") << R"({"selid":"4"})"
                                                << ScriptedResponse::d(1) << true << "退出对接成功！" << 2;
    QTest::newRow("leave from the public list")
        << Action([](TCode *c) { return exitAdj(c, 3, 4); }) << QByteArray("DelMyAdj") << R"({"selid":"4"})"
        << ScriptedResponse::d(1) << true << "退出对接成功！" << 3;
    QTest::newRow("leave, refused") << exitJoined << QByteArray("DelMyAdj") << R"({"selid":"4"})"
                                    << ScriptedResponse::d(0) << false << "退出对接失败！" << 0;
}

void TestDockingActions::outcomes() {
    QFETCH(Action, action);
    QFETCH(QByteArray, method);
    QFETCH(QString, body);
    QFETCH(ScriptedResponse, reply);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(int, reload);

    // Each row gets its own server, so the request count below starts at zero.
    ScriptedServer server;
    QVERIFY(server.listen());
    // The route and the host must both be set before the action runs, since the request is sent
    // during that call.
    server.route("/webservice.asmx/" + method, reply);
    TCode code;
    code.setmHost(server.baseUrl());
    // A text left over from an earlier call must not find its way into the message of this
    // outcome.
    code.CodeErrMsg = QStringLiteral("earlier text");
    const AdjOutcome o = action(&code);
    QCOMPARE(o.ok, ok);
    QCOMPARE(o.message, message);
    QCOMPARE(o.reloadKind, reload);
    QCOMPARE(server.requestCount(), 1); // once per action, also when refused
    // The path proves which service method was called; the reply alone would not show it.
    QCOMPARE(server.requests().first().path, "/webservice.asmx/" + method);
    QCOMPARE(server.requests().first().bodyText(), body);
}

// A null client is a normal refusal and not a crash: the caller gets the same message as for a
// failed request, and no reload.
void TestDockingActions::withoutClient() {
    const AdjOutcome o = deleteAdj(nullptr, 5);
    QVERIFY(!o.ok);
    QCOMPARE(o.message, kNet);
    QCOMPARE(o.reloadKind, 0);
    QVERIFY(!createAdj(nullptr, addMyProParam("1", "0.1", 0, 0, "")).ok);
}

void TestDockingActions::projectId_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<bool>("valid");
    // The values are cast because a table cell must have exactly the type of its column, and a
    // plain 1 would be an int.
    QTest::newRow("1") << qint64(1) << true;
    QTest::newRow("1001") << qint64(1001) << true;
    QTest::newRow("0") << qint64(0) << false;
    QTest::newRow("negative") << qint64(-5) << false;
}

void TestDockingActions::projectId() {
    QFETCH(qint64, value);
    QFETCH(bool, valid);
    QCOMPARE(projectIdValid(value), valid);
    // The refusal text takes no argument, so it is the same for each row, valid ids included.
    QCOMPARE(projectIdRefusal(), QStringLiteral("项目id不能为空或0！"));
}

QTEST_GUILESS_MAIN(TestDockingActions)
#include "tst_DockingActions.moc"
