// The docking lists without a window: request bodies, columns and cells, the text order, the pager, the
// menu's enabling and a page load against a scripted service.
#include "ScriptedServer.h"
#include "core/projects/DockingList.h"
#include "core/service/ServiceClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <algorithm>

using namespace qv::docking;
using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

namespace {

// The values are placed by position, so their order has to follow the declaration of TAdjRecord.
// By default the two public flags differ, "1" for upub and "0" for kpub, so that columnsAndCells
// would notice if their cells were exchanged.
TAdjRecord sample(const QString &upub = "1", const QString &kpub = "0", const QString &isAdd = "0") {
    return TAdjRecord{"7",  "1003", QStringLiteral("优选外卖"), "dealer001", "0.99", "0.15", "UKEY1", "KKEY1",
                      upub, kpub,   QStringLiteral("说明"),     isAdd};
}

// One row as the service sends it, with numbers and flags as JSON strings too. Just the two ids
// vary; the name is derived from pid, so "1001" gives "P1001".
QJsonObject adjJson(const QString &id, const QString &pid) {
    return {{"AdjID", id}, {"PID", pid},      {"PName", "P" + pid}, {"UName", "u"},
            {"Cost", "1"}, {"KPrice", "0.1"}, {"Ukey", "U"},        {"KKey", "K"},
            {"UPub", "1"}, {"KPub", "1"},     {"Info", ""},         {"isAdd", "0"}};
}

// The list is turned into JSON text first and handed over as a string, not as a nested object. The
// total is given apart from the rows, so a reply can announce 41 records while it carries two, as
// a page of a longer list does.
ScriptedResponse listReply(int total, const QJsonArray &data) {
    return ScriptedResponse::d(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"total", total}, {"data", data}}).toJson(QJsonDocument::Compact)));
}

} // namespace

// Qt Test calls the private slots in the order of their declaration. A slot whose name ends in
// _data fills the table for the slot named before the suffix, which then runs once per row, so
// both names have to be changed together.
class TestDockingList : public QObject {
    Q_OBJECT
  private slots:
    void requestBodies_data();
    void requestBodies();
    void columnsAndCells_data();
    void columnsAndCells();
    void flagTexts_data();
    void flagTexts();
    void joinedRow();
    void adjIdAsWholeNumber();
    void textOrder_data();
    void textOrder();
    void pager_data();
    void pager();
    void menuEnabling_data();
    void menuEnabling();
    void loadGoesToTheKindsCall_data();
    void loadGoesToTheKindsCall();
    void loadedPageIsACopy();
    void failedLoad();
};

void TestDockingList::requestBodies_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("body");
    // Kind 1 leaves itype empty, while kinds 2 and 3 send "0". The page number and the size travel
    // as strings, so page 3 becomes "3" and not 3.
    QTest::newRow("created, page 1")
        << 1 << 1 << R"({"Pno":"1","size":"20","itype":"","Time":"","endtime":"","keywords":""})";
    QTest::newRow("joined, page 3")
        << 2 << 3 << R"({"Pno":"3","size":"20","itype":"0","Time":"","endtime":"","keywords":""})";
    QTest::newRow("public, page 12")
        << 3 << 12 << R"({"Pno":"12","size":"20","itype":"0","Time":"","endtime":"","keywords":""})";
}

void TestDockingList::requestBodies() {
    QFETCH(int, kind);
    QFETCH(int, page);
    QFETCH(QString, body);
    // The comparison is on the finished text, so the order of the keys, the quoting and the
    // absence of blanks count as well as the values.
    QCOMPARE(adjListParam(kind, page).toJson(), body);
}

