// Rented numbers are never lost from view, against quorvane-sim: a session the service forgets while frames
// poll is renewed in place, "退出" with live numbers asks first, and a client that dies comes back after the
// next log-in with every number it had rented, SMS handed out meanwhile among them.
#include "ShellTestKit.h"
#include "SimClient.h"
#include "SimHarness.h"
#include "core/codes/CodePageLogic.h"
#include "core/codes/NumberTask.h"
#include "core/codes/RentalJournal.h"
#include "ui/codes/CodePage.h"
#include "ui/codes/NumberTaskFrame.h"

#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>
#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

using namespace shelltest;

namespace {
const QString kAskLogIn = QStringLiteral("登录已失效，请重新登录！是否现在打开登录窗口？");
const QString kReleaseQuestion = QStringLiteral("释放号码会同时停止任务，是否释放所有号码？");
// Set in the child process that plays the client to be killed: the journal it writes.
const char kChildJournalVar[] = "QV_KILLED_CLIENT_JOURNAL";
const QByteArray kFramesUp = "three frames up";
// The child's frames poll until it is killed; should nobody kill it, it ends after this long.
constexpr int kChildLifeMs = 120000;

qint64 cents(const QString &money) {
    return qRound64(money.trimmed().toDouble() * 100);
}
} // namespace

class TestRentalRecovery : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QVERIFY2(sim.open(), qPrintable(sim.errorString())); }
    void init() {
        env = std::make_unique<Env>();
        // The killed client's process uses the simulator as its parent left it.
        if (qEnvironmentVariableIsSet(kChildJournalVar)) return;
        QVERIFY(sim.reset());
        // The simulator's own SMS would come a day later: the only SMS are the ones the test sends.
        bool ok = false;
        sim.control("POST", QStringLiteral("_sim/config"), R"({"sms_delay":"86400000-86400000"})", &ok);
        QVERIFY(ok);
    }
    void cleanup() {
        env->prompts.topAnswers.clear();
        m.reset();
        env.reset();
    }

    void sessionLostWhileThreeFramesPoll();
    void rememberedPasswordRenewsWithoutAQuestion();
    void exitWithLiveNumbersAsks();
    void killedClientShowsItsNumbersAgain();
    void killedProcessShowsItsNumbersAgain();
    void anotherUsersJournalIsLeftAlone();
    void lostRentReplyWarnsOnceTheAccountAnswers();

  private:
    void rentThreeAndWaitToBeKilled();
    QString journalPath() const {
        const QString child = qEnvironmentVariable(kChildJournalVar);
        return child.isEmpty() ? env->journalPath() : child;
    }
    void start(const QString &user, bool rePwd = false) {
        TfmMain::Options o;
        o.hosts = sim.host();
        o.journalPath = journalPath();
        m = std::make_unique<TfmMain>(o);
        m->setQuitHandler([this] { ++env->quitCount; });
        m->setTrayAvailableOverride(1);
        Env::waitProbe(*m);
        m->sysInfo()->setGetCodeTime(1);
        m->sysInfo()->AutoGetCode = true;
        m->sysInfo()->CodeType = 0;
        m->sysInfo()->setGetKey(TSysInfo::defaultGetKey());
        Env::login(*m, user, QStringLiteral("demo123456"), rePwd, false);
        QVERIFY2(m->isVisible(), qPrintable(env->prompts.texts().join(QLatin1String(" | "))));
    }
    tfrmcode *rent(int count, const QString &pid = QStringLiteral("1001")) {
        auto *page = qobject_cast<tfrmcode *>(m->OpenPage(TfmMain::CodePage));
        if (!page) return nullptr;
        int line = -1;
        for (int i = 0; i < page->proList.size(); ++i)
            if (page->proList.at(i).PID == pid) line = i + 1;
        if (line < 0) return nullptr;
        page->cbopro->setCurrentIndex(line);
        page->cboproChange();
        page->edtnum->setText(QString::number(count));
        QTest::mouseClick(page->btnget, Qt::LeftButton);
        return page->frames().size() == count ? page : nullptr;
    }
    static QStringList numbersOf(tfrmcode *page) {
        QStringList out;
        for (Tframemob *f : page->frames())
            out << f->number();
        return out;
    }
    QJsonArray rentals(const QString &user = QStringLiteral("demo001")) {
        return QJsonDocument::fromJson(sim.control("GET", "_sim/rentals?user=" + user.toUtf8())).array();
    }
    bool inject(const QString &number, const QString &code) {
        bool ok = false;
        const QJsonObject body{{"number", number}, {"code", code}};
        sim.control("POST", QStringLiteral("_sim/inject"), QJsonDocument(body).toJson(QJsonDocument::Compact),
                    &ok);
        return ok;
    }
    qint64 lockedOnAccount() {
        const QByteArray a = sim.control("GET", QStringLiteral("_sim/account?name=demo001"));
        return cents(QJsonDocument::fromJson(a).object().value(QLatin1String("lockmoney")).toString());
    }
    bool clearSessions() {
        bool ok = false;
        sim.control("POST", QStringLiteral("_sim/sessions/clear"), "{}", &ok);
        return ok;
    }
    int asked(const QString &text) const {
        int n = 0;
        for (const auto &e : env->prompts.entries)
            if (e.text == text) ++n;
        return n;
    }
    QString panelText(const char *name) const { return m->findChild<QLabel *>(QLatin1String(name))->text(); }

    SimHarness sim;
    std::unique_ptr<Env> env;
    std::unique_ptr<TfmMain> m;
};

