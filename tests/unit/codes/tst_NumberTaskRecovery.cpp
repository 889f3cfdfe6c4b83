// A number task's SMS after failed polls: the service may hand out and charge an SMS for a poll the client
// gave up on, later than the client saw it end. The task finds it in the SMS records.
#include "FakeClock.h"
#include "RecordingPrompts.h"
#include "ScriptedServer.h"
#include "core/codes/ExtractionSettings.h"
#include "core/codes/NumberTask.h"
#include "core/shell/AppGlobals.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

namespace {

const QByteArray kGetMsg = "/WebService.asmx/GetMsg";
const QByteArray kRecords = "/WebService.asmx/GetMsgRecord";
const QString kNumber = QStringLiteral("13800000001");
const QString kSms = QStringLiteral("您的验证码是246810");
constexpr int kDeadlineMs = 30000; // a poll's whole life at the client

ScriptedResponse inner(const QJsonObject &o) {
    return ScriptedResponse::d(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}
ScriptedResponse records(const QStringList &texts) {
    QJsonArray rows;
    for (const QString &t : texts)
        rows.append(QJsonObject{{"Mob", kNumber}, {"SMS", t}, {"AddTime", "/Date(0)/"}});
    return inner({{"total", int(rows.size())}, {"data", rows}});
}

} // namespace

class TestNumberTaskRecovery : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void smsChargedAfterTheFailedPollIsFound_data();
    void smsChargedAfterTheFailedPollIsFound();
    void lookedAgainAtTheTaskEnd();
    void recordsShowOneSmsWithoutBlock_data();
    void recordsShowOneSmsWithoutBlock();

  private:
    // One poll (by the timer's tick) and what follows it, to its end.
    void pollOnce() {
        task->trmgetTimer();
        QTRY_VERIFY(!task->busy());
    }

    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<RecordingPrompts> prompts;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<TSysInfo> sys;
    std::unique_ptr<TMobTask> task;
};

void TestNumberTaskRecovery::init() {
    server = std::make_unique<ScriptedServer>();
    QVERIFY(server->listen());
    prompts = std::make_unique<RecordingPrompts>();
    clock = std::make_unique<FakeClock>();
    sys = std::make_unique<TSysInfo>();
    sys->setGetCodeTime(99); // the timers stay quiet: the test ticks by hand
    qv::app().sysInfo = sys.get();
    qv::app().rootUrl = server->baseUrl();
    qv::app().sessionCookie = QStringLiteral("ASP.NET_SessionId=abc");
    task = std::make_unique<TMobTask>();
    task->sPid = QStringLiteral("17");
    task->number = kNumber;
}

void TestNumberTaskRecovery::cleanup() {
    task.reset();
    qv::app().sysInfo = nullptr;
    qv::app().rootUrl.clear();
    qv::app().sessionCookie.clear();
    sys.reset();
    clock.reset();
    prompts.reset();
    server.reset();
}

void TestNumberTaskRecovery::smsChargedAfterTheFailedPollIsFound_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("connection cut") << QStringLiteral("close");
    QTest::newRow("answer after the client gave up") << QStringLiteral("late");
}

void TestNumberTaskRecovery::smsChargedAfterTheFailedPollIsFound() {
    // The first poll fails; the look in the records right after it finds nothing yet. The service then
    // charges the SMS, and every later poll says "-1". The task keeps looking after each poll until a look
    // made after the failed poll's deadline, and so shows the SMS.
    QFETCH(QString, fault);
    if (fault == QLatin1String("close")) {
        server->enqueue(kGetMsg, ScriptedResponse::closeWithoutReply());
    } else {
        server->enqueue(kGetMsg, ScriptedResponse::withStatus(504, "gateway time-out"));
    }
    server->route(kGetMsg, inner({{"code", -1}}));
    server->enqueue(kRecords, records({}));
    server->route(kRecords, records({kSms}));

    pollOnce();
    QVERIFY(task->pollFailed());
    QCOMPARE(server->requestsTo(kRecords).size(), 1);
    QVERIFY(task->smsTexts().isEmpty());
    QVERIFY(task->recordsOwed());

    clock->advance(10000); // still inside the failed poll's deadline
    pollOnce();
    QCOMPARE(server->requestsTo(kRecords).size(), 2);
    QCOMPARE(task->smsTexts(), QStringList{kSms});

    // A look begun after the deadline settles it: no more looks after the polls that follow.
    task->block = true; // keep polling after the SMS
    clock->advance(kDeadlineMs);
    pollOnce();
    QCOMPARE(server->requestsTo(kRecords).size(), 3);
    QVERIFY(!task->recordsOwed());
    pollOnce();
    QCOMPARE(server->requestsTo(kRecords).size(), 3);
    QCOMPARE(task->smsTexts(), QStringList{kSms}); // shown once
}

void TestNumberTaskRecovery::lookedAgainAtTheTaskEnd() {
    // A poll failed and the records were empty; no poll follows before the task's end. The end looks once
    // more, so an SMS charged during the task's life is on screen by its end.
    server->enqueue(kGetMsg, ScriptedResponse::closeWithoutReply());
    server->enqueue(kRecords, records({}));
    server->route(kRecords, records({kSms}));
    pollOnce();
    QVERIFY(task->smsTexts().isEmpty());
    QCOMPARE(server->requestsTo(kRecords).size(), 1);
    clock->advance(TMobTask::TaskLifeMs);
    task->trmgetTimer();
    QVERIFY(task->ended());
    QTRY_COMPARE(task->smsTexts(), QStringList{kSms});
    QCOMPARE(server->requestsTo(kRecords).size(), 2);
    QCOMPARE(server->requestsTo(kGetMsg).size(), 1); // no poll after the end
}

void TestNumberTaskRecovery::recordsShowOneSmsWithoutBlock_data() {
    QTest::addColumn<bool>("block");
    QTest::newRow("one SMS per task") << false;
    QTest::newRow("block: every SMS") << true;
}

void TestNumberTaskRecovery::recordsShowOneSmsWithoutBlock() {
    // Two SMS of the number in the records (newest first): without "block" the task shows the older one only,
    // as it would have shown the first to arrive.
    QFETCH(bool, block);
    task->block = block;
    const QString older = QStringLiteral("第一条 验证码111111"),
                  newer = QStringLiteral("第二条 验证码222222");
    server->enqueue(kGetMsg, ScriptedResponse::closeWithoutReply());
    server->route(kRecords, records({newer, older}));
    pollOnce();
    QCOMPARE(task->smsTexts(), block ? QStringList({older, newer}) : QStringList{older});
}

QTEST_GUILESS_MAIN(TestNumberTaskRecovery)
#include "tst_NumberTaskRecovery.moc"