void TestDockingList::columnsAndCells_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("cells");
    // The last two cells come from the flags of sample(): upub "1" reads 是 and kpub "0" reads 否.
    QTest::newRow("created") << 1 << QStringList{"项目ID",      "项目名称",    "用户价格",   "卡商提成",
                                                 "用户对接KEY", "卡商对接KEY", "对用户公开", "对卡商公开"}
                             << QStringList{"1003", "优选外卖", "0.99", "0.15", "UKEY1", "KKEY1", "是", "否"};
    // The amount under 用户扣除金额 is the same 0.99 that the other two kinds show under 用户价格; just the
    // heading differs.
    QTest::newRow("joined") << 2 << QStringList{"项目ID", "项目名称", "创建用户", "用户扣除金额"}
                            << QStringList{"1003", "优选外卖", "dealer001", "0.99"};
    // The sixth column has an empty heading but is not an empty column: it holds the joined state,
    // which isJoinedRow reads back from the row.
    QTest::newRow("public") << 3 << QStringList{"项目ID", "项目名称", "创建用户", "用户价格", "说明", ""}
                            << QStringList{"1003", "优选外卖", "dealer001", "0.99", "说明", "未加入"};
}

void TestDockingList::columnsAndCells() {
    QFETCH(int, kind);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, cells);
    // Headings and cells are built by two functions and meet only by position, so a column added
    // to one needs its partner at the same place in the other.
    QCOMPARE(adjColumns(kind), columns);
    QCOMPARE(adjRowCells(kind, sample()), cells);
}

void TestDockingList::flagTexts_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("pub");
    QTest::addColumn<QString>("joined");
    // Exactly "0" gives the negative text, and the other flags in this table give the positive
    // one. No number is parsed, which is why "00" further down counts as set.
    QTest::newRow("0") << "0"
                       << "否"
                       << "未加入";
    QTest::newRow("1") << "1"
                       << "是"
                       << "已加入";
    QTest::newRow("other text") << "yes"
                                << "是"
                                << "已加入";
    // An empty flag is not "0", so it reads as public and as joined.
    QTest::newRow("empty") << ""
                           << "是"
                           << "已加入";
    QTest::newRow("00 is not 0") << "00"
                                 << "是"
                                 << "已加入";
}

void TestDockingList::flagTexts() {
    QFETCH(QString, flag);
    QFETCH(QString, pub);
    QFETCH(QString, joined);
    QCOMPARE(pubText(flag), pub);
    QCOMPARE(joinedText(flag), joined);
}

void TestDockingList::joinedRow() {
    // The rows are built by adjRowCells instead of being written out, so this also holds the two
    // functions together: the text one puts in the last cell must be the one the other looks for.
    // The two records differ in isAdd alone.
    QVERIFY(isJoinedRow(adjRowCells(PublicAdj, sample("1", "1", "1"))));
    QVERIFY(!isJoinedRow(adjRowCells(PublicAdj, sample("1", "1", "0"))));
    // Only the last cell counts, and only exactly.
    QVERIFY(!isJoinedRow({"已加入", "x"}));
    // The blank after the text is enough to make it another text, as the cell is not trimmed. The
    // empty row below has no last cell at all and has to give false.
    QVERIFY(!isJoinedRow({"已加入 "}));
    QVERIFY(!isJoinedRow({}));
}

void TestDockingList::adjIdAsWholeNumber() {
    TAdjRecord r;
    r.AdjID = "42";
    QCOMPARE(adjIdOf(r), 42);
    // The text has to be a number as a whole. "4x" is not read as 4 but gives 0, so a damaged id
    // cannot pass for that of another record.
    r.AdjID = "4x";
    QCOMPARE(adjIdOf(r), 0);
}

void TestDockingList::textOrder_data() {
    QTest::addColumn<QStringList>("in");
    QTest::addColumn<QStringList>("sorted");
    // The ids are compared character by character, not by value: "999" comes last because '9' is
    // greater than the '1' and '2' that the others start with.
    QTest::newRow("ids as text") << QStringList{"999", "1003", "20", "1001"}
                                 << QStringList{"1001", "1003", "20", "999"};
    QTest::newRow("shorter first on a common start")
        << QStringList{"100", "10", "1000"} << QStringList{"10", "100", "1000"};
}

void TestDockingList::textOrder() {
    QFETCH(QStringList, in);
    QFETCH(QStringList, sorted);
    // std::stable_sort needs a strict order, and it leaves equal texts in the order they had
    // before.
    std::stable_sort(in.begin(), in.end(), adjTextLess);
    QCOMPARE(in, sorted);
    // Equal texts must not count as less than each other. A comparison that said so would break
    // the contract of std::stable_sort, whose behaviour is then undefined.
    QVERIFY(!adjTextLess("1003", "1003"));
}

