// A docking list page, offscreen, against a scripted service: columns, order and colours, the pager, the
// menu's enabling per list, and every row action with its message and reload.
#include "DockingTestKit.h"
#include "core/service/CallPolicy.h"
#include "ui/projects/DockingListPage.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using namespace dockingtest;
using qvtest::ScriptedResponse;

namespace {

// Reads one column from top to bottom in the tree's current order, so comparing the result checks
// the sorting as well as the texts.
QStringList column(const QTreeWidget *t, int c) {
    QStringList out;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        out << t->topLevelItem(i)->text(c);
    return out;
}

// Selects the row and opens the menu's enabling, as a right click on it does.
void select(TFmPubList &page, int id) {
    // Rows are looked up by the link's id, not by position, because the page sorts them by project
    // id.
    QTreeWidgetItem *row = rowOfId(page.RzListView1, id);
    QVERIFY(row);
    page.RzListView1->setCurrentItem(row);
    QVERIFY(row->isSelected());
    page.pm1Popup();
}

// Gives the enabled entries as letters in a fixed order, so one string comparison covers all five:
// "AX" means that only add and leave are enabled. The popup handler runs first, so that the states
// belong to the current selection.
QString enabledEntries(TFmPubList &page) {
    page.pm1Popup();
    QString s;
    if (page.AddAdj->isEnabled()) s += 'A';
    if (page.DelAdj->isEnabled()) s += 'D';
    if (page.EditAdj->isEnabled()) s += 'E';
    if (page.JoinAdj->isEnabled()) s += 'J';
    if (page.ExitAdj->isEnabled()) s += 'X';
    return s;
}

} // namespace

class TestDockingListPage : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void columnsOrderAndColours();
    void headerClickSorts();
    void pager_data();
    void pager();
    void failedLoadIsSilent();
    void menuEnabling_data();
    void menuEnabling();
    void emptyListOffersOnlyAdd();
    void deleteAsksFirst();
    void deleteRefused();
    void joinAndLeave_data();
    void joinAndLeave();
    void editSendsWhatTheDialogShows();
    void editRefusedComesBackWithTheInput();
    void editCancelled();

  private:
    std::unique_ptr<Env> env;
};

// Runs before each test function and again before each data row, so routes, recorded requests and
// prompts never carry over from one row to the next.
void TestDockingListPage::init() {
    env = std::make_unique<Env>();
}

void TestDockingListPage::cleanup() {
    // Released here, after the test's local page is gone. Left to the assignment in init(), the
    // next Env would be built while the old one still existed.
    env.reset();
}

void TestDockingListPage::columnsOrderAndColours() {
    // The arguments used here are the link id, the project id and the joined flag; a row without
    // the flag is expected to show as not joined. The rows come unsorted, so the order checked
    // below is the page's work.
    env->server.route(kGetAdjPros,
                      listReply(3, {adj("1", "999", "0"), adj("2", "1003", "1"), adj("3", "1001")}));
    TFmPubList page(3);
    page.GetAllAdj(1);
    QTreeWidget *t = page.RzListView1;
    QCOMPARE(t->columnCount(), 6);
    QCOMPARE(t->headerItem()->text(4), QStringLiteral("说明"));
    // The last column has no heading; it holds the joined state.
    QCOMPARE(t->headerItem()->text(5), QString());
    // The project id compared as text: "1003" before "999".
    QCOMPARE(column(t, 0), (QStringList{"1001", "1003", "999"}));
    QCOMPARE(column(t, 5), (QStringList{"未加入", "已加入", "未加入"}));
    // Row 1 shows project "1003", which came with link id 2. The row's id is thus the link's, not
    // the number shown in column 0.
    QCOMPARE(TFmPubList::adjIdOf(t->topLevelItem(1)), 2);
    // Joined rows are drawn blue, the others in the default colour.
    QCOMPARE(t->topLevelItem(1)->foreground(0).color(), QColor(20, 20, 250));
    QCOMPARE(t->topLevelItem(1)->foreground(5).color(), QColor(20, 20, 250));
    // NoBrush means that no colour was set on the item, so the view draws it with its palette.
    QCOMPARE(t->topLevelItem(0)->foreground(0).style(), Qt::NoBrush);
    for (int c = 0; c < t->columnCount(); ++c)
        QVERIFY(t->columnWidth(c) > 0);
}

