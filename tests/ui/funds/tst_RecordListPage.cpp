// The history list window offscreen against a scripted service: columns and cells, the request of each
// query, the page panes, failures, and the CSV export behind its progress dialog.
#include "FakeClock.h"
#include "HistoryPages.h"
#include "RecordingPrompts.h"
#include "ScriptedServer.h"
#include "core/funds/RecordExport.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "ui/funds/RecordListPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;
using namespace qv::funds;

namespace {

// Collects the titles from the header item in column order, so a test can compare the whole row
// with recordListColumns in one check.
QStringList headerTitles(QTreeWidget *t) {
    QStringList out;
    for (int i = 0; i < t->columnCount(); ++i)
        out << t->headerItem()->text(i);
    return out;
}

// The row must exist: topLevelItem gives null outside the list, and the loop reads through the
// pointer unchecked.
QStringList rowTexts(QTreeWidget *t, int row) {
    QStringList out;
    const QTreeWidgetItem *it = t->topLevelItem(row);
    for (int i = 0; i < t->columnCount(); ++i)
        out << it->text(i);
    return out;
}

// Packs the four pane states into one string of 1s and 0s, in the order first, before, next, end.
// On page 1 of 3 only the two forward panes work, which reads "0011"; on the last page it is
// "1100".
QString panes(const TFmList &l) {
    return QString::number(l.FirstPan->isEnabled()) + QString::number(l.BeforePan->isEnabled()) +
           QString::number(l.NextPan->isEnabled()) + QString::number(l.EndPan->isEnabled());
}

// A file that can't be opened reads as empty, so a missing export shows up as a failed comparison
// on its contents.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The test holds no pointer to the progress dialog, so it is looked up by object name among the
// visible top-level windows. Null means that none is on screen, which the tests also use to check
// that the dialog has gone.
QProgressDialog *exportDialog() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("dlgExport") && w->isVisible())
            return qobject_cast<QProgressDialog *>(w);
    return nullptr;
}

} // namespace

// Each test works on its own server, prompts, clock, service client and folder: init builds them
// before every test function and every data row, and cleanup takes them down again. The page under
// test reaches the client through qv::app() and the file chooser through a static hook, so both
// have to be put back between tests.
class TestRecordListPage : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formCreate();
    // Qt Test pairs a slot with the one of the same name ending in _data: that one fills a table,
    // and the test then runs once for each row.
    void columnsAndCellsPerKind_data();
    void columnsAndCellsPerKind();
    void requestBodies_data();
    void requestBodies();
    void panesAndCount_data();
    void panesAndCount();
    void panesMoveThroughPages();
    void failedQueryShowsEmptyListAndReason();
    void exportAllPages();
    void exportCancelledMidway();
    void exportFailedPage();
    void exportNoFileChosen();

  private:
    std::unique_ptr<TFmList> makeList(int tag);

    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<RecordingPrompts> prompts;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<TCode> code;
    std::unique_ptr<QTemporaryDir> dir;
    // What the scripted chooser answers, as if the user had picked this file.
    QString chosenPath;
    // The path the page offered to the chooser. init does not clear it, so it means something only
    // once chooserCalls shows that the chooser ran in the current test.
    QString suggestedPath;
    int chooserCalls = 0;
};

// The expected dates, such as 2015/6/1, hold only under this locale, which main sets. A failure
// here makes Qt Test skip all the other tests instead of failing them one by one on date formats.
void TestRecordListPage::initTestCase() {
    QCOMPARE(QLocale::system().name(), QStringLiteral("zh_CN"));
}