void TestDockingList::pager_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("back");    // 首页 and 上一页
    QTest::addColumn<bool>("forward"); // 下一页 and 尾页
    // The page count is the total divided by 20 and rounded up: 41 records fill two pages and put
    // one record on a third. The back buttons need a page above 1, the forward buttons a page
    // below the count.
    QTest::newRow("41 records, page 1") << 41 << 1 << true << 3 << "页数：1/3" << false << true;
    QTest::newRow("41 records, page 2") << 41 << 2 << true << 3 << "页数：2/3" << true << true;
    QTest::newRow("41 records, page 3") << 41 << 3 << true << 3 << "页数：3/3" << true << false;
    QTest::newRow("exactly 20") << 20 << 1 << true << 1 << "页数：1/1" << false << false;
    QTest::newRow("one record") << 1 << 1 << true << 1 << "页数：1/1" << false << false;
    QTest::newRow("21 records") << 21 << 2 << true << 2 << "页数：2/2" << true << false;
    // The list shrank under a later page: nothing further to go to.
    QTest::newRow("page beyond the end") << 5 << 3 << true << 1 << "页数：3/1" << true << false;
    QTest::newRow("none") << 0 << 1 << false << 0 << "" << false << false;
    // The largest total the reply can bring still gives its page count.
    QTest::newRow("largest total")
        << 2147483647 << 1 << true << 107374183 << "页数：1/107374183" << false << true;
    // A total of -1 hides the pager and leaves no pages, but the page stays 2. The back buttons
    // depend on the page alone and so stay enabled, while forward is off because 2 is not below 0.
    QTest::newRow("failed") << -1 << 2 << false << 0 << "" << true << false;
}

void TestDockingList::pager() {
    QFETCH(int, total);
    QFETCH(int, page);
    QFETCH(bool, visible);
    QFETCH(int, pages);
    QFETCH(QString, text);
    QFETCH(bool, back);
    QFETCH(bool, forward);
    TAdjPager p;
    // The page comes first here and the total second, the reverse of the table's columns. Both are
    // int, so the compiler would not notice an exchange.
    p.setLoaded(page, total);
    QCOMPARE(p.visible(), visible);
    // The page is kept as given, even beyond the end: page 3 of 5 records stays 3 and shows as
    // 3/1.
    QCOMPARE(p.CuPage, page);
    QCOMPARE(p.CountPage, pages);
    // The rows with a hidden pager carry an empty text as a filler, which says nothing about what
    // countText returns then.
    if (visible) QCOMPARE(p.countText(), text);
    QCOMPARE(p.firstEnabled(), back);
    QCOMPARE(p.beforeEnabled(), back);
    QCOMPARE(p.nextEnabled(), forward);
    QCOMPARE(p.lastEnabled(), forward);
}

void TestDockingList::menuEnabling_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("row");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>(
        "enabled"); // the letters of the enabled entries: A dd, D el, E dit, J oin, X exit
    QTest::newRow("created, no row") << 1 << false << ""
                                     << "A";
    QTest::newRow("created, row") << 1 << true << "否"
                                  << "ADE";
    // The last cell matters for the public list alone. A created row that happens to end in 已加入
    // keeps delete and edit and does not gain exit.
    QTest::newRow("created, row ending 已加入") << 1 << true << "已加入"
                                                << "ADE";
    QTest::newRow("joined, no row") << 2 << false << ""
                                    << "A";
    // In the joined list a selected row is enough for exit; its last cell is a price and is not a
    // state.
    QTest::newRow("joined, row") << 2 << true << "0.99"
                                 << "AX";
    QTest::newRow("public, no row") << 3 << false << ""
                                    << "A";
    // Join and exit exclude each other: the joined state in the last cell decides which of the two
    // is offered.
    QTest::newRow("public, not joined") << 3 << true << "未加入"
                                        << "AJ";
    QTest::newRow("public, joined") << 3 << true << "已加入"
                                    << "AX";
    // Without a row its last cell is not looked at.
    QTest::newRow("public, no row, stale text") << 3 << false << "未加入"
                                                << "A";
}