void TestDockingListPage::headerClickSorts() {
    env->server.route(kGetMyAdj, listReply(3, {adj("1", "1001"), adj("2", "1002"), adj("3", "1003")}));
    TFmPubList page(2);
    // The click below is aimed by the header's geometry, so the page needs a size and has to be
    // shown first.
    page.resize(600, 300);
    page.show();
    page.GetMyAdj(1);
    QTreeWidget *t = page.RzListView1;
    QHeaderView *h = t->header();
    // Clicks the middle of a section, away from the edges, where a press would start a resize.
    // sectionViewportPosition already allows for horizontal scrolling.
    auto clickHeader = [&](int section) {
        const int x = h->sectionViewportPosition(section) + h->sectionSize(section) / 2;
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    };
    clickHeader(1); // by name, ascending
    // The rows were loaded in this order already, so it is the reversal after the second click
    // that shows the clicks sorting.
    QCOMPARE(column(t, 1), (QStringList{"项目1001", "项目1002", "项目1003"}));
    clickHeader(1); // again: descending
    QCOMPARE(column(t, 1), (QStringList{"项目1003", "项目1002", "项目1001"}));
    // A reload stands by project id again.
    page.GetMyAdj(1);
    QCOMPARE(column(t, 0), (QStringList{"1001", "1002", "1003"}));
}

// The two rows fix the page size at 20: 41 records fill two pages and put one record on a third,
// while exactly 20 still fit on one.
void TestDockingListPage::pager_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("forward");
    QTest::newRow("41 records") << 41 << "页数：1/3" << false << true;
    QTest::newRow("20 records") << 20 << "页数：1/1" << false << false;
}

void TestDockingListPage::pager() {
    QFETCH(int, total);
    QFETCH(QString, text);
    QFETCH(bool, back);
    QFETCH(bool, forward);
    // Every page gets this same one-row reply. The page count comes from the total in the reply,
    // not from the number of rows.
    env->server.route(kGetAdjPros, listReply(total, {adj("1", "1001")}));
    TFmPubList page(1);
    // isVisible() is true only when the parents are shown too, so the label check needs the page
    // on screen.
    page.show();
    page.GetAdjList(1);
    QVERIFY(page.lbConut->isVisible());
    QCOMPARE(page.lbConut->text(), text);
    QCOMPARE(page.lbFirst->isEnabled(), back);
    QCOMPARE(page.lbBefore->isEnabled(), back);
    QCOMPARE(page.lbNext->isEnabled(), forward);
    QCOMPARE(page.lbLast->isEnabled(), forward);
    if (!forward) return;

    // Walk the pages: each label loads its page with the list's own call.
    page.lbLast->click();
    QCOMPARE(page.CuPage(), 3);
    QCOMPARE(page.lbConut->text(), QStringLiteral("页数：3/3"));
    QVERIFY(!page.lbNext->isEnabled() && !page.lbLast->isEnabled());
    QVERIFY(page.lbFirst->isEnabled() && page.lbBefore->isEnabled());
    page.lbBefore->click();
    QCOMPARE(page.CuPage(), 2);
    page.lbNext->click();
    page.lbFirst->click();
    QStringList pages;
    // The requests trace the walk: the first load, then last, before, next and first give 1, 3, 2,
    // 3, 1. toString() returns an empty string for a JSON number, so this also checks that the
    // page number is sent as a string.
    for (const auto &r : env->sent(kGetAdjPros))
        pages << QJsonDocument::fromJson(r.body).object().value("Pno").toString();
    QCOMPARE(pages, (QStringList{"1", "3", "2", "3", "1"}));
    QCOMPARE(env->lastBody(kGetAdjPros), adjListParamBody(1, 1));
}

void TestDockingListPage::failedLoadIsSilent() {
    env->server.route(kGetAdjPros, listReply(2, {adj("1", "1001"), adj("2", "1002")}));
    TFmPubList page(3);
    page.show();
    // A good load comes first, so that there are rows and a pager for the failed one to clear
    // away.
    page.GetAllAdj(1);
    QCOMPARE(page.RzListView1->topLevelItemCount(), 2);
    env->server.route(kGetAdjPros, ScriptedResponse::withStatus(500, "<html/>"));
    page.GetAllAdj(1);
    QCOMPARE(page.RzListView1->topLevelItemCount(), 0);
    // The page itself is shown, so a false isVisible() means that the label was hidden. The casts
    // give the list one common element type.
    for (QWidget *w : {static_cast<QWidget *>(page.lbConut), static_cast<QWidget *>(page.lbFirst),
                       static_cast<QWidget *>(page.lbBefore), static_cast<QWidget *>(page.lbNext),
                       static_cast<QWidget *>(page.lbLast)})
        QVERIFY(!w->isVisible());
    QVERIFY(env->prompts.entries.isEmpty());
}

