// The CSV export of a history query: quoting, all pages in turn into one file, nothing left behind by a
// failed page or a cancel.
#include "HistoryPages.h"
#include "ScriptedServer.h"
#include "core/funds/RecordExport.h"
#include "core/service/ServiceClient.h"
#include "core/service/WaitStep.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace qv::funds;
using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

namespace {

// A fixed locale keeps the expected date texts independent of the machine the test runs on.
const QLocale kZh(QLocale::Chinese, QLocale::China);

QByteArray readAll(const QString &path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing export shows up as a mismatch with
    // the expected bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the file of records first..last of a kind holds, built from the records as the lists show them.
QByteArray expectedCsv(int kind, int first, int last) {
    // The BOM comes once, then the title line, then one line per record. The lines are made with
    // recordExportCsvLine itself, so this fixes order and completeness; the quoting is checked
    // against literal text in csvField and csvLine.
    QByteArray out(RecordExportBom);
    out += recordExportCsvLine(recordListColumns(kind));
    for (int i = first; i <= last; ++i)
        out +=
            recordExportCsvLine(recordListCells(kind, readMoneyRecord(qvtest::historyRecord(kind, i)), kZh));
    return out;
}

} // namespace

// Runs RecordExport through a TCode client against a scripted server, with the output going into a
// temporary folder. The export tests queue the replies for a path in order, run the export, then
// look at the result code, the requests the server saw and the files left in the folder.
class TestRecordExport : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void csvField_data();
    void csvField();
    void csvLine();
    void allPagesInTurn();
    void filterRepeatedOnEveryPage();
    void cancelMidwayLeavesNoFile();
    void cancelDuringAPage();
    void failedPageKeepsTheOldFile();
    void recordSeenTwiceIsWrittenOnce();
    void unwritablePath();

  private:
    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<TCode> code;
    std::unique_ptr<QTemporaryDir> dir;
};

// Qt Test calls this before each test function and each data row, so no queued reply, request
// count or file carries over. The server is listening before its address goes to the client.
void TestRecordExport::init() {
    server = std::make_unique<ScriptedServer>();
    QVERIFY(server->listen());
    code = std::make_unique<TCode>();
    code->setmHost(server->baseUrl());
    dir = std::make_unique<QTemporaryDir>();
}

void TestRecordExport::cleanup() {
    // The client goes first, while the server it points at still exists; the folder goes last and
    // takes the written files with it.
    code.reset();
    server.reset();
    dir.reset();
}

void TestRecordExport::csvField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("csv");
    QTest::newRow("plain") << "云购商城"
                           << "云购商城";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blanks kept") << " 备  注 "
                                 << " 备  注 ";
    QTest::newRow("comma") << "a,b"
                           << "\"a,b\"";
    QTest::newRow("quote doubled") << "say \"hi\""
                                   << "\"say \"\"hi\"\"\"";
    QTest::newRow("line feed") << "a\nb"
                               << "\"a\nb\"";
    QTest::newRow("carriage return") << "a\rb"
                                     << "\"a\rb\"";
    QTest::newRow("formula") << "=HYPERLINK(\"http://x\")"
                             << "\"'=HYPERLINK(\"\"http://x\"\")\"";
    QTest::newRow("formula, comma") << "=SUM(A1,A2)"
                                    << "\"'=SUM(A1,A2)\"";
    QTest::newRow("plus") << "+cmd|' /C calc'!A0"
                          << "'+cmd|' /C calc'!A0";
    QTest::newRow("minus") << "-2+3"
                           << "'-2+3";
    QTest::newRow("at") << "@SUM(1)"
                        << "'@SUM(1)";
    QTest::newRow("negative number kept") << "-12.50"
                                          << "-12.50";
    QTest::newRow("signed whole number kept") << "+3"
                                              << "+3";
    QTest::newRow("sign alone") << "-"
                                << "'-";
    QTest::newRow("equals later kept") << "a=b"
                                       << "a=b";
}

void TestRecordExport::csvField() {
    QFETCH(QString, field);
    QFETCH(QString, csv);
    QCOMPARE(recordExportCsvField(field), csv);
}

