// The records window offscreen against a scripted service: its five tabs and their lists, page 1 reloaded
// whenever a tab comes on screen, and the SMS page of the main window living beside it.
#include "HistoryPages.h"
#include "RecordingPrompts.h"
#include "ScriptedServer.h"
#include "ShellTestKit.h"
#include "core/funds/RecordListKinds.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "ui/funds/RecordListPage.h"
#include "ui/funds/RecordsWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;
using namespace qv::funds;

namespace {

// The page numbers asked for, in order, of one kind.
QStringList pagesAsked(const ScriptedServer &s, int kind) {
    QStringList out;
    for (const auto &r : s.requestsTo(qvtest::historyPath(kind)))
        out << r.bodyText().section(QLatin1Char('"'), 3, 3);
    return out;
}

} // namespace

class TestRecordsWindow : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void tabsAndLists();
    void firstShowLoadsFirstTab();
    void tabSwitchReloadsPageOne();
    void showingAgainReloadsTheTabOnScreen();
    void listsGoWithTheWindow();
    void mainWindowPages();

  private:
    void routeAll(int total);

    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<RecordingPrompts> prompts;
    std::unique_ptr<TCode> code;
};

void TestRecordsWindow::init() {
    server = std::make_unique<ScriptedServer>();
    QVERIFY(server->listen());
    prompts = std::make_unique<RecordingPrompts>();
    code = std::make_unique<TCode>();
    code->setmHost(server->baseUrl());
    qv::app().code = code.get();
}

void TestRecordsWindow::cleanup() {
    qv::app().code = nullptr;
    code.reset();
    prompts.reset();
    server.reset();
}

void TestRecordsWindow::routeAll(int total) {
    for (int k = 0; k < RecordListKindCount; ++k)
        server->route(qvtest::historyPath(k), qvtest::historyPageOf(k, total, 1));
}

void TestRecordsWindow::tabsAndLists() {
    TfmMoneRecord w;
    QCOMPARE(w.windowTitle(), QStringLiteral("现金记录"));
    QCOMPARE(w.property("Tag").toInt(), 9);
    QCOMPARE(w.rzpgcntrl1->count(), 5);
    QCOMPARE(w.rzpgcntrl1->currentIndex(), 0);
    const QStringList tabs{"充值记录", "消费记录", "消费分成记录", "提现记录", "下线分成记录"};
    const QStringList captions{"充值记录查询", "消费记录查询", "消费分成查询", "提成记录查询",
                               "下线分成查询"};
    const int kinds[] = {2, 1, 3, 4, 5};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(w.rzpgcntrl1->tabText(i), tabs[i]);
        QWidget *sheet = w.findChild<QWidget *>(QStringLiteral("rztbshtTabSheet%1").arg(i + 1));
        QVERIFY(sheet);
        QCOMPARE(w.rzpgcntrl1->widget(i), sheet);
        TFmList *l = w.list(i);
        QVERIFY(l);
        QCOMPARE(l->parentWidget(), sheet);
        QCOMPARE(l->Tag(), kinds[i]);
        QCOMPARE(l->windowTitle(), captions[i]);
        QVERIFY(l->RzPanel3->isHidden()); // only the button row
        QVERIFY(!l->RzPanel4->isHidden());
    }
    QCOMPARE(server->requestCount(), 0); // nothing before it is shown
}

void TestRecordsWindow::firstShowLoadsFirstTab() {
    routeAll(61);
    TfmMoneRecord w;
    w.resize(900, 500);
    w.show();
    QTRY_COMPARE(pagesAsked(*server, DepositRecords), QStringList{"1"});
    QCOMPARE(w.list(0)->RzListView1->topLevelItemCount(), 30);
    QCOMPARE(w.list(0)->CountPan->text(), QStringLiteral("页数 1/3 共61条记录"));
    QTest::qWait(50);
    QCOMPARE(server->requestCount(), 1); // the hidden tabs wait for their turn
}

void TestRecordsWindow::tabSwitchReloadsPageOne() {
    routeAll(61);
    TfmMoneRecord w;
    w.resize(900, 500);
    w.show();
    QTRY_COMPARE(pagesAsked(*server, DepositRecords).size(), 1);
    QTest::mouseClick(w.list(0)->NextPan, Qt::LeftButton);
    QCOMPARE(pagesAsked(*server, DepositRecords), (QStringList{"1", "2"}));
    QCOMPARE(w.list(0)->pager().page(), 2);

    w.rzpgcntrl1->setCurrentIndex(1);
    QTRY_COMPARE(pagesAsked(*server, SpendRecords), QStringList{"1"});
    QCOMPARE(w.list(1)->RzListView1->topLevelItemCount(), 30);
    w.rzpgcntrl1->setCurrentIndex(3);
    QTRY_COMPARE(pagesAsked(*server, WithdrawRecords), QStringList{"1"});

    // Back on the first tab: page 1 again, not the page left.
    w.rzpgcntrl1->setCurrentIndex(0);
    QTRY_COMPARE(pagesAsked(*server, DepositRecords), (QStringList{"1", "2", "1"}));
    QCOMPARE(w.list(0)->pager().page(), 1);
    QCOMPARE(w.list(0)->CountPan->text(), QStringLiteral("页数 1/3 共61条记录"));
    QCOMPARE(pagesAsked(*server, SpendRecords).size(), 1);
}