void TestRentalRecovery::sessionLostWhileThreeFramesPoll() {
    start(QStringLiteral("demo001"));
    tfrmcode *page = rent(3);
    QVERIFY2(page, qPrintable(env->prompts.texts().join(" | ")));
    const QStringList numbers = numbersOf(page);
    env->prompts.clear();
    env->prompts.topAnswers.enqueue(1);
    // The service forgets the session; an SMS comes for one number meanwhile.
    QVERIFY(clearSessions());
    QVERIFY(inject(numbers[1], QStringLiteral("7315")));
    // The next poll meets the marker: one question, and the log-in window over the frames.
    QTRY_VERIFY_WITH_TIMEOUT(m->loginWindow() && m->loginWindow()->isVisible(), 10000);
    QCOMPARE(asked(kAskLogIn), 1);
    QVERIFY(m->isVisible());
    QCOMPARE(page->frames().size(), 3);

    Env::login(*m, QStringLiteral("demo001"), QStringLiteral("demo123456"));
    QVERIFY(!m->renewingSession());
    QVERIFY(!m->loginWindow()->isVisible());
    // All three go on with the new session; the SMS of the outage shows in its frame.
    Tframemob *withSms = page->frames().at(1);
    QCOMPARE(withSms->number(), numbers[1]);
    QTRY_VERIFY_WITH_TIMEOUT(withSms->codeLabels().size() == 1, 20000);
    QCOMPARE(withSms->codeLabels().first()->text().trimmed(), QStringLiteral("7315"));
    for (Tframemob *f : page->frames())
        QTRY_VERIFY_WITH_TIMEOUT(!f->task()->pollFailed(), 20000);
    QCOMPARE(page->frames().size(), 3);
    QCOMPARE(asked(kAskLogIn), 1);
    QCOMPARE(rentals().size(), 3);
}