// Tag 1 is the created list, 2 the joined one and 3 the public one. The joined flag decides
// between join and leave on the public list, but on the created list a row with the flag set still
// offers delete and edit, not leave.
void TestDockingListPage::menuEnabling_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("isAdd");
    QTest::addColumn<QString>("enabled");
    QTest::newRow("created") << 1 << "1"
                             << "ADE";
    QTest::newRow("joined") << 2 << "1"
                            << "AX";
    QTest::newRow("public, not joined") << 3 << "0"
                                        << "AJ";
    QTest::newRow("public, joined") << 3 << "1"
                                    << "AX";
}

void TestDockingListPage::menuEnabling() {
    QFETCH(int, tag);
    QFETCH(QString, isAdd);
    QFETCH(QString, enabled);
    const QJsonArray rows{adj("1", "1001", isAdd)};
    // Tags 1 and 3 load through the first path and tag 2 through the second, so both are answered
    // and one body serves all rows.
    env->server.route(kGetAdjPros, listReply(1, rows));
    env->server.route(kGetMyAdj, listReply(1, rows));
    TFmPubList page(tag);
    page.show();
    page.load(tag, 1);
    // A load leaves no row selected, so only the add entry is enabled until select() picks one.
    QCOMPARE(enabledEntries(page), QString("A"));
    select(page, 1);
    QCOMPARE(enabledEntries(page), enabled);
}

void TestDockingListPage::emptyListOffersOnlyAdd() {
    env->server.route(kGetAdjPros, listReply(0, {}));
    TFmPubList page(3);
    page.show();
    page.GetAllAdj(1);
    QCOMPARE(enabledEntries(page), QString("A"));
    // Entries triggered without a row read nothing and send nothing.
    const int before = env->server.requestCount();
    // The handlers are called directly because trigger() does nothing on a disabled action.
    page.JoinAdjClick();
    page.ExitAdjClick();
    page.DelAdjClick();
    page.EditAdjClick();
    QCOMPARE(env->server.requestCount(), before);
    QVERIFY(env->prompts.entries.isEmpty());

    // Adding is not done by the page itself: it emits a signal and leaves the work to whoever is
    // connected.
    QSignalSpy add(&page, &TFmPubList::addAdjRequested);
    page.AddAdj->trigger();
    QCOMPARE(add.size(), 1);
}

void TestDockingListPage::deleteAsksFirst() {
    env->server.route(kGetAdjPros, listReply(1, {adj("5", "1004")}));
    env->server.route(kDelete, ScriptedResponse::d(1));
    TFmPubList page(1);
    page.show();
    // Starts on page 2, so that the return to page 1 after the delete can be seen.
    page.GetAdjList(2);
    select(page, 5);

    // The queued numbers are the answers of the top message box: 2 for Cancel, 1 for OK. The
    // recorded kind "top4" is that box asked with kind 4, the question.
    env->prompts.topAnswers.enqueue(2); // Cancel
    page.DelAdj->trigger();
    QVERIFY(env->sent(kDelete).isEmpty());
    QCOMPARE(env->prompts.entries.size(), 1);
    QCOMPARE(env->prompts.entries.first().kind, QString("top4"));
    QCOMPARE(env->prompts.entries.first().caption, QStringLiteral("提示"));

    // Drops the records of the cancelled round, so that the last entry checked below belongs to
    // the confirmed one. The requests are not cleared: the count of 1 covers both rounds and shows
    // that the cancel sent nothing.
    env->prompts.clear();
    env->prompts.topAnswers.enqueue(1); // OK
    page.DelAdj->trigger();
    QCOMPARE(env->sent(kDelete).size(), 1);
    QCOMPARE(env->lastBody(kDelete), QString(R"({"selid":"5"})"));
    QCOMPARE(env->prompts.entries.last().kind, QString("plain"));
    QCOMPARE(env->prompts.lastText(), QStringLiteral("删除对接成功！"));
    // Page 1 of the created list again.
    QCOMPARE(page.CuPage(), 1);
    QCOMPARE(env->lastBody(kGetAdjPros), adjListParamBody(1, 1));
}

