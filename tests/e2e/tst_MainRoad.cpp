// The main road against quorvane-sim, the way a user walks it: log in, "获取验证码" in the main window's
// group bar, pick a project, rent three numbers, the SMS arrive (also while the window is in the tray), the
// codes appear, a click copies one; and the page's ways back into the main window.
#include "ShellTestKit.h"
#include "SimHarness.h"
#include "core/codes/NumberTask.h"
#include "ui/codes/CodePage.h"
#include "ui/codes/NumberTaskFrame.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <memory>

using namespace shelltest;

class TestMainRoad : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rentThreeAndCopyCode();
    void releaseFromFrame();
    void lowBalanceOpensRecharge();
    void noProjectFoundOpensApplication();
    void closingThePageWhilePollsHang();

  private:
    // Starts the client against the simulator and logs in; the main window is up.
    void start(const QString &user);
    // Clicks "获取验证码" in the group bar; the code page is the current tab.
    tfrmcode *openCodePage();
    void pickProject(tfrmcode *page, const QString &pid);
    QString panelText(const char *name) const { return m->findChild<QLabel *>(QLatin1String(name))->text(); }
    QJsonArray rentals() {
        return QJsonDocument::fromJson(sim.control("GET", "_sim/rentals?user=demo001")).array();
    }
    bool inject(const QString &number, const QString &code);

    SimHarness sim;
    std::unique_ptr<Env> env;
    std::unique_ptr<TfmMain> m;
};

void TestMainRoad::initTestCase() {
    QVERIFY2(sim.open(), qPrintable(sim.errorString()));
}

void TestMainRoad::init() {
    QVERIFY(sim.reset());
    env = std::make_unique<Env>();
}

void TestMainRoad::cleanup() {
    // Rented numbers make the code page ask before it closes; the simulator's reset frees them anyway.
    env->prompts.topAnswers.clear();
    m.reset();
    env.reset();
}

void TestMainRoad::start(const QString &user) {
    TfmMain::Options o;
    o.hosts = sim.host();
    o.journalPath = env->dir.filePath(QStringLiteral("rentals.json"));
    m = std::make_unique<TfmMain>(o);
    m->setQuitHandler([this] { ++env->quitCount; });
    m->setTrayAvailableOverride(1);
    Env::waitProbe(*m);
    QCOMPARE(qv::app().rootUrl, sim.rootUrl());
    // Quick polls, codes taken out of the SMS at once.
    m->sysInfo()->setGetCodeTime(1);
    m->sysInfo()->AutoGetCode = true;
    m->sysInfo()->CodeType = 0;
    m->sysInfo()->setGetKey(TSysInfo::defaultGetKey());
    Env::login(*m, user, QStringLiteral("demo123456"));
    QVERIFY2(m->isVisible(), qPrintable(env->prompts.texts().join(QLatin1String(" | "))));
}

tfrmcode *TestMainRoad::openCodePage() {
    auto *item = m->findChild<QPushButton *>(QStringLiteral("RzGroup2Items0"));
    if (!item || item->text() != QStringLiteral("获取验证码")) return nullptr;
    QTest::mouseClick(item, Qt::LeftButton);
    auto *page = qobject_cast<tfrmcode *>(m->page(TfmMain::CodePage));
    if (!page || m->pageControl()->currentWidget() != page) return nullptr;
    return page;
}

void TestMainRoad::pickProject(tfrmcode *page, const QString &pid) {
    int line = -1;
    for (int i = 0; i < page->proList.size(); ++i)
        if (page->proList.at(i).PID == pid) line = i + 1;
    QVERIFY2(line > 0, qPrintable(pid));
    page->cbopro->setCurrentIndex(line);
    page->cboproChange();
    QCOMPARE(page->cuProinfo.PID, pid);
}

bool TestMainRoad::inject(const QString &number, const QString &code) {
    bool ok = false;
    const QJsonObject body{{"number", number}, {"code", code}};
    sim.control("POST", QStringLiteral("_sim/inject"), QJsonDocument(body).toJson(QJsonDocument::Compact),
                &ok);
    return ok;
}