void TestRecordExport::csvLine() {
    // The null QString becomes an empty field, so the comma before it stays and the number of
    // columns is kept.
    QCOMPARE(recordExportCsvLine({QStringLiteral("提现金额"), QStringLiteral("a,b"), QString()}),
             QStringLiteral("提现金额,\"a,b\",\r\n").toUtf8());
}

void TestRecordExport::allPagesInTurn() {
    // 61 records at 30 a page make pages of 30, 30 and 1, so the run ends on a short page.
    for (int page = 1; page <= 3; ++page)
        server->enqueue(qvtest::historyPath(0), qvtest::historyPageOf(0, 61, page));
    RecordExport ex(code.get(), 0, RecordListFilter{});
    ex.setLocale(kZh);
    QList<QPair<int, int>> progress;
    connect(&ex, &RecordExport::progress, this, [&](int page, int pages) { progress.append({page, pages}); });

    const QString path = dir->filePath("sms.csv");
    QCOMPARE(ex.run(path), RecordExport::Done);
    QCOMPARE(ex.recordsWritten(), 61);
    // The total is 3 in the first report already, so progress is emitted only after the reply to
    // page 1 has told how many records there are.
    QCOMPARE(progress, (QList<QPair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    const QByteArray csv = readAll(path);
    QVERIFY(csv.startsWith("\xEF\xBB\xBF\xE6\x8E\xA5\xE6\x94\xB6")); // BOM, then "接收"
    QCOMPARE(csv, expectedCsv(0, 1, 61));
    // A quoted SMS with a line break in it: the row stays one record.
    QVERIFY(csv.contains(QStringLiteral("\"【云购商城】验证码1001,请勿\"\"泄露\"\"\r\n第二行\"").toUtf8()));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"sms.csv"}); // no temporary left

    const auto reqs = server->requestsTo(qvtest::historyPath(0));
    QCOMPARE(reqs.size(), 3);
    // The page number goes out as a JSON string, and a default filter sends its fields as empty
    // strings instead of leaving them out.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(reqs[i].bodyText(),
                 QStringLiteral(R"({"Pno":"%1","size":"30","itype":"","Time":"","endtime":"","keywords":""})")
                     .arg(i + 1));
}

void TestRecordExport::filterRepeatedOnEveryPage() {
    // 31 records force a second page. The second request is the one compared below, since a filter
    // lost after page 1 would show only there.
    server->enqueue(qvtest::historyPath(0), qvtest::historyPageOf(0, 31, 1));
    server->enqueue(qvtest::historyPath(0), qvtest::historyPageOf(0, 31, 2));
    RecordListFilter f;
    f.allData = false;
    f.start = QDateTime(QDate(2015, 6, 1), QTime(0, 0));
    f.end = QDateTime(QDate(2015, 6, 1), QTime(23, 59, 59));
    f.keyword = QStringLiteral("云购");
    RecordExport ex(code.get(), 0, f);
    ex.setLocale(kZh);
    QCOMPARE(ex.run(dir->filePath("f.csv")), RecordExport::Done);
    const auto reqs = server->requestsTo(qvtest::historyPath(0));
    QCOMPARE(reqs.size(), 2);
    QCOMPARE(reqs[1].bodyText(), QStringLiteral(R"({"Pno":"2","size":"30","itype":"","Time":"2015/6/1",)"
                                                R"("endtime":"2015/6/1 23:59:59","keywords":"云购"})"));
}

