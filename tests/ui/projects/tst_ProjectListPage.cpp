// The project list page, offscreen, against a scripted service: paging, filters, row colours, favourites and
// the offer to apply for a project.
#include "ShellTestKit.h"
#include "ui/codes/CodePage.h"
#include "ui/projects/ProjectApplicationWindow.h"
#include "ui/projects/ProjectListPage.h"
#include "ui/widgets/LinkLabel.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeWidget>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

namespace {

const QByteArray kPros = "/webservice.asmx/GetPros_User";
// Ticking the box of a row goes to this path and clearing it goes to kDel; both send just the
// project's PID.
const QByteArray kColle = "/webservice.asmx/CollePro";
const QByteArray kDel = "/webservice.asmx/DelMyPro";
const QString kOffer = QStringLiteral("没有相关的项目，是否立即添加一个项目？");

// One row as the service sends it, with numbers as strings too. The defaults give a receiving
// project in normal state that is not a favourite, which the list shows unticked and without a
// colour of its own.
QJsonObject project(int pid, const QString &type = "0", const QString &state = QStringLiteral("正常"),
                    const QString &collect = "0") {
    return {{"PID", QString::number(pid)},
            {"PName", QStringLiteral("项目%1").arg(pid)},
            {"Protype", type},
            {"Cost", "0.5"},
            {"PUrl", "http://p.example"},
            {"State", state},
            {"RecvMob", ""},
            {"Info", ""},
            {"IsCollect", collect}};
}

// total is the number of matches over all pages, not the length of rows, and the page count is
// worked out from it. The object is turned into compact JSON text first, so it reaches d() as a
// string.
ScriptedResponse page(int total, const QJsonArray &rows) {
    return ScriptedResponse::d(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"total", total}, {"data", rows}}).toJson(QJsonDocument::Compact)));
}

// The ids count up from 1001. pageOf(31, 30) therefore gives 1001 to 1030 while announcing 31
// records, which is the first of two pages.
ScriptedResponse pageOf(int total, int rows) {
    QJsonArray a;
    for (int i = 0; i < rows; ++i)
        a.append(project(1001 + i));
    return page(total, a);
}

// Mind the names: type carries the favourites filter ("0" all, "1" favourites) and protype the
// project type, empty for all types. Passing all values to one arg() call fills the places in a
// single pass, so a percent sign in pname is not taken for a placeholder. The name goes in
// unescaped and must not contain quotes or backslashes.
QString body(const QString &pno, const QString &pname, const QString &type, const QString &protype) {
    return QStringLiteral(
               R"({"Pno":"%1","size":"30","pname":"%2","id":"","type":"%3","protype":"%4","promode":""})")
        .arg(pno, pname, type, protype);
}

} // namespace

class TestProjectListPage : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void layout();
    void paging_data();
    void paging();
    void sameTypeAgainNoCall();
    void filterBodies_data();
    void filterBodies();
    void rows();
    void favourite_data();
    void favourite();
    void spaceTicksTheFavourite_data();
    void spaceTicksTheFavourite();
    void emptyResultOffer_data();
    void emptyResultOffer();
    void failedLoadIsNoEmptyResult();
    void offersOpenApplicationWindow();

  private:
    // last() needs at least one entry, so call this only after a list request has gone out.
    QString lastBody() const { return server->requestsTo(kPros).last().bodyText(); }
    int listCalls() const { return int(server->requestsTo(kPros).size()); }

    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<RecordingPrompts> prompts;
    std::unique_ptr<TCode> code;
    std::unique_ptr<Tframepro> w;
};

void TestProjectListPage::init() {
    server = std::make_unique<ScriptedServer>();
    QVERIFY(server->listen());
    // A full answer of two rows, so a test that does not care about the list content gets neither
    // an error nor the offer for an empty result.
    server->route(kPros, pageOf(2, 2));
    prompts = std::make_unique<RecordingPrompts>();
    code = std::make_unique<TCode>();
    code->setmHost(server->baseUrl());
    qv::app().code = code.get();
    w = std::make_unique<Tframepro>();
    w->show();
}

void TestProjectListPage::cleanup() {
    // The page goes before the client it calls, and the application object's pointer is cleared
    // before the client is freed.
    w.reset();
    qv::app().code = nullptr;
    code.reset();
    prompts.reset();
    server.reset();
}