void TestRentalRecovery::rememberedPasswordRenewsWithoutAQuestion() {
    start(QStringLiteral("demo001"), true);
    tfrmcode *page = rent(2);
    QVERIFY(page);
    const QString before = qv::app().sessionCookie;
    env->prompts.clear();
    QVERIFY(clearSessions());
    QVERIFY(inject(page->frames().first()->number(), QStringLiteral("2468")));
    QTRY_VERIFY_WITH_TIMEOUT(qv::app().sessionCookie != before, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(page->frames().first()->codeLabels().size() == 1, 20000);
    QCOMPARE(asked(kAskLogIn), 0);
    QVERIFY(!m->loginWindow()->isVisible());
    QCOMPARE(page->frames().size(), 2);
}

void TestRentalRecovery::exitWithLiveNumbersAsks() {
    start(QStringLiteral("demo001"));
    tfrmcode *page = rent(2);
    QVERIFY(page);
    QAction *exit = m->trayMenu()->findChild<QAction *>(QStringLiteral("N10"));
    QVERIFY(exit);
    // Cancel: everything stays.
    env->prompts.clear();
    env->prompts.topAnswers.enqueue(2);
    exit->trigger();
    QCOMPARE(env->prompts.texts(), QStringList{kReleaseQuestion});
    QCOMPARE(env->quitCount, 0);
    QVERIFY(m->isVisible());
    QCOMPARE(page->frames().size(), 2);
    QCOMPARE(rentals().size(), 2);
    // OK: the numbers are released and the program ends.
    env->prompts.topAnswers.enqueue(1);
    exit->trigger();
    QCOMPARE(env->quitCount, 1);
    QCOMPARE(rentals().size(), 0);
    QVERIFY(RentalJournal(env->journalPath()).entries().isEmpty());
}

void TestRentalRecovery::killedClientShowsItsNumbersAgain() {
    start(QStringLiteral("demo001"));
    tfrmcode *page = rent(3);
    QVERIFY(page);
    const QStringList numbers = numbersOf(page);
    QCOMPARE(RentalJournal(env->journalPath()).entries().size(), 3);
    // The client dies: nothing more is written, nothing released.
    m.reset();
    QCOMPARE(rentals().size(), 3);
    QCOMPARE(RentalJournal(env->journalPath()).entries().size(), 3);
    {
        // Meanwhile the SMS of one number is handed out (and charged) to a poll of another client.
        SimClient other(sim.rootUrl());
        QVERIFY(other.login(QStringLiteral("demo001"), QStringLiteral("demo123456")));
        QVERIFY(inject(numbers[2], QStringLiteral("9051")));
        TMobTask poll;
        poll.sPid = QStringLiteral("1001");
        poll.number = numbers[2];
        poll.AskMsg();
        QTRY_VERIFY_WITH_TIMEOUT(!poll.smsTexts().isEmpty(), 20000);
        poll.Stop();
    }

    start(QStringLiteral("demo001"));
    auto *again = qobject_cast<tfrmcode *>(m->page(TfmMain::CodePage));
    QVERIFY(again);
    QCOMPARE(again->frames().size(), 3);
    QStringList shown = numbersOf(again);
    shown.sort();
    QStringList rented = numbers;
    rented.sort();
    QCOMPARE(shown, rented);
    Tframemob *withSms = nullptr;
    for (Tframemob *f : again->frames())
        if (f->number() == numbers[2]) withSms = f;
    QVERIFY(withSms);
    // The SMS handed out while the client was down comes from the records.
    QTRY_VERIFY_WITH_TIMEOUT(withSms->Memo1->toPlainText().contains(QStringLiteral("9051")), 20000);
    // The money the account locks is what the frames on screen explain.
    QStringList waiting;
    for (Tframemob *f : again->frames())
        if (!f->task()->firstSmsShown()) waiting << f->cost;
    QTRY_VERIFY(!panelText("lblockmoney").isEmpty());
    QVERIFY(!qv::codepage::lockedBeyondTasks(m->user().LockMoney, waiting));
    QCOMPARE(asked(QStringLiteral("没有收到获取号码的结果，帐户中可能有已租用但没有显示在这里的号码"
                                  "（锁定金额 %1 元）。点击“释放所有”可释放帐户的全部号码。")
                       .arg(m->user().LockMoney)),
             0);
}

// The same with a real process: the first client runs in a child process that is killed with SIGKILL once its
// three frames are up; the SMS of one number comes while no client runs.
void TestRentalRecovery::killedProcessShowsItsNumbersAgain() {
    if (qEnvironmentVariableIsSet(kChildJournalVar)) return rentThreeAndWaitToBeKilled();
    QProcess child;
    QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
    childEnv.insert(QLatin1String(kChildJournalVar), env->journalPath());
    // What the killed process cannot clean up stays inside this test's temporary folder.
    QVERIFY(QDir(env->dir.path()).mkpath(QStringLiteral("child-tmp")));
    childEnv.insert(QStringLiteral("TMPDIR"), env->dir.filePath(QStringLiteral("child-tmp")));
    child.setProcessEnvironment(childEnv);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray out;
    connect(&child, &QProcess::readyReadStandardOutput, this, [&] { out += child.readAllStandardOutput(); });
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("killedProcessShowsItsNumbersAgain")});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(out.contains(kFramesUp) || child.state() == QProcess::NotRunning, 60000);
    QVERIFY2(out.contains(kFramesUp), out.constData());
    child.kill();
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // Nothing released: the service and the journal still hold the three numbers, and the account locks
    // their prices.
    const QList<RentalEntry> journal = RentalJournal(env->journalPath()).entries();
    QCOMPARE(journal.size(), 3);
    QCOMPARE(rentals().size(), 3);
    QStringList numbers;
    qint64 prices = 0;
    for (const RentalEntry &e : journal) {
        numbers << e.number;
        prices += cents(e.cost);
    }
    QVERIFY(prices > 0);
    QCOMPARE(lockedOnAccount(), prices);
    QVERIFY(inject(numbers[1], QStringLiteral("4826")));

    start(QStringLiteral("demo001"));
    auto *page = qobject_cast<tfrmcode *>(m->page(TfmMain::CodePage));
    QVERIFY(page);
    QStringList shown = numbersOf(page);
    shown.sort();
    numbers.sort();
    QCOMPARE(shown, numbers);
    Tframemob *withSms = nullptr;
    for (Tframemob *f : page->frames())
        if (f->number() == journal[1].number) withSms = f;
    QVERIFY(withSms);
    QTRY_VERIFY_WITH_TIMEOUT(withSms->codeLabels().size() == 1, 20000);
    QCOMPARE(withSms->codeLabels().first()->text().trimmed(), QStringLiteral("4826"));
    // The charged SMS frees its number's lock: the account locks what the frames still waiting explain, and
    // the panel reads the same.
    qint64 waiting = 0;
    for (Tframemob *f : page->frames())
        if (!f->task()->firstSmsShown()) waiting += cents(f->cost);
    QCOMPARE(waiting, prices - cents(journal[1].cost));
    QCOMPARE(lockedOnAccount(), waiting);
    m->RefreshUser();
    QTRY_COMPARE_WITH_TIMEOUT(cents(m->user().LockMoney), waiting, 10000);
    QVERIFY(panelText("lblockmoney").contains(m->user().LockMoney));
    QCOMPARE(page->frames().size(), 3);
}

