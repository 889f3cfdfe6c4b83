// The project list page's rules without a window: the request of each query, the pager, the row texts and
// colours, and the page and favourite calls against a scripted service.
#include "ScriptedServer.h"
#include "core/projects/ProjectList.h"
#include "core/service/ServiceClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

using qv::projects::RowColour;
using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

// Makes the enum usable as a column type in rowColours_data and with QFETCH in rowColours.
Q_DECLARE_METATYPE(RowColour)

namespace {
// The favourite test both scripts and compares with these constants, so a path is written down
// once and the reply and the check cannot drift apart.
const QByteArray kPros = "/webservice.asmx/GetPros_User";
const QByteArray kColle = "/webservice.asmx/CollePro";
const QByteArray kDel = "/webservice.asmx/DelMyPro";

QString jsonText(const QJsonObject &o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}
} // namespace

class TestProjectList : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls init before and cleanup after each test function, and for each row of its
    // table. So a row starts with a new server, and a count of one request in favourite() is not
    // disturbed by earlier rows.
    void init();
    void cleanup();

    void bodies_data();
    void bodies();
    void pager_data();
    void pager();
    void pagerSteps();
    void sameChoiceNoReload();
    void rowTexts_data();
    void rowTexts();
    void rowColours_data();
    void rowColours();
    void loadPage();
    void loadFailedIsNoEmptyResult();
    void favourite_data();
    void favourite();

  private:
    // Declared before the client, so the server is destroyed after it, the same order that cleanup
    // follows.
    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<TCode> code;
};

void TestProjectList::init() {
    server = std::make_unique<ScriptedServer>();
    // The address is asked for below only once the server is listening. If this fails, init
    // returns here and Qt Test does not run the test function, so no test works with a missing
    // client.
    QVERIFY(server->listen());
    code = std::make_unique<TCode>();
    code->setmHost(server->baseUrl());
}

void TestProjectList::cleanup() {
    // The client goes first, while the server it talks to still exists.
    code.reset();
    server.reset();
}

void TestProjectList::bodies_data() {
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<int>("favIndex");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("body");
    // The type list starts with an entry for all types, so the code sent is the index less one:
    // index 2 sends "1", index 1 sends "0", and index 0 sends an empty protype.
    QTest::newRow("no filters")
        << 0 << 0 << QString() << 1
        << R"({"Pno":"1","size":"30","pname":"","id":"","type":"0","protype":"","promode":""})";
    QTest::newRow("send type, page 2")
        << 2 << 0 << QString() << 2
        << R"({"Pno":"2","size":"30","pname":"","id":"","type":"0","protype":"1","promode":""})";
    QTest::newRow("receive type")
        << 1 << 0 << QString() << 1
        << R"({"Pno":"1","size":"30","pname":"","id":"","type":"0","protype":"0","promode":""})";
    // The key named type carries the favourites choice, and protype the project type: favourites
    // index 1 sends type "1", and type index 3 sends protype "2".
    QTest::newRow("favourites, both types")
        << 3 << 1 << QString() << 1
        << R"({"Pno":"1","size":"30","pname":"","id":"","type":"1","protype":"2","promode":""})";
    // Blanks and control characters are cut from both ends, here a blank and a tab in front and
    // \x01 with a blank behind. The quote inside the name stays and is escaped in the body.
    QTest::newRow("key trimmed of blanks and controls")
        << 0 << 0 << QStringLiteral(" \t商城\"x\x01 ") << 1
        << QStringLiteral(
               R"({"Pno":"1","size":"30","pname":"商城\"x","id":"","type":"0","protype":"","promode":""})");
}

void TestProjectList::bodies() {
    QFETCH(int, typeIndex);
    QFETCH(int, favIndex);
    QFETCH(QString, key);
    QFETCH(int, page);
    QFETCH(QString, body);
    TProListQuery q;
    // The favourites choice is made before the search and has to survive it: search() sets the
    // type and the name, and the row "favourites, both types" still expects type "1".
    q.chooseFav(favIndex);
    q.search(typeIndex, key);
    QCOMPARE(q.param(page).toJson(), body);
}