void TestRecordListPage::init() {
    server = std::make_unique<ScriptedServer>();
    QVERIFY(server->listen());
    prompts = std::make_unique<RecordingPrompts>();
    clock = std::make_unique<FakeClock>();
    // Fixes today as 2 June 2015, the day formCreate expects in both date pickers.
    clock->setNow(QDateTime(QDate(2015, 6, 2), QTime(10, 0)));
    code = std::make_unique<TCode>();
    code->setmHost(server->baseUrl());
    // The application keeps a plain pointer while this fixture owns the object, so cleanup must
    // clear the pointer before it resets the client.
    qv::app().code = code.get();
    dir = std::make_unique<QTemporaryDir>();
    chosenPath = dir->filePath(QStringLiteral("记录.csv"));
    chooserCalls = 0;
    // Stands in for the file dialog, which would wait for a user. The function captures this, so
    // cleanup has to remove it.
    TFmList::setFileChooser([this](QWidget *, const QString &suggested) {
        ++chooserCalls;
        suggestedPath = suggested;
        // A suggestion without the .csv ending is answered with an empty path, like a cancelled
        // dialog, so an export test that needs a file then fails.
        if (!suggested.endsWith(QLatin1String(".csv"))) return QString();
        return chosenPath;
    });
}

// Goes from the outside in: first the global hooks that point into this fixture, then the client,
// and the server only after the client that talks to it.
void TestRecordListPage::cleanup() {
    TFmList::setFileChooser(nullptr);
    qv::app().code = nullptr;
    code.reset();
    clock.reset();
    prompts.reset();
    server.reset();
    dir.reset();
}

// Sets the kind before the list is shown, since a new list starts as kind 5. Showing it sends no
// request; a test starts the query itself.
std::unique_ptr<TFmList> TestRecordListPage::makeList(int tag) {
    auto l = std::make_unique<TFmList>();
    l->setTag(tag);
    l->resize(900, 500);
    l->show();
    return l;
}

void TestRecordListPage::formCreate() {
    TFmList l;
    QCOMPARE(l.Tag(), 5);
    QCOMPARE(l.property("Tag").toInt(), 5);
    QCOMPARE(l.RzDateTimePicker1->date(), QDate(2015, 6, 2));
    QCOMPARE(l.RzDateTimePicker2->date(), QDate(2015, 6, 2));
    QVERIFY(l.RzCheckBox1->isChecked());
    QCOMPARE(l.RzCheckBox1->text(), QStringLiteral("所有数据"));
    QCOMPARE(l.RzButton1->text(), QStringLiteral("查询"));
    QCOMPARE(l.btnExport->text(), QStringLiteral("导出"));
    QCOMPARE(panes(l), QStringLiteral("0000"));
    QCOMPARE(l.CountPan->text(), QString());
    QCOMPARE(headerTitles(l.RzListView1), recordListColumns(5));
    // The filter's designed times: the whole of both days.
    const RecordListFilter f = l.currentFilter();
    QCOMPARE(f.start, QDateTime(QDate(2015, 6, 2), QTime(0, 0, 0)));
    QCOMPARE(f.end, QDateTime(QDate(2015, 6, 2), QTime(23, 59, 59)));
    // The Tag set through the property system (as the main window does) switches the kind.
    l.setProperty("Tag", 0);
    QCOMPARE(l.Tag(), 0);
    QCOMPARE(headerTitles(l.RzListView1), recordListColumns(0));
}

void TestRecordListPage::columnsAndCellsPerKind_data() {
    QTest::addColumn<int>("tag");
    // One row per kind, from 0 up to RecordListKindCount - 1, so a new kind is tested without a
    // change here.
    for (int k = 0; k < RecordListKindCount; ++k)
        QTest::addRow("kind %d", k) << k;
}