void TestDockingList::menuEnabling() {
    QFETCH(int, kind);
    QFETCH(bool, row);
    QFETCH(QString, last);
    QFETCH(QString, enabled);
    const AdjMenuState s = adjMenuState(kind, row, last);
    // The letters are collected in the fixed order A, D, E, J, X, and the table has to spell them
    // in that order. One comparison then shows a missing entry as well as one that should be off.
    QString got;
    if (s.AddAdj) got += 'A';
    if (s.DelAdj) got += 'D';
    if (s.EditAdj) got += 'E';
    if (s.JoinAdj) got += 'J';
    if (s.ExitAdj) got += 'X';
    QCOMPARE(got, enabled);
}

void TestDockingList::loadGoesToTheKindsCall_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("itype");
    // The created and the public list go to the same call and are told apart by itype alone, empty
    // for the first and "0" for the third row.
    QTest::newRow("created") << 1 << QByteArray("/webservice.asmx/GetAdjPros") << "";
    QTest::newRow("joined") << 2 << QByteArray("/webservice.asmx/GetMyAdj") << "0";
    QTest::newRow("public") << 3 << QByteArray("/webservice.asmx/GetAdjPros") << "0";
}

void TestDockingList::loadGoesToTheKindsCall() {
    QFETCH(int, kind);
    QFETCH(QByteArray, path);
    QFETCH(QString, itype);
    ScriptedServer server;
    QVERIFY(server.listen());
    // Two rows under a total of 41, so that a Count taken from the number of rows would be
    // noticed. The PIDs arrive as 1001, 999, which is also their text order.
    server.route(path, listReply(41, {adjJson("3", "1001"), adjJson("4", "999")}));
    TCode code;
    code.setmHost(server.baseUrl());
    const AdjPage page = loadAdjPage(&code, kind, 2);
    QCOMPARE(page.Count, 41);
    QCOMPARE(page.rows.size(), 2);
    QCOMPARE(page.rows.at(1).PID, QString("999"));
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(server.requests().first().path, path);
    QCOMPARE(server.requests().first().bodyText(), adjListParam(kind, 2).toJson());
    // The line before compares with adjListParam itself and would follow a mistake made there;
    // this one pins itype to the value written in the table.
    QVERIFY(server.requests().first().bodyText().contains(QString("\"itype\":\"%1\"").arg(itype)));
}

void TestDockingList::loadedPageIsACopy() {
    ScriptedServer server;
    QVERIFY(server.listen());
    server.enqueue("/webservice.asmx/GetAdjPros", listReply(1, {adjJson("3", "1001")}));
    server.enqueue("/webservice.asmx/GetMyAdj", listReply(0, {}));
    TCode code;
    code.setmHost(server.baseUrl());
    const AdjPage first = loadAdjPage(&code, MyAdj, 1);
    const AdjPage second = loadAdjPage(&code, JoinedAdj, 1); // empties the client's shared list
    QCOMPARE(second.Count, 0);
    QVERIFY(second.rows.isEmpty());
    // The first page has to keep its row after the second call has emptied the shared list. A page
    // that merely referred to that list would be empty by now.
    QCOMPARE(first.rows.size(), 1);
    QCOMPARE(first.rows.first().AdjID, QString("3"));
}

void TestDockingList::failedLoad() {
    ScriptedServer server;
    QVERIFY(server.listen());
    server.route("/webservice.asmx/GetAdjPros", ScriptedResponse::d("0")); // no session
    TCode code;
    code.setmHost(server.baseUrl());
    const AdjPage page = loadAdjPage(&code, PublicAdj, 1);
    // A failed load may report 0 or less, and TAdjPager hides itself for both. Without a client
    // the result is exactly -1, the total that the pager's "failed" row uses.
    QVERIFY(page.Count <= 0);
    QVERIFY(page.rows.isEmpty());
    QCOMPARE(loadAdjPage(nullptr, PublicAdj, 1).Count, -1);
}

QTEST_GUILESS_MAIN(TestDockingList)
#include "tst_DockingList.moc"