void TestProjectList::pager_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("backEnabled"); // 首页, 上一页
    QTest::addColumn<bool>("onEnabled");   // 下一页, 尾页
    QTest::addColumn<QString>("text");
    // A page holds 30 projects and the count is rounded up: 30 give one page, 31 two and 61 three.
    // The pager text shows the total itself next to the pages.
    QTest::newRow("30: one page") << 30 << 1 << 1 << false << false << QStringLiteral("页数 1/1 共30条记录");
    QTest::newRow("31: first of two")
        << 31 << 1 << 2 << false << true << QStringLiteral("页数 1/2 共31条记录");
    QTest::newRow("31: last of two") << 31 << 2 << 2 << true << false
                                     << QStringLiteral("页数 2/2 共31条记录");
    QTest::newRow("61: middle") << 61 << 2 << 3 << true << true << QStringLiteral("页数 2/3 共61条记录");
    QTest::newRow("1 project") << 1 << 1 << 1 << false << false << QStringLiteral("页数 1/1 共1条记录");
}

void TestProjectList::pager() {
    QFETCH(int, total);
    QFETCH(int, page);
    QFETCH(int, pages);
    QFETCH(bool, backEnabled);
    QFETCH(bool, onEnabled);
    QFETCH(QString, text);
    TProListQuery q;
    // The page comes first and the total second, while the table lists the total first; both are
    // int, so an exchange would compile.
    q.setLoaded(page, total);
    QCOMPARE(q.iSumPage, pages);
    QCOMPARE(q.firstEnabled(), backEnabled);
    QCOMPARE(q.prevEnabled(), backEnabled);
    QCOMPARE(q.nextEnabled(), onEnabled);
    QCOMPARE(q.lastEnabled(), onEnabled);
    QCOMPARE(q.pagerText(), text);
}

void TestProjectList::pagerSteps() {
    TProListQuery q;
    // 61 projects make three pages, so the steps have to stay within 1 to 3. They return the page
    // to load, which keeps a step at either end from asking for page 0 or page 4.
    q.setLoaded(1, 61);
    QCOMPARE(q.prevPage(), 1); // never below the first page
    QCOMPARE(q.nextPage(), 2);
    q.setLoaded(3, 61);
    QCOMPARE(q.nextPage(), 3); // never past the last
    QCOMPARE(q.prevPage(), 2);
}

void TestProjectList::sameChoiceNoReload() {
    TProListQuery q;
    QVERIFY(!q.chooseType(0)); // "--项目类型--" is in force from the start
    // The result tells whether the choice changed and a reload is needed. Choosing the same entry
    // again gives false, so it causes no second request.
    QVERIFY(q.chooseType(2));
    // The stored type is the code and not the index: entry 2 of the list is code 1.
    QCOMPARE(q.iprotype, 1);
    QVERIFY(!q.chooseType(2));
    QVERIFY(q.chooseType(0)); // back to all types reloads
    QCOMPARE(q.param(1).protype, QString());
    QVERIFY(!q.chooseFav(0));
    QVERIFY(q.chooseFav(1));
    QVERIFY(!q.chooseFav(1));

    // By now the favourites are chosen as well, so reset() has three things to clear: the name x,
    // the type at index 3 and the favourites from the step before. The body must equal that of a
    // new query without filters.
    q.search(3, QStringLiteral("x"));
    q.reset(); // showlist: no name, all types, all projects
    QCOMPARE(
        q.param(1).toJson(),
        QStringLiteral(R"({"Pno":"1","size":"30","pname":"","id":"","type":"0","protype":"","promode":""})"));
}