void TestRecordListPage::columnsAndCellsPerKind() {
    QFETCH(int, tag);
    server->route(qvtest::historyPath(tag), qvtest::historyPage(tag, 3, 1, 3));
    auto l = makeList(tag);
    // The rows are in place when GetRecord returns, so the checks below need no waiting.
    l->GetRecord(1);
    QCOMPARE(headerTitles(l->RzListView1), recordListColumns(tag));
    QCOMPARE(l->RzListView1->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(rowTexts(l->RzListView1, i),
                 recordListCells(tag, readMoneyRecord(qvtest::historyRecord(tag, i + 1))));
    // Times as the user reads them, cut to the second.
    const int timeColumn = QList<int>{3, 2, 3, 2, 1, 1}.at(tag);
    // The lookup above gives the time column of each kind, for example 3 for kind 0 and 2 for kind
    // 1. A new kind needs an entry there, or at() runs past the end.
    QCOMPARE(l->RzListView1->topLevelItem(0)->text(timeColumn), QStringLiteral("2015/6/1 00:01:00"));
    // Every column is at least as wide as its title.
    for (int c = 0; c < l->RzListView1->columnCount(); ++c)
        QVERIFY(l->RzListView1->columnWidth(c) >= l->RzListView1->header()->sectionSizeHint(c));
    if (tag == 4) { // the pending withdrawal
        QCOMPARE(l->RzListView1->topLevelItem(2)->text(3), QStringLiteral("待审核"));
        QCOMPARE(l->RzListView1->topLevelItem(2)->text(4), QStringLiteral("未完成"));
    }
    QCOMPARE(server->requestsTo(qvtest::historyPath(tag)).size(), 1);
}

void TestRecordListPage::requestBodies_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("allData");
    QTest::addColumn<QString>("body");
    // With the box ticked both dates go out empty, but the keyword is still sent. Unticked, the
    // start is a bare date, while the end carries 23:59:59 so that its whole day counts.
    QTest::newRow("SMS, 所有数据 on")
        << 0 << true << R"({"Pno":"1","size":"30","itype":"","Time":"","endtime":"","keywords":"云购 1"})";
    QTest::newRow("SMS, 所有数据 off")
        << 0 << false
        << R"({"Pno":"1","size":"30","itype":"","Time":"2015/5/30","endtime":"2015/6/1 23:59:59","keywords":"云购 1"})";
    QTest::newRow("recharges ignore the filter")
        << 2 << false << R"({"Pno":"1","size":"30","itype":"","Time":"","endtime":"","keywords":""})";
}

// Fills in both dates and the keyword for every row, so the recharges row proves that kind 2
// leaves them out of its request even when they are set.
void TestRecordListPage::requestBodies() {
    QFETCH(int, tag);
    QFETCH(bool, allData);
    QFETCH(QString, body);
    server->route(qvtest::historyPath(tag), qvtest::historyPage(tag, 0, 1, 0));
    auto l = makeList(tag);
    l->RzDateTimePicker1->setDate(QDate(2015, 5, 30));
    l->RzDateTimePicker2->setDate(QDate(2015, 6, 1));
    l->RzEdit1->setText(QStringLiteral("云购 1"));
    l->RzCheckBox1->setChecked(allData);
    QTest::mouseClick(l->RzButton1, Qt::LeftButton);
    const auto reqs = server->requestsTo(qvtest::historyPath(tag));
    QCOMPARE(reqs.size(), 1);
    QCOMPARE(reqs[0].bodyText(), body);
    // Return in the keyword field queries too.
    QTest::keyClick(l->RzEdit1, Qt::Key_Return);
    QCOMPARE(server->requestsTo(qvtest::historyPath(tag)).size(), 2);
}

// Pages hold 30 records: 30 still fit on one page, 31 need two and 61 need three. An empty result
// reads as page 1 of 1, not 0 of 0.
void TestRecordListPage::panesAndCount_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("panes");
    QTest::addColumn<QString>("count");
    QTest::newRow("none") << 0 << 0 << "0000"
                          << "页数 1/1 共0条记录";
    QTest::newRow("1") << 1 << 1 << "0000"
                       << "页数 1/1 共1条记录";
    QTest::newRow("30") << 30 << 30 << "0000"
                        << "页数 1/1 共30条记录";
    QTest::newRow("31") << 31 << 30 << "0011"
                        << "页数 1/2 共31条记录";
    QTest::newRow("61") << 61 << 30 << "0011"
                        << "页数 1/3 共61条记录";
}