void TestDockingListPage::deleteRefused() {
    env->server.route(kGetAdjPros, listReply(1, {adj("5", "1004")}));
    env->server.route(kDelete, ScriptedResponse::d(0));
    TFmPubList page(1);
    page.show();
    page.GetAdjList(1);
    select(page, 5);
    // Counted before the delete, so a reload after the refusal would raise the number.
    const int loads = int(env->sent(kGetAdjPros).size());
    // No answer is queued here, so the test relies on the default answer of the recorded prompts
    // to confirm the question.
    page.DelAdj->trigger();
    QCOMPARE(env->prompts.lastText(), QStringLiteral("删除对接失败！"));
    QCOMPARE(env->sent(kGetAdjPros).size(), loads); // not reloaded
    QVERIFY(rowOfId(page.RzListView1, 5));
}

void TestDockingListPage::joinAndLeave_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("isAdd");
    QTest::addColumn<bool>("join");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<ScriptedResponse>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("reloadPath"); // empty: no reload
    QTest::newRow("join a public offer")
        << 3 << "0" << true << kJoin << ScriptedResponse::d(1) << "加入对接成功！" << kGetAdjPros;
    QTest::newRow("join an own offer")
        << 3 << "0" << true << kJoin << ScriptedResponse::d(-1) << "不能加入自己创建的链接！" << QByteArray();
    QTest::newRow("leave from the public list")
        << 3 << "1" << false << kExit << ScriptedResponse::d(1) << "退出对接成功！" << kGetAdjPros;
    QTest::newRow("leave from the joined list")
        << 2 << "1" << false << kExit << ScriptedResponse::d(1) << "退出对接成功！" << kGetMyAdj;
    QTest::newRow("leave refused") << 2 << "1" << false << kExit << ScriptedResponse::d(0) << "退出对接失败！"
                                   << QByteArray();
    QTest::newRow("join, no reply") << 3 << "0" << true << kJoin << ScriptedResponse::withStatus(503)
                                    << qv::net::unknownOutcomeText(qv::net::CallEffect::Account)
                                    << QByteArray();
}

void TestDockingListPage::joinAndLeave() {
    QFETCH(int, tag);
    QFETCH(QString, isAdd);
    QFETCH(bool, join);
    QFETCH(QByteArray, path);
    QFETCH(ScriptedResponse, reply);
    QFETCH(QString, message);
    QFETCH(QByteArray, reloadPath);
    const QJsonArray rows{adj("4", "1003", isAdd)};
    env->server.route(kGetAdjPros, listReply(1, rows));
    env->server.route(kGetMyAdj, listReply(1, rows));
    env->server.route(path, reply);
    TFmPubList page(tag);
    page.show();
    page.load(tag, 1);
    select(page, 4);
    // Forgets the first load, so the counts below cover the action alone: one request for the
    // action itself, and a second only if it reloads.
    env->server.clearRequests();

    page.pm1Popup();
    QAction *a = join ? page.JoinAdj : page.ExitAdj;
    QVERIFY(a->isEnabled());
    a->trigger();
    QCOMPARE(env->sent(path).size(), 1);
    QCOMPARE(env->lastBody(path), QString(R"({"selid":"4"})"));
    // Exactly one message is expected, so the reload must not add another.
    QCOMPARE(env->prompts.entries.size(), 1);
    QCOMPARE(env->prompts.entries.first().kind, QString("plain"));
    QCOMPARE(env->prompts.lastText(), message);
    if (reloadPath.isEmpty()) {
        QCOMPARE(env->server.requestCount(), 1);
    } else {
        QCOMPARE(env->server.requestCount(), 2);
        QCOMPARE(env->server.requests().last().path, reloadPath);
        // The reload asks for page 1 under the same tag, which tells the created list from the
        // public one, as both use the same path.
        QCOMPARE(env->server.requests().last().bodyText(), adjListParamBody(tag, 1));
    }
}