void TestProjectListPage::layout() {
    QCOMPARE(w->windowTitle(), QStringLiteral("项目管理"));
    QCOMPARE(w->property("Tag").toInt(), 2);
    QTreeWidget *list = w->findChild<QTreeWidget *>("listpro");
    QVERIFY(list);
    const QStringList heads = {QStringLiteral("项目ID"),   QStringLiteral("项目名"),
                               QStringLiteral("项目类型"), QStringLiteral("单价(元)"),
                               QStringLiteral("项目地址"), QStringLiteral("状态"),
                               QStringLiteral("收藏状态")};
    for (int i = 0; i < heads.size(); ++i)
        QCOMPARE(list->headerItem()->text(i), heads[i]);
    QCOMPARE(list->columnWidth(4), 250);
    auto *cbtype = w->findChild<QComboBox *>("cbtype");
    QCOMPARE(cbtype->count(), 4);
    QCOMPARE(cbtype->itemText(0), QStringLiteral("--项目类型--"));
    QCOMPARE(w->findChild<QComboBox *>("cbofav")->itemText(0), QStringLiteral("-所有项目--"));
    QCOMPARE(w->findChild<QLineEdit *>("edtkey")->placeholderText(), QStringLiteral("请输入搜索关键词"));
    // This is the caption before the first load. Once showlist() has an answer, the same label
    // holds the page position and the record count, as paging() checks.
    QCOMPARE(w->findChild<QLabel *>("lblsumpage")->text(), QStringLiteral("总页数"));
    QCOMPARE(w->findChild<QLabel *>("lblnext")->text(), QStringLiteral("下一页"));
    QCOMPARE(listCalls(), 0); // nothing is loaded before showlist
}

void TestProjectListPage::paging_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("onEnabled");
    QTest::addColumn<QString>("text");
    // The request asks for 30 records a page, so these rows sit on both sides of the limit: 30
    // records fit on one page, while record 31 needs a second, so the count is rounded up.
    QTest::newRow("30: one page") << 30 << 30 << false << QStringLiteral("页数 1/1 共30条记录");
    QTest::newRow("31: two pages") << 31 << 30 << true << QStringLiteral("页数 1/2 共31条记录");
}

void TestProjectListPage::paging() {
    QFETCH(int, total);
    QFETCH(int, rows);
    QFETCH(bool, onEnabled);
    QFETCH(QString, text);
    server->route(kPros, pageOf(total, rows));
    w->showlist();
    QCOMPARE(lastBody(), body("1", "", "0", ""));
    QCOMPARE(w->listpro->topLevelItemCount(), rows);
    QCOMPARE(w->lblsumpage->text(), text);
    QVERIFY(w->lblsumpage->isVisible());
    // On page 1 there is nothing before it, so first and previous are off whatever the total; next
    // and last depend on whether a second page exists.
    QVERIFY(!w->lblfirst->isEnabled());
    QVERIFY(!w->lblpre->isEnabled());
    QCOMPARE(w->lblnext->isEnabled(), onEnabled);
    QCOMPARE(w->lbllast->isEnabled(), onEnabled);

    // A click on a disabled label does nothing; an enabled one moves on.
    const int before = listCalls();
    QTest::mouseClick(w->lblfirst, Qt::LeftButton);
    QCOMPARE(listCalls(), before);
    QTest::mouseClick(w->lblnext, Qt::LeftButton);
    if (!onEnabled) {
        QCOMPARE(listCalls(), before);
        return;
    }
    QCOMPARE(listCalls(), before + 1);
    // The route gives the same 30 rows for each page, so the rows cannot show that the page
    // changed. The Pno in the body and the pager text do.
    QCOMPARE(lastBody(), body("2", "", "0", ""));
    QCOMPARE(w->lblsumpage->text(), QStringLiteral("页数 2/2 共31条记录"));
    QVERIFY(w->lblfirst->isEnabled());
    QVERIFY(w->lblpre->isEnabled());
    QVERIFY(!w->lblnext->isEnabled());
    QVERIFY(!w->lbllast->isEnabled());
    QTest::mouseClick(w->lblpre, Qt::LeftButton);
    QCOMPARE(lastBody(), body("1", "", "0", ""));
    // Last goes straight to the final page, which is 2 with 31 records. Coming from page 1, it has
    // to send the same body as next did.
    QTest::mouseClick(w->lbllast, Qt::LeftButton);
    QCOMPARE(lastBody(), body("2", "", "0", ""));
}