void TestMainRoad::rentThreeAndCopyCode() {
    // The simulator's own SMS would come a day later: the only SMS are the ones the test sends.
    bool configured = false;
    sim.control("POST", QStringLiteral("_sim/config"), R"({"sms_delay":"86400000-86400000"})", &configured);
    QVERIFY(configured);
    start(QStringLiteral("demo001"));
    QCOMPARE(panelText("lbMoney"), QStringLiteral("帐户余额:  100 元"));
    QCOMPARE(panelText("lblockmoney"), QStringLiteral("锁定金额： 0 元"));

    tfrmcode *page = openCodePage();
    QVERIFY(page);
    QCOMPARE(m->pageControl()->tabText(m->pageControl()->currentIndex()), QStringLiteral("获取验证码"));
    // The main window's step after docking: the number limit, the projects and the provinces.
    QCOMPARE(page->upnum->maximum(), 10);
    QVERIFY(page->cbopro->itemText(0).startsWith(QStringLiteral("共有")));
    QCOMPARE(page->cbb1->itemText(1), QStringLiteral("北京"));

    pickProject(page, "1001");
    page->edtnum->setText("3");
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QVERIFY2(page->frames().size() == 3, qPrintable(env->prompts.texts().join(" | ")));
    QCOMPARE(page->frames().at(0)->objectName(), QStringLiteral("task3"));
    QCOMPARE(page->frames().at(2)->objectName(), QStringLiteral("task1"));
    QCOMPARE(rentals().size(), 3);
    // The account panel shows the money the rent locked: three times the price of 1001.
    QCOMPARE(panelText("lblockmoney"), QStringLiteral("锁定金额： 0.3 元"));
    QCOMPARE(panelText("lbMoney"), QStringLiteral("帐户余额:  100 元"));

    const QStringList codes = {QStringLiteral("4826"), QStringLiteral("5937"), QStringLiteral("6048")};
    QList<QPointer<Tframemob>> frames;
    QStringList numbers;
    for (int k = 0; k < 3; ++k) {
        frames << page->frame(QStringLiteral("task%1").arg(k + 1));
        QVERIFY(frames.last());
        numbers << frames.last()->edtmob->text();
    }

    // The first SMS comes while the window is up.
    QVERIFY(inject(numbers[0], codes[0]));
    QTRY_VERIFY_WITH_TIMEOUT(frames[0]->codeLabels().size() == 1, 20000);

    // To the tray: the frames keep polling and receive the other two.
    m->close();
    QVERIFY(!m->isVisible());
    QCOMPARE(env->quitCount, 0);
    for (int k = 1; k < 3; ++k)
        QVERIFY(inject(numbers[k], codes[k]));
    for (int k = 1; k < 3; ++k)
        QTRY_VERIFY_WITH_TIMEOUT(frames[k] && frames[k]->codeLabels().size() == 1, 20000);
    QVERIFY(!m->isVisible());

    // Back from the tray: the same page, frames and codes.
    m->RestoreMainWin();
    QVERIFY(m->isVisible());
    QCOMPARE(m->page(TfmMain::CodePage), page);
    QCOMPARE(page->frames().size(), 3);
    for (int k = 0; k < 3; ++k) {
        QVERIFY(frames[k]);
        QCOMPARE(frames[k]->codeLabels().size(), 1);
        QCOMPARE(frames[k]->codeLabels().first()->text().trimmed(), codes[k]);
        QVERIFY2(frames[k]->Memo1->toPlainText().contains(codes[k]),
                 qPrintable(frames[k]->Memo1->toPlainText()));
        QVERIFY(frames[k]->Memo1->toPlainText().contains(QStringLiteral("云购商城"))); // project 1001's SMS
        QCOMPARE(frames[k]->lblget->text(), QStringLiteral("已获取"));
    }
    // Each SMS was charged; the panel follows the service's figures.
    QTRY_COMPARE(panelText("lbMoney"), QStringLiteral("帐户余额:  99.7 元"));
    QTRY_COMPARE(panelText("lblockmoney"), QStringLiteral("锁定金额： 0 元"));

    // A click copies the code.
    QTest::mouseClick(frames[1]->codeLabels().first(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), codes[1]);
    QCOMPARE(env->prompts.lastText(), codes[1] + QStringLiteral(" 验证码已复制"));
}