void TestProjectList::rowTexts_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("collect");
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<QString>("collectText");
    QTest::addColumn<bool>("ticked");
    // The text and the tick follow different rules. The text needs the flag to be exactly "1"; the
    // tick needs an integer other than 0.
    QTest::newRow("receive, favourite")
        << "0"
        << "1" << QStringLiteral("收短信") << QStringLiteral("已收藏") << true;
    QTest::newRow("send, not favourite")
        << "1"
        << "0" << QStringLiteral("发短信") << QStringLiteral("未收藏") << false;
    QTest::newRow("both") << "2"
                          << "" << QStringLiteral("收发短信") << QStringLiteral("未收藏") << false;
    // A type code outside 0 to 2 gives an empty cell instead of a wrong name, and the rest of the
    // row is still filled in.
    QTest::newRow("unknown type code") << "3"
                                       << "1" << QString() << QStringLiteral("已收藏") << true;
    // Here the two rules part: "01" is the integer 1 and ticks the row, but it is not the text
    // "1", so the cell reads 未收藏.
    QTest::newRow("type not a number") << "x"
                                       << "01" << QString() << QStringLiteral("未收藏") << true;
    QTest::newRow("flag not an integer")
        << "0"
        << "yes" << QStringLiteral("收短信") << QStringLiteral("未收藏") << false;
}

void TestProjectList::rowTexts() {
    QFETCH(QString, type);
    QFETCH(QString, collect);
    QFETCH(QString, typeText);
    QFETCH(QString, collectText);
    QFETCH(bool, ticked);
    // The values are placed by position. The record has nine, the row has seven cells: the two
    // empty ones before the favourite flag are not shown, and the type and the flag are turned
    // into texts.
    tProRecord p{
        "1001", QStringLiteral("云购商城"), type, "0.1", "http://a.example", QStringLiteral("正常"), "", "",
        collect};
    QCOMPARE(qv::projects::rowCells(p),
             QStringList({"1001", QStringLiteral("云购商城"), typeText, "0.1", "http://a.example",
                          QStringLiteral("正常"), collectText}));
    QCOMPARE(qv::projects::isCollected(collect), ticked);
}

void TestProjectList::rowColours_data() {
    QTest::addColumn<QString>("collect");
    QTest::addColumn<QString>("state");
    QTest::addColumn<RowColour>("colour");
    // The colour is decided from the texts shown in the cells, not from the codes of the service.
    // A change to the wording in the row would therefore need the same change in rowColour.
    QTest::newRow("plain") << QStringLiteral("未收藏") << QStringLiteral("正常") << RowColour::Default;
    QTest::newRow("favourite") << QStringLiteral("已收藏") << QStringLiteral("正常") << RowColour::Blue;
    QTest::newRow("paused") << QStringLiteral("未收藏") << QStringLiteral("暂停") << RowColour::Red;
    // Both conditions hold for this row, so the paused state has to take precedence over the
    // favourite.
    QTest::newRow("paused favourite: red wins")
        << QStringLiteral("已收藏") << QStringLiteral("暂停") << RowColour::Red;
}

void TestProjectList::rowColours() {
    QFETCH(QString, collect);
    QFETCH(QString, state);
    QFETCH(RowColour, colour);
    QCOMPARE(qv::projects::rowColour(collect, state), colour);
}