void TestProjectListPage::sameTypeAgainNoCall() {
    w->showlist();
    const int before = listCalls();
    w->cbtype->setCurrentIndex(0);
    // Qt emits activated() even when the user picks the entry that is already chosen. The page has
    // to see that nothing changed and leave the service alone.
    emit w->cbtype->activated(0);
    QCOMPARE(listCalls(), before);
    w->cbtype->setCurrentIndex(2);
    emit w->cbtype->activated(2);
    QCOMPARE(listCalls(), before + 1);
    // The number sent is one less than the index in the box, because entry 0 is the heading that
    // stands for all types: index 2 sends "1", index 3 sends "2" and index 0 sends an empty
    // string.
    QCOMPARE(lastBody(), body("1", "", "0", "1"));
    emit w->cbtype->activated(2);
    QCOMPARE(listCalls(), before + 1);
    w->cbtype->setCurrentIndex(0);
    emit w->cbtype->activated(0);
    // Going back to all types is a change as well and loads again; only a repeat of the filter in
    // use is skipped.
    QCOMPARE(listCalls(), before + 2);
    QCOMPARE(lastBody(), body("1", "", "0", ""));
    // The favourites box follows the same rule: entry 0 is already in use, so choosing it sends
    // nothing.
    emit w->cbofav->activated(0);
    QCOMPARE(listCalls(), before + 2);
}

void TestProjectListPage::filterBodies_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("fav");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("how"); // "button", "enter", or "fav": the favourite choice alone
    QTest::addColumn<QString>("expected");
    // The key has a blank on each side but is expected without them, so the page trims it before
    // sending.
    QTest::newRow("search, all types")
        << 0 << 0 << QStringLiteral(" 商城 ") << "button" << body("1", QStringLiteral("商城"), "0", "");
    QTest::newRow("search, send type, Enter")
        << 2 << 0 << QStringLiteral("商城") << "enter" << body("1", QStringLiteral("商城"), "0", "1");
    QTest::newRow("favourites") << 0 << 1 << QString() << "fav" << body("1", "", "1", "");
    // All filters at once: type index 3 becomes protype "2", the favourites choice becomes type
    // "1", and the key is kept.
    QTest::newRow("favourites, both types, search")
        << 3 << 1 << QStringLiteral("a") << "button" << body("1", "a", "1", "2");
}

void TestProjectListPage::filterBodies() {
    QFETCH(int, type);
    QFETCH(int, fav);
    QFETCH(QString, key);
    QFETCH(QString, how);
    QFETCH(QString, expected);
    w->showlist();
    QTest::mouseClick(w->lblnext, Qt::LeftButton); // a new query starts at page 1 again
    // Set without emitting activated(), so the type goes out with the next query instead of
    // causing one of its own.
    w->cbtype->setCurrentIndex(type);
    w->cbofav->setCurrentIndex(fav);
    emit w->cbofav->activated(fav); // the user's choice of the favourite filter loads at once
    w->edtkey->setText(key);
    // The "fav" row takes neither branch, since its request has already been sent by the
    // favourites choice above.
    if (how == "button") {
        QTest::mouseClick(w->btnsearch, Qt::LeftButton);
    } else if (how == "enter") {
        w->edtkey->setFocus();
        QTest::keyClick(w->edtkey, Qt::Key_Return);
    }
    QCOMPARE(lastBody(), expected);
}

void TestProjectListPage::rows() {
    // One row for each colour case: paused and a favourite, a favourite with an unknown type code,
    // and one that is neither. The first meets both colour conditions, so it shows which one wins.
    server->route(kPros, page(3, QJsonArray{project(1010, "0", QStringLiteral("暂停"), "1"),
                                            project(1001, "7", QStringLiteral("正常"), "1"),
                                            project(1002, "1", QStringLiteral("正常"), "0")}));
    w->showlist();
    QTreeWidget *l = w->listpro;
    QCOMPARE(l->topLevelItemCount(), 3);
    QTreeWidgetItem *paused = l->topLevelItem(0);
    QCOMPARE(paused->text(0), QStringLiteral("1010"));
    QCOMPARE(paused->text(2), QStringLiteral("收短信"));
    QCOMPARE(paused->text(6), QStringLiteral("已收藏"));
    QCOMPARE(paused->checkState(0), Qt::Checked);
    QCOMPARE(paused->foreground(1).color(), QColor(255, 0, 0)); // red wins over blue
    QTreeWidgetItem *fav = l->topLevelItem(1);
    QCOMPARE(fav->text(2), QString()); // a type code outside 0–2: empty cell
    QCOMPARE(fav->foreground(1).color(), QColor(0, 0, 255));
    QTreeWidgetItem *plain = l->topLevelItem(2);
    QCOMPARE(plain->text(2), QStringLiteral("发短信"));
    QCOMPARE(plain->checkState(0), Qt::Unchecked);
    QCOMPARE(plain->text(6), QStringLiteral("未收藏"));
    // No brush means that the row sets no colour itself and is drawn in the list's normal text
    // colour.
    QCOMPARE(plain->foreground(1).style(), Qt::NoBrush);
    // Filling the list sets check boxes from code too. No message may appear, since that would
    // mean a filled-in tick had been taken for the user's choice.
    QVERIFY(prompts->entries.isEmpty());
}