void TestRecordListPage::panesAndCount() {
    QFETCH(int, total);
    QFETCH(int, rows);
    QFETCH(QString, panes);
    QFETCH(QString, count);
    server->route(qvtest::historyPath(1), qvtest::historyPageOf(1, total, 1));
    auto l = makeList(1);
    l->GetRecord(1);
    QCOMPARE(l->RzListView1->topLevelItemCount(), rows);
    // The fetched column named panes hides the helper of the same name, hence the leading colons.
    QCOMPARE(::panes(*l), panes);
    QCOMPARE(l->CountPan->text(), count);
    QCOMPARE(headerTitles(l->RzListView1), recordListColumns(1));
}

void TestRecordListPage::panesMoveThroughPages() {
    auto l = makeList(0);
    const auto pno = [this] {
        const QString body = server->requestsTo(qvtest::historyPath(0)).last().bodyText();
        // Splitting {"Pno":"2",... at the quotes gives {, Pno, :, 2 as fields 0 to 3, so field 3
        // is the page number. This relies on Pno coming first in the body.
        return body.section(QLatin1Char('"'), 3, 3);
    };
    struct Step {
        QToolButton *TFmList::*pane; // null: the "查询" button
        int page;
        const char *panes;
        const char *count;
    };
    // Walks 1, 2, 3, 2, 1, so each of the four panes is pressed once and the first, middle and
    // last page are all seen.
    const Step steps[] = {
        {nullptr, 1, "0011", "页数 1/3 共61条记录"},
        {&TFmList::NextPan, 2, "1111", "页数 2/3 共61条记录"},
        {&TFmList::EndPan, 3, "1100", "页数 3/3 共61条记录"},
        {&TFmList::BeforePan, 2, "1111", "页数 2/3 共61条记录"},
        {&TFmList::FirstPan, 1, "0011", "页数 1/3 共61条记录"},
    };
    for (const Step &s : steps) {
        // Exactly one reply is queued for each click, holding the page that click should ask for.
        server->enqueue(qvtest::historyPath(0), qvtest::historyPageOf(0, 61, s.page));
        QTest::mouseClick(s.pane ? l.get()->*s.pane : static_cast<QWidget *>(l->RzButton1), Qt::LeftButton);
        QCOMPARE(pno(), QString::number(s.page));
        QCOMPARE(l->pager().page(), s.page);
        QCOMPARE(::panes(*l), QString::fromLatin1(s.panes));
        QCOMPARE(l->CountPan->text(), QString::fromUtf8(s.count));
        // 61 records make pages of 30, 30 and 1. The first row of page 3 is record (3 - 1) * 30 +
        // 1 = 61.
        QCOMPARE(l->RzListView1->topLevelItemCount(), s.page == 3 ? 1 : 30);
        QCOMPARE(l->RzListView1->topLevelItem(0)->text(0),
                 qvtest::historyRecord(0, (s.page - 1) * 30 + 1).value("Mob").toString());
    }
}

// The three queued replies are used in order: a good page, an HTTP error, then a "0" answer, which
// the list reports as not logged in.
void TestRecordListPage::failedQueryShowsEmptyListAndReason() {
    server->enqueue(qvtest::historyPath(0), qvtest::historyPageOf(0, 61, 1));
    server->enqueue(qvtest::historyPath(0), ScriptedResponse::withStatus(500, "<html>busy</html>"));
    server->enqueue(qvtest::historyPath(0), ScriptedResponse::d("0"));
    auto l = makeList(0);
    l->GetRecord(1);
    QCOMPARE(l->RzListView1->topLevelItemCount(), 30);

    // The failure must also clear the 30 rows of the page before and disable every pane, while the
    // column titles stay.
    l->NextPanClick();
    QCOMPARE(l->RzListView1->topLevelItemCount(), 0);
    QCOMPARE(headerTitles(l->RzListView1), recordListColumns(0));
    QCOMPARE(::panes(*l), QStringLiteral("0000"));
    QCOMPARE(l->CountPan->text(), TCode::defaultErrText());

    l->GetRecord(1);
    QCOMPARE(l->RzListView1->topLevelItemCount(), 0);
    QCOMPARE(l->CountPan->text(), QStringLiteral("用户没有登陆！"));
    QVERIFY(prompts->entries.isEmpty()); // no message box over a list
}