void TestRecordExport::cancelMidwayLeavesNoFile() {
    for (int page = 1; page <= 3; ++page)
        server->enqueue(qvtest::historyPath(2), qvtest::historyPageOf(2, 61, page));
    RecordExport ex(code.get(), 2, RecordListFilter{});
    // The slot runs inside the emit, in the same thread, so the cancel is noted before page 3 can
    // be asked for. The third queued reply stays unused.
    connect(&ex, &RecordExport::progress, &ex, [&ex](int page, int) {
        if (page == 2) ex.cancel();
    });
    const QString path = dir->filePath("deposit.csv");
    QCOMPARE(ex.run(path), RecordExport::Cancelled);
    QCOMPARE(server->requestsTo(qvtest::historyPath(2)).size(), 2);
    // Hidden files are listed too, so a temporary under a hidden name would also fail this.
    QVERIFY(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestRecordExport::cancelDuringAPage() {
    server->enqueue(qvtest::historyPath(1), qvtest::historyPageOf(1, 61, 1));
    server->enqueue(qvtest::historyPath(1), ScriptedResponse::hang());
    RecordExport ex(code.get(), 1, RecordListFilter{});
    // The second page hangs: the cancel ends its wait at once.
    connect(server.get(), &ScriptedServer::requestReceived, &ex, [&](int) {
        // The zero timer puts the cancel off to the event loop, after the server's signal has
        // returned, so it strikes while the export waits for page 2.
        if (server->requestCount() == 2) QTimer::singleShot(0, &ex, &RecordExport::cancel);
    });
    QCOMPARE(ex.run(dir->filePath("spend.csv")), RecordExport::Cancelled);
    QVERIFY(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The client is itself again: its own wait step is back and the next call works.
    QCOMPARE(code->waitStep(), static_cast<WaitStep *>(code->headlessWait()));
    server->enqueue(qvtest::historyPath(1), qvtest::historyPageOf(1, 1, 1));
    QCOMPARE(code->GetAddMoney(CodeCmdType::MySpend, TGetAdjParam{"1", "30", "", "", "", ""}).Count, 1);
}

void TestRecordExport::failedPageKeepsTheOldFile() {
    const QString path = dir->filePath("withdraw.csv");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old export\r\n");
    }
    server->enqueue(qvtest::historyPath(4), qvtest::historyPageOf(4, 61, 1));
    server->enqueue(qvtest::historyPath(4), ScriptedResponse::withStatus(500, "<html>busy</html>"));
    RecordExport ex(code.get(), 4, RecordListFilter{});
    QCOMPARE(ex.run(path), RecordExport::Failed);
    QCOMPARE(ex.failedPage(), 2);
    QCOMPARE(ex.errorString(), TCode::defaultErrText());
    // Page 1 arrived in full, yet none of it may reach the target: only a complete export replaces
    // the old file.
    QCOMPARE(readAll(path), QByteArray("old export\r\n"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"withdraw.csv"});
    QCOMPARE(server->requestsTo(qvtest::historyPath(4)).size(), 2); // nothing after the failed page

    // Logged out meanwhile: the service's marker says so.
    server->enqueue(qvtest::historyPath(4), ScriptedResponse::d("0"));
    // The same object runs again, so failedPage and errorString must describe this run: the 2 of
    // the run before becomes 1.
    QCOMPARE(ex.run(path), RecordExport::Failed);
    QCOMPARE(ex.failedPage(), 1);
    QCOMPARE(ex.errorString(), QStringLiteral("用户没有登陆！"));
}

void TestRecordExport::recordSeenTwiceIsWrittenOnce() {
    // Two records arrived between the pages: the first two of page 2 are the last two of page 1.
    server->enqueue(qvtest::historyPath(5), qvtest::historyPage(5, 33, 1, 30));
    // Page 1 holds records 1 to 30 and page 2 holds 29 to 33: 35 rows received, 33 of them
    // distinct.
    server->enqueue(qvtest::historyPath(5), qvtest::historyPage(5, 33, 29, 5));
    RecordExport ex(code.get(), 5, RecordListFilter{});
    ex.setLocale(kZh);
    const QString path = dir->filePath("per.csv");
    QCOMPARE(ex.run(path), RecordExport::Done);
    QCOMPARE(ex.recordsWritten(), 33);
    QCOMPARE(readAll(path), expectedCsv(5, 1, 33));
}

void TestRecordExport::unwritablePath() {
    RecordExport ex(code.get(), 0, RecordListFilter{});
    QCOMPARE(ex.run(dir->filePath("no/such/folder/x.csv")), RecordExport::Failed);
    // 0 means that no page was at fault. The target is tried before the first request, so a bad
    // path costs no server call.
    QCOMPARE(ex.failedPage(), 0);
    QVERIFY(!ex.errorString().isEmpty());
    QCOMPARE(server->requestCount(), 0);
}

// No GUI is needed, but the QCoreApplication made by this macro is: the timer and the waits for
// replies depend on its event loop.
QTEST_GUILESS_MAIN(TestRecordExport)
#include "tst_RecordExport.moc"