// The killed client's part, in its own process: three frames, a line on stdout, then it waits for SIGKILL.
void TestRentalRecovery::rentThreeAndWaitToBeKilled() {
#ifdef Q_OS_LINUX
    // A parent that dies first takes this process with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    start(QStringLiteral("demo001"));
    QVERIFY(rent(3));
    std::fputs(kFramesUp.constData(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    QEventLoop untilKilled;
    QTimer::singleShot(kChildLifeMs, &untilKilled, &QEventLoop::quit);
    untilKilled.exec();
    QFAIL("the killed client's process was not killed");
}

void TestRentalRecovery::anotherUsersJournalIsLeftAlone() {
    RentalEntry e;
    e.user = QStringLiteral("demo002");
    e.host = sim.host();
    e.pid = QStringLiteral("1001");
    e.project = QStringLiteral("示例");
    e.number = QStringLiteral("13900000001");
    e.rentedUtc = QDateTime::currentDateTimeUtc();
    RentalEntry elsewhere = e;
    elsewhere.user = QStringLiteral("demo001");
    elsewhere.host = QStringLiteral("127.0.0.1:1");
    QVERIFY(RentalJournal(env->journalPath()).add({e, elsewhere}));
    start(QStringLiteral("demo001"));
    QVERIFY(!m->page(TfmMain::CodePage));
    tfrmcode *page = rent(1);
    QVERIFY(page);
    const QList<RentalEntry> left = RentalJournal(env->journalPath()).entries();
    QCOMPARE(left.size(), 3);
    QCOMPARE(left[0].user, QStringLiteral("demo002"));
    QCOMPARE(left[1].host, QStringLiteral("127.0.0.1:1"));
    QCOMPARE(left[2].number, page->frames().first()->number());
}

// The rent's reply is lost after the service rented, and the account check after it fails too: the check is
// made again until a reading comes, and that reading warns (once).
void TestRentalRecovery::lostRentReplyWarnsOnceTheAccountAnswers() {
    start(QStringLiteral("demo001"));
    auto *page = qobject_cast<tfrmcode *>(m->OpenPage(TfmMain::CodePage));
    QVERIFY(page);
    tfrmcode::setLockRetryMs(100);
    int line = -1;
    for (int i = 0; i < page->proList.size(); ++i)
        if (page->proList.at(i).PID == QLatin1String("1001")) line = i + 1;
    QVERIFY(line > 0);
    page->cbopro->setCurrentIndex(line);
    page->cboproChange();
    bool ok = false;
    sim.control("POST", QStringLiteral("_sim/fault"),
                R"({"method":"GetMobileNum","mode":"truncate","count":1})", &ok);
    QVERIFY(ok);
    sim.control("POST", QStringLiteral("_sim/fault"), R"({"method":"GetUserInfo","mode":"status"})", &ok);
    QVERIFY(ok);
    env->prompts.clear();
    QTest::mouseClick(page->btnget, Qt::LeftButton);
    QVERIFY(page->frames().isEmpty());
    QCOMPARE(rentals().size(), 1);
    const QString warning = QStringLiteral("没有收到获取号码的结果，帐户中可能有已租用但没有显示在这里的号码"
                                           "（锁定金额 0.1 元）。点击“释放所有”可释放帐户的全部号码。");
    QCOMPARE(asked(warning), 0);
    // The account answers again: the next check warns.
    sim.control("POST", QStringLiteral("_sim/fault/clear"), "{}", &ok);
    QVERIFY(ok);
    QTRY_COMPARE_WITH_TIMEOUT(asked(warning), 1, 10000);
    // Later readings of the same amount do not repeat it.
    QSignalSpy readings(m->code(), &TCode::userInfoArrived);
    m->RefreshUser();
    QTRY_COMPARE(readings.size(), 1);
    QTest::qWait(0);
    QCOMPARE(asked(warning), 1);
    tfrmcode::setLockRetryMs(5000);
}

QTEST_MAIN(TestRentalRecovery)
#include "tst_RentalRecovery.moc"