void TestProjectListPage::favourite_data() {
    QTest::addColumn<bool>("tick");
    QTest::addColumn<int>("d");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QColor>("colour");
    // A verdict of 1 keeps the new state and 0 puts the old one back, so after a refusal box, text
    // and colour match the state before the click. An invalid QColor() stands for a row without a
    // colour.
    QTest::newRow("tick") << true << 1 << QStringLiteral("收藏项目成功！") << true << QColor(0, 0, 255);
    QTest::newRow("tick refused") << true << 0 << QStringLiteral("收藏项目失败！") << false << QColor();
    QTest::newRow("clear") << false << 1 << QStringLiteral("取消收藏成功！") << false << QColor();
    QTest::newRow("clear refused") << false << 0 << QStringLiteral("取消收藏失败！") << true
                                   << QColor(0, 0, 255);
}

void TestProjectListPage::favourite() {
    QFETCH(bool, tick);
    QFETCH(int, d);
    QFETCH(QString, message);
    QFETCH(bool, ticked);
    QFETCH(QColor, colour);
    // The row starts in the opposite state: not a favourite when the test ticks it, a favourite
    // when it clears it. Otherwise setCheckState() would change nothing and no request would
    // follow.
    server->route(kPros, page(1, QJsonArray{project(1005, "0", QStringLiteral("正常"), tick ? "0" : "1")}));
    server->route(tick ? kColle : kDel, ScriptedResponse::d(d));
    w->showlist();
    QTreeWidgetItem *item = w->listpro->topLevelItem(0);
    item->setCheckState(0, tick ? Qt::Checked : Qt::Unchecked);   // what a click on the box does
    QCOMPARE(server->requestsTo(tick ? kColle : kDel).size(), 1); // the box put back asks nothing
    QCOMPARE(server->requestsTo(tick ? kColle : kDel).first().bodyText(),
             QStringLiteral(R"({"PID":"1005"})"));
    QCOMPARE(prompts->entries.size(), 1);
    QCOMPARE(prompts->entries.first().kind, QStringLiteral("top1"));
    QCOMPARE(prompts->entries.first().caption, QStringLiteral("提示"));
    QCOMPARE(prompts->lastText(), message);
    QCOMPARE(item->checkState(0), ticked ? Qt::Checked : Qt::Unchecked);
    QCOMPARE(item->text(6), ticked ? QStringLiteral("已收藏") : QStringLiteral("未收藏"));
    if (colour.isValid())
        QCOMPARE(item->foreground(1).color(), colour);
    else
        QCOMPARE(item->foreground(1).style(), Qt::NoBrush);
    // Must be true again after either verdict, including a refusal, where the page itself has put
    // the box back.
    QVERIFY(w->isCanCheck);

    // The next change is the user's again.
    item->setCheckState(0, ticked ? Qt::Unchecked : Qt::Checked);
    // The two counts are added because the second request may go to either path. After an accepted
    // tick the next change is a clear and goes to kDel; after a refused one it is another tick and
    // goes to kColle again.
    QCOMPARE(server->requestsTo(kColle).size() + server->requestsTo(kDel).size(), 2);
}

void TestProjectListPage::spaceTicksTheFavourite_data() {
    QTest::addColumn<int>("column"); // the current cell of the row
    QTest::newRow("on the box") << 0;
    QTest::newRow("on the name") << 1;
    QTest::newRow("on the address") << 4;
}