void TestProjectList::loadPage() {
    const QJsonObject p1{{"PID", "1"}, {"PName", "a"}, {"Protype", "0"}, {"IsCollect", "1"}};
    const QJsonObject p2{{"PID", "2"}, {"PName", "b"}, {"Protype", "1"}, {"IsCollect", "0"}};
    // The total of 31 comes from the reply and not from the two rows sent. The projects carry four
    // keys only, so a load must also cope with records that lack the others.
    server->route(kPros, ScriptedResponse::d(jsonText({{"total", 31}, {"data", QJsonArray{p1, p2}}})));
    TProListQuery q;
    const qv::projects::PageResult r = qv::projects::loadPage(code.get(), q.param(1));
    QCOMPARE(r.total, 31);
    QVERIFY(!r.failed);
    QCOMPARE(r.rows.size(), 2);
    QCOMPARE(r.rows.at(1).PName, QStringLiteral("b"));
    // A copy: the client's list is refilled by the next call, the page keeps its rows.
    server->route(kPros, ScriptedResponse::d(jsonText({{"total", 0}, {"data", QJsonArray{}}})));
    const qv::projects::PageResult empty = qv::projects::loadPage(code.get(), q.param(1));
    // An empty list is a valid answer: total 0 with failed unset. The next test covers the other
    // side, where a call that failed must not look like an empty list.
    QCOMPARE(empty.total, 0);
    QVERIFY(!empty.failed);
    QCOMPARE(r.rows.size(), 2);
}

void TestProjectList::loadFailedIsNoEmptyResult() {
    // A "0" in place of the list is how the service answers without a login, and it has its own
    // message.
    server->route(kPros, ScriptedResponse::d("0"));
    qv::projects::PageResult r = qv::projects::loadPage(code.get(), TProListQuery().param(1));
    QVERIFY(r.failed);
    QCOMPARE(r.error, QStringLiteral("用户没有登陆！"));
    server->route(kPros, ScriptedResponse::withStatus(500, "<html>busy</html>"));
    r = qv::projects::loadPage(code.get(), TProListQuery().param(1));
    QVERIFY(r.failed);
    // With a status of 500 the user sees the default error text, and nothing of the server's HTML
    // page.
    QCOMPARE(r.error, TCode::defaultErrText());
    // Without a client the result is a failure as well, so a caller needs just the one check of
    // failed.
    QVERIFY(qv::projects::loadPage(nullptr, TProListQuery().param(1)).failed);
}

void TestProjectList::favourite_data() {
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("d");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("collect");
    QTest::addColumn<bool>("ticked");
    // The state afterwards follows from wish and answer: the project is a favourite if a tick was
    // accepted or a clearing was refused. In other words, a refusal leaves the state that was
    // there before.
    QTest::newRow("tick accepted") << true << 1 << QStringLiteral("收藏项目成功！")
                                   << QStringLiteral("已收藏") << true;
    QTest::newRow("tick refused") << true << 0 << QStringLiteral("收藏项目失败！") << QStringLiteral("未收藏")
                                  << false;
    QTest::newRow("clear accepted") << false << 1 << QStringLiteral("取消收藏成功！")
                                    << QStringLiteral("未收藏") << false;
    // The refused clearing is the row that a result copied from the wish would get wrong: the user
    // wanted it off, but it is still a favourite.
    QTest::newRow("clear refused") << false << 0 << QStringLiteral("取消收藏失败！")
                                   << QStringLiteral("已收藏") << true;
}

void TestProjectList::favourite() {
    QFETCH(bool, on);
    QFETCH(int, d);
    QFETCH(QString, message);
    QFETCH(QString, collect);
    QFETCH(bool, ticked);
    // Ticking and clearing are two calls of the service. Both send the same body with just the
    // PID, so the path alone carries the direction.
    const QByteArray path = on ? kColle : kDel;
    server->route(path, ScriptedResponse::d(d));
    const qv::projects::FavChange c = qv::projects::changeFavourite(code.get(), QStringLiteral("1005"), on);
    QCOMPARE(c.ok, d == 1);
    QCOMPARE(c.message, message);
    QCOMPARE(c.collectText, collect);
    // The text and the tick have to agree here, as both show the one state after the call.
    QCOMPARE(c.ticked, ticked);
    QCOMPARE(server->requestCount(), 1); // a refusal is not asked again
    QCOMPARE(server->requests().first().path, path);
    QCOMPARE(server->requests().first().bodyText(), QStringLiteral(R"({"PID":"1005"})"));
}

QTEST_GUILESS_MAIN(TestProjectList)
#include "tst_ProjectList.moc"