void TestDockingListPage::editSendsWhatTheDialogShows() {
    // The last two arguments are the public flags for the user key and the merchant key: "1"
    // should select entry 1 and "0" entry 0. The keys U7 and K7 come from the kit's row for id 7.
    env->server.route(kGetAdjPros, listReply(1, {adj("7", "1001", "0", "1", "0")}));
    env->server.route(kEdit, ScriptedResponse::d(1));
    TFmPubList page(1);
    page.show();
    page.GetAdjList(1);
    select(page, 7);
    env->server.clearRequests();

    // The values are carried out and compared after trigger() returns. A failing QCOMPARE inside
    // the handler would leave only the lambda, before the click that ends the dialog.
    QString shownUser, shownKs;
    int userIndex = -1, ksIndex = -1;
    whenEditDialogUp([&](TfmEditAdj *d) {
        shownUser = d->edtUser->text();
        shownKs = d->edtKS->text();
        userIndex = d->cbbUser->currentIndex();
        ksIndex = d->CbbKs->currentIndex();
        // The quote in the key checks the escaping: it has to arrive as \" in the body, while the
        // Chinese character is sent as it is.
        d->edtKS->setText(QStringLiteral("新KEY\"2"));
        d->CbbKs->setCurrentIndex(1);
        d->btnOk->click();
    });
    page.EditAdj->trigger();
    QCOMPARE(shownUser, QString("U7"));
    QCOMPARE(shownKs, QString("K7"));
    QCOMPARE(userIndex, 1); // "是"
    QCOMPARE(ksIndex, 0);   // "否"
    QCOMPARE(env->sent(kEdit).size(), 1);
    // Compared as text, so the order of the fields counts too. Here ukey and upub keep the values
    // the dialog opened with, while kkey and kpub (0 to 1) carry the changes.
    QCOMPARE(env->lastBody(kEdit),
             QStringLiteral(
                 "{\"aid\":\"7\",\"ukey\":\"U7\",\"kkey\":\"新KEY\\\"2\",\"upub\":\"1\",\"kpub\":\"1\"}"));
    QCOMPARE(env->prompts.lastText(), QStringLiteral("更新数据成功！"));
    QCOMPARE(env->server.requests().last().path, kGetAdjPros); // page 1 of the created list
}

void TestDockingListPage::editRefusedComesBackWithTheInput() {
    env->server.route(kGetAdjPros, listReply(1, {adj("7", "1001")}));
    // Queued replies are used in order: the first submit is refused with -1, the second accepted
    // with 1.
    env->server.enqueue(kEdit, ScriptedResponse::d(-1));
    env->server.enqueue(kEdit, ScriptedResponse::d(1));
    TFmPubList page(1);
    page.show();
    page.GetAdjList(1);
    select(page, 7);

    QString secondShow;
    whenEditDialogUp([&](TfmEditAdj *d) {
        d->edtUser->setText("TAKEN");
        d->btnOk->click();
        // Registered from within the first handler because trigger() blocks through both rounds,
        // so the test function has no turn between them. The click above has only asked the dialog
        // to end; exec() returns after this handler has finished.
        whenEditDialogUp([&](TfmEditAdj *d2) {
            secondShow = d2->edtUser->text();
            d2->edtUser->setText("FREE");
            d2->btnOk->click();
        });
    });
    page.EditAdj->trigger();
    QCOMPARE(env->prompts.texts(), (QStringList{"用户对接KEY已被占用", "更新数据成功！"}));
    // The second showing holds the refused input, not the row's own key, so the dialog was not
    // filled from the row again.
    QCOMPARE(secondShow, QString("TAKEN"));
    const auto edits = env->sent(kEdit);
    QCOMPARE(edits.size(), 2);
    QVERIFY(edits.at(0).bodyText().contains(R"("ukey":"TAKEN")"));
    QVERIFY(edits.at(1).bodyText().contains(R"("ukey":"FREE")"));
}

void TestDockingListPage::editCancelled() {
    env->server.route(kGetAdjPros, listReply(1, {adj("7", "1001")}));
    TFmPubList page(1);
    page.show();
    page.GetAdjList(1);
    select(page, 7);
    whenEditDialogUp([](TfmEditAdj *d) { d->btnCancel->click(); });
    page.EditAdj->trigger();
    // The second round also shows that the entry still works after a cancel, with the same row
    // selected and the same dialog instance.
    whenEditDialogUp([](TfmEditAdj *d) { QTest::keyClick(d, Qt::Key_Escape); });
    page.EditAdj->trigger();
    // Checked once for both rounds, as nothing was cleared in between: neither way of closing may
    // send an edit or show a message.
    QVERIFY(env->sent(kEdit).isEmpty());
    QVERIFY(env->prompts.entries.isEmpty());
}

QTEST_MAIN(TestDockingListPage)
#include "tst_DockingListPage.moc"