void TestRecordListPage::exportAllPages() {
    server->enqueue(qvtest::historyPath(0), qvtest::historyPageOf(0, 61, 1));
    auto l = makeList(0);
    l->RzEdit1->setText(QStringLiteral("云购"));
    l->GetRecord(1);
    // This text must not reach the export, which has to use the filter of the last query and not
    // what the field holds now.
    l->RzEdit1->setText(QStringLiteral("typed after the query"));
    // The export fetches page 1 again although the list already has it, so three replies are
    // queued. With the list's own query that makes the four requests counted below.
    for (int page = 1; page <= 3; ++page)
        server->enqueue(qvtest::historyPath(0), qvtest::historyPageOf(0, 61, page));
    QTest::mouseClick(l->btnExport, Qt::LeftButton);

    QCOMPARE(chooserCalls, 1);
    QCOMPARE(prompts->entries.size(), 1);
    QCOMPARE(prompts->entries[0].kind, QStringLiteral("info"));
    QCOMPARE(prompts->entries[0].text,
             QStringLiteral("已导出61条记录到：\n") + QDir::toNativeSeparators(chosenPath)); // names the file
    // The dialog started in the user's documents folder, made for it, under a CSV name.
    const QString docs = QDir(qEnvironmentVariable("HOME")).filePath(QStringLiteral("Documents"));
    QCOMPARE(QFileInfo(suggestedPath).absolutePath(), docs);
    QVERIFY(QFileInfo(docs).isDir());
    QVERIFY2(QFileInfo(suggestedPath).fileName().endsWith(QLatin1String(".csv")), qPrintable(suggestedPath));
    QVERIFY(!exportDialog());

    // The export repeats the query on screen, page after page.
    const auto reqs = server->requestsTo(qvtest::historyPath(0));
    QCOMPARE(reqs.size(), 4);
    // Request 0 is the list's own query, so request i is the export's page i.
    for (int i = 1; i < 4; ++i)
        QCOMPARE(
            reqs[i].bodyText(),
            QStringLiteral(R"({"Pno":"%1","size":"30","itype":"","Time":"","endtime":"","keywords":"云购"})")
                .arg(i));

    // The file: BOM, the list's titles, then rows as the list shows them.
    const QByteArray csv = readAll(chosenPath);
    QVERIFY(csv.startsWith(RecordExportBom));
    QByteArray expectedHead(RecordExportBom);
    expectedHead += recordExportCsvLine(headerTitles(l->RzListView1));
    for (int row = 0; row < 30; ++row)
        expectedHead += recordExportCsvLine(rowTexts(l->RzListView1, row));
    QVERIFY(csv.startsWith(expectedHead));
    // The last page: one record, and then nothing.
    QVERIFY(
        csv.endsWith(recordExportCsvLine(recordListCells(0, readMoneyRecord(qvtest::historyRecord(0, 61))))));
    // Hidden files are counted too, so a temporary file left beside the export would show.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // The list itself is as it was.
    QCOMPARE(l->pager().page(), 1);
    QCOMPARE(l->RzListView1->topLevelItemCount(), 30);
}