void TestMainRoad::releaseFromFrame() {
    start(QStringLiteral("demo001"));
    tfrmcode *page = openCodePage();
    QVERIFY(page);
    pickProject(page, "1002");
    page->edtnum->setText("1");
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(page->frames().size(), 1);
    QCOMPARE(panelText("lblockmoney"), QStringLiteral("锁定金额： 0.47 元"));
    QPointer<Tframemob> f = page->frames().first();
    QTest::mouseClick(f->Label3, Qt::LeftButton);
    QCOMPARE(env->prompts.lastText(), QStringLiteral("释放号码成功！"));
    QVERIFY(page->frames().isEmpty());
    QTRY_VERIFY(f.isNull());
    QCOMPARE(rentals().size(), 0);
    QTRY_COMPARE(panelText("lblockmoney"), QStringLiteral("锁定金额： 0 元"));
}

void TestMainRoad::lowBalanceOpensRecharge() {
    // demo002 holds 0.50; two numbers of project 1002 cost 0.94.
    start(QStringLiteral("demo002"));
    tfrmcode *page = openCodePage();
    QVERIFY(page);
    pickProject(page, "1002");
    page->edtnum->setText("2");
    env->prompts.clear();
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(env->prompts.texts(), QStringList{QStringLiteral("当前余额不足，是否马上充值？")});
    QCOMPARE(env->prompts.entries.last().kind, QStringLiteral("top1"));
    QVERIFY(page->frames().isEmpty());
    // OK: the recharge page is open and in front, beside the code page.
    QWidget *recharge = m->page(TfmMain::Recharge);
    QVERIFY(recharge);
    QCOMPARE(m->pageControl()->currentWidget(), recharge);
    QCOMPARE(m->pageControl()->count(), 2);
}

void TestMainRoad::noProjectFoundOpensApplication() {
    start(QStringLiteral("demo001"));
    tfrmcode *page = openCodePage();
    QVERIFY(page);
    env->prompts.clear();
    env->prompts.topAnswers.enqueue(1);
    page->edtkey->setText(QStringLiteral("没有这个项目"));
    QTest::keyClick(page->edtkey, Qt::Key_Return);
    QCOMPARE(page->cbopro->itemText(0), QStringLiteral("暂无记录"));
    QCOMPARE(env->prompts.texts(), QStringList{QStringLiteral("没有相关的项目，是否立即添加一个项目？")});
    QCOMPARE(env->prompts.entries.last().kind, QStringLiteral("top4"));
    QWidget *application = m->page(TfmMain::AddProject);
    QVERIFY(application);
    QCOMPARE(m->pageControl()->currentWidget(), application);
}

void TestMainRoad::closingThePageWhilePollsHang() {
    start(QStringLiteral("demo001"));
    tfrmcode *page = openCodePage();
    QVERIFY(page);
    pickProject(page, "1001");
    page->edtnum->setText("2");
    bool ok = false;
    sim.control("POST", QStringLiteral("_sim/fault"), R"({"method":"GetMsg","mode":"hang"})", &ok);
    QVERIFY(ok);
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QCOMPARE(page->frames().size(), 2);
    for (Tframemob *f : page->frames())
        f->task()->AskMsg();
    for (Tframemob *f : page->frames())
        QTRY_VERIFY(f->task()->busy());

    // The tab's close button: the page asks, releases every number and goes, polls still unanswered.
    QPointer<tfrmcode> gone = page;
    env->prompts.clear();
    env->prompts.topAnswers.enqueue(1);
    emit m->pageControl()->tabCloseRequested(m->pageControl()->indexOf(page));
    QVERIFY(!m->page(TfmMain::CodePage));
    QCOMPARE(m->pageControl()->indexOf(page), -1);
    QTRY_VERIFY(gone.isNull()); // freed from the event loop
    // Asked once; a release on closing goes without a notice.
    QCOMPARE(env->prompts.texts(), QStringList{QStringLiteral("释放号码会同时停止任务，是否释放所有号码？")});
    QCOMPARE(rentals().size(), 0);

    // The hung polls end now; their answers reach no one.
    sim.control("POST", QStringLiteral("_sim/fault/clear"), "{}", &ok);
    QVERIFY(ok);
    QTest::qWait(300);
    QCOMPARE(env->prompts.entries.size(), 1);
    QVERIFY(m->isVisible());
    // A new page works as before.
    tfrmcode *again = openCodePage();
    QVERIFY(again);
    QVERIFY(again != nullptr && again->frames().isEmpty());
}

QTEST_MAIN(TestMainRoad)
#include "tst_MainRoad.moc"