void TestRecordsWindow::showingAgainReloadsTheTabOnScreen() {
    routeAll(5);
    TfmMoneRecord w;
    w.resize(900, 500);
    w.show();
    // The first tab left before its turn came: nothing is asked for a tab no longer on screen.
    w.rzpgcntrl1->setCurrentIndex(4);
    QTRY_COMPARE(pagesAsked(*server, DownlineRecords).size(), 1);
    QCOMPARE(pagesAsked(*server, DepositRecords).size(), 0);
    w.hide();
    w.show();
    QTRY_COMPARE(pagesAsked(*server, DownlineRecords).size(), 2);
    w.rzpgcntrl1->setCurrentIndex(2);
    w.rzpgcntrl1->setCurrentIndex(4);
    QTRY_COMPARE(pagesAsked(*server, DownlineRecords).size(), 3);
    QTest::qWait(50);
    QCOMPARE(pagesAsked(*server, CommissionRecords).size(), 0);
}

void TestRecordsWindow::listsGoWithTheWindow() {
    auto w = std::make_unique<TfmMoneRecord>();
    QPointer<TFmList> first = w->list(0);
    QPointer<TFmList> last = w->list(4);
    delete w->list(4); // a list that goes clears its own reference, and only that one
    QVERIFY(!w->list(4));
    QVERIFY(w->list(0));
    w.reset();
    QVERIFY(!first);
}

void TestRecordsWindow::mainWindowPages() {
    shelltest::Env env;
    for (int k = 0; k < RecordListKindCount; ++k)
        env.server.route(qvtest::historyPath(k), qvtest::historyPageOf(k, 31, 1));
    env.acceptLogins();
    auto m = env.makeMain();
    shelltest::Env::login(*m, QStringLiteral("demo001"), QStringLiteral("pwd"));
    QTRY_VERIFY(m->isVisible());

    // "短信记录": the SMS list, page 1 at once.
    m->OpenPage(TfmMain::SmsList);
    auto *sms = qobject_cast<TFmList *>(m->page(TfmMain::SmsList));
    QVERIFY(sms);
    QCOMPARE(sms->Tag(), 0);
    QCOMPARE(sms->windowTitle(), QStringLiteral("短信记录查询"));
    QTabWidget *tabs = m->pageControl();
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("短信记录查询"));
    QVERIFY(!sms->RzPanel3->isHidden());
    QCOMPARE(sms->RzListView1->topLevelItemCount(), 30);
    QCOMPARE(env.server.requestsTo(qvtest::historyPath(0)).size(), 1);

    // "资金记录": the records window, its first tab loaded when it comes on screen.
    m->OpenPage(TfmMain::Records);
    auto *rec = qobject_cast<TfmMoneRecord *>(m->page(TfmMain::Records));
    QVERIFY(rec);
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("现金记录"));
    QTRY_COMPARE(env.server.requestsTo(qvtest::historyPath(DepositRecords)).size(), 1);

    // Back and forth between the pages: the records window's tab on screen reloads.
    tabs->setCurrentWidget(sms);
    tabs->setCurrentWidget(rec);
    QTRY_COMPARE(env.server.requestsTo(qvtest::historyPath(DepositRecords)).size(), 2);

    // Closing the SMS page leaves the records window working.
    emit tabs->tabCloseRequested(tabs->indexOf(sms));
    QVERIFY(!m->page(TfmMain::SmsList));
    QCOMPARE(m->page(TfmMain::Records), rec);
    rec->rzpgcntrl1->setCurrentIndex(1);
    QTRY_COMPARE(env.server.requestsTo(qvtest::historyPath(SpendRecords)).size(), 1);
    QCOMPARE(rec->list(1)->RzListView1->topLevelItemCount(), 30);
    QTest::mouseClick(rec->list(1)->NextPan, Qt::LeftButton);
    QCOMPARE(env.server.requestsTo(qvtest::historyPath(SpendRecords)).size(), 2);

    // A new SMS page comes afresh; closing the records window leaves it working.
    m->OpenPage(TfmMain::SmsList);
    sms = qobject_cast<TFmList *>(m->page(TfmMain::SmsList));
    QVERIFY(sms);
    emit tabs->tabCloseRequested(tabs->indexOf(rec));
    QVERIFY(!m->page(TfmMain::Records));
    QTest::mouseClick(sms->RzButton1, Qt::LeftButton);
    QCOMPARE(env.server.requestsTo(qvtest::historyPath(0)).size(), 3);
    QCOMPARE(sms->RzListView1->topLevelItemCount(), 30);
}

QTEST_MAIN(TestRecordsWindow)
#include "tst_RecordsWindow.moc"