void TestRecordListPage::exportCancelledMidway() {
    auto l = makeList(2);
    server->enqueue(qvtest::historyPath(2), qvtest::historyPageOf(2, 61, 1));
    // The second page is never answered, so the export can end only by being cancelled or losing
    // its connection.
    server->enqueue(qvtest::historyPath(2), ScriptedResponse::hang());
    // The user presses "取消" of the progress dialog while the second page is on its way.
    // What the dialog showed is compared once the export has ended: nothing may keep it waiting for ever.
    bool cancelled = false;
    int value = -1, maximum = -1;
    QString label;
    connect(server.get(), &ScriptedServer::requestReceived, this, [&](int) {
        // Only the second request sets the timer. The query at the end of the test is the third
        // and passes through here without effect.
        if (server->requestCount() != 2) return;
        // The click on the export button returns only when the export is over, so the cancel has
        // to come from a timer that fires while the export is waiting.
        QTimer::singleShot(50, this, [&] {
            QProgressDialog *d = exportDialog();
            if (!d) {
                server->closeAllConnections(); // ends the export; the checks below fail
                return;
            }
            value = d->value();
            maximum = d->maximum();
            label = d->labelText();
            if (auto *cancel = d->findChild<QPushButton *>()) {
                QTest::mouseClick(cancel, Qt::LeftButton);
                cancelled = true;
            } else {
                // Ends the export but leaves cancelled false, so the test fails instead of
                // hanging.
                d->cancel();
            }
        });
    });
    QTest::mouseClick(l->btnExport, Qt::LeftButton);
    QVERIFY(cancelled);
    // One page of three is done while the second is under way, and both the bar and the label
    // count the finished page.
    QCOMPARE(value, 1);
    QCOMPARE(maximum, 3);
    QCOMPARE(label, QStringLiteral("正在导出第 1/3 页……"));
    // Cancelling leaves no file, not even a partial or hidden one, and shows no message.
    QVERIFY(!QFile::exists(chosenPath));
    QVERIFY(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(prompts->entries.isEmpty());
    QVERIFY(!exportDialog());
    // The list keeps working with the service client afterwards.
    server->enqueue(qvtest::historyPath(2), qvtest::historyPageOf(2, 1, 1));
    l->GetRecord(1);
    QCOMPARE(l->RzListView1->topLevelItemCount(), 1);
}

void TestRecordListPage::exportFailedPage() {
    auto l = makeList(3);
    server->enqueue(qvtest::historyPath(3), qvtest::historyPageOf(3, 61, 1));
    server->enqueue(qvtest::historyPath(3), ScriptedResponse::withStatus(500, "<html>busy</html>"));
    QTest::mouseClick(l->btnExport, Qt::LeftButton);
    QCOMPARE(prompts->entries.size(), 1);
    QCOMPARE(prompts->entries[0].kind, QStringLiteral("top3"));
    QCOMPARE(prompts->entries[0].caption, QStringLiteral("提示"));
    QCOMPARE(prompts->entries[0].text,
             QStringLiteral("导出失败，文件未保存。\n第2页获取失败：") + TCode::defaultErrText());
    QVERIFY(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The export stops at the failed page: page 3 is never asked for.
    QCOMPARE(server->requestCount(), 2);
}

void TestRecordListPage::exportNoFileChosen() {
    auto l = makeList(1);
    // Replaces the chooser from init with one that acts as if the user had cancelled. No request
    // follows, so the file is chosen before the first page is fetched.
    TFmList::setFileChooser([](QWidget *, const QString &) { return QString(); });
    QTest::mouseClick(l->btnExport, Qt::LeftButton);
    QCOMPARE(server->requestCount(), 0);
    QVERIFY(prompts->entries.isEmpty());
}

int main(int argc, char **argv) {
    // A Chinese desktop: the user's regional formats are zh_CN's.
    qputenv("LC_ALL", "zh_CN.UTF-8");
    // The variable must be set before the application object exists, so that Qt takes up the
    // locale from it; that is why this file has its own main instead of QTEST_MAIN.
    QApplication app(argc, argv);
    TestRecordListPage t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_RecordListPage.moc"