void TestProjectListPage::spaceTicksTheFavourite() {
    QFETCH(int, column);
    server->route(kPros, page(1, QJsonArray{project(1005, "0", QStringLiteral("正常"), "0")}));
    server->route(kColle, ScriptedResponse::d(1));
    w->showlist();
    QTreeWidgetItem *item = w->listpro->topLevelItem(0);
    w->listpro->setFocus();
    w->listpro->setCurrentItem(item, column);
    QTest::keyClick(w->listpro, Qt::Key_Space);
    QCOMPARE(server->requestsTo(kColle).size(), 1);
    QCOMPARE(server->requestsTo(kColle).first().bodyText(), QStringLiteral(R"({"PID":"1005"})"));
    QCOMPARE(item->checkState(0), Qt::Checked);
    QCOMPARE(prompts->lastText(), QStringLiteral("收藏项目成功！"));
}

void TestProjectListPage::emptyResultOffer_data() {
    QTest::addColumn<int>("answer");
    // The answers are dialog result numbers: 1 for OK, which accepts the offer, and 2 for Cancel.
    QTest::newRow("OK") << 1;
    QTest::newRow("Cancel") << 2;
}

void TestProjectListPage::emptyResultOffer() {
    QFETCH(int, answer);
    QSignalSpy offer(w.get(), &Tframepro::openAddProject);
    server->route(kPros, pageOf(0, 0));
    // Queued before the load, because the question is asked while showlist() is still running.
    prompts->topAnswers.enqueue(answer);
    w->showlist();
    QCOMPARE(prompts->entries.size(), 1);
    QCOMPARE(prompts->entries.first().kind, QStringLiteral("top4"));
    QCOMPARE(prompts->lastText(), kOffer);
    QCOMPARE(offer.size(), answer == 1 ? 1 : 0);
    QCOMPARE(w->listpro->topLevelItemCount(), 0);
    // With no records there is no page position to show, so the pager is hidden rather than
    // disabled.
    QVERIFY(!w->lblsumpage->isVisible());
    QVERIFY(!w->lblnext->isVisible());
}

void TestProjectListPage::failedLoadIsNoEmptyResult() {
    QSignalSpy offer(w.get(), &Tframepro::openAddProject);
    // A bare "0" in place of a page object means that the user is not logged in. The page must not
    // read it as an empty result; comparing the full list of texts also shows that the offer was
    // not made.
    server->route(kPros, ScriptedResponse::d("0"));
    w->showlist();
    QCOMPARE(prompts->texts(), QStringList{QStringLiteral("用户没有登陆！")});
    QCOMPARE(offer.size(), 0);
    QVERIFY(!w->lblsumpage->isVisible());
}

void TestProjectListPage::offersOpenApplicationWindow() {
    // Both the list page and the code page lead to the application window when the user agrees.
    w.reset();
    // The fixture's client and server stay alive until cleanup(), but the application object must
    // stop pointing at that client before the shell's environment is set up.
    qv::app().code = nullptr;
    prompts.reset(); // the shell's kit brings its own
    shelltest::Env env;
    // An empty result for every project query, so both pages have a reason to make the offer.
    env.server.route(kPros, pageOf(0, 0));
    auto m = env.makeMain();
    // Has to be queued before OpenPage(), since opening the list page loads it and asks the
    // question within that call.
    env.prompts.topAnswers.enqueue(1);
    m->OpenPage(TfmMain::ProjectList);
    QVERIFY(qobject_cast<Tframepro *>(m->page(TfmMain::ProjectList)));
    QVERIFY(qobject_cast<TFmAddPro *>(m->page(TfmMain::AddProject)));
    // The application page must also be in front, although it was opened while OpenPage() was
    // still busy with the list page.
    QCOMPARE(m->pageControl()->currentWidget(), m->page(TfmMain::AddProject));

    // Closes the first application page. If it stayed open, the last check would find it and pass
    // whatever the code page did.
    m->pageControl()->tabCloseRequested(m->pageControl()->indexOf(m->page(TfmMain::AddProject)));
    QVERIFY(!m->page(TfmMain::AddProject));
    auto *codePage = qobject_cast<tfrmcode *>(m->OpenPage(TfmMain::CodePage));
    QVERIFY(codePage);
    // The first answer has been used up, so the code page's question needs one of its own.
    env.prompts.topAnswers.enqueue(1);
    codePage->edtkey->setText(QStringLiteral("没有这个项目"));
    codePage->btnsearch->click();
    QVERIFY(env.prompts.texts().contains(kOffer));
    QVERIFY(qobject_cast<TFmAddPro *>(m->page(TfmMain::AddProject)));
}

QTEST_MAIN(TestProjectListPage)
#include "tst_ProjectListPage.moc"
