// The number task frame, offscreen, against a scripted server and a fake clock.
#include "FakeClock.h"
#include "RecordingNotifier.h"
#include "RecordingPrompts.h"
#include "ScriptedServer.h"
#include "core/codes/ExtractionSettings.h"
#include "core/codes/NumberTask.h"
#include "core/service/CallPolicy.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "core/shell/ServiceText.h"
#include "ui/codes/CodeMarks.h"
#include "ui/codes/NumberTaskFrame.h"
#include "ui/platform/SecretClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <memory>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

namespace {

// Paths of the four JSON endpoints that the polling and sending tests script. GetMsg is the SMS
// poll, GetMsgRecord is where a lost SMS is looked up after a failed poll, and SendSms and
// GetSendSmsStat are the two steps of sending.
const QByteArray kGetMsg = "/WebService.asmx/GetMsg";
const QByteArray kSendSms = "/WebService.asmx/SendSms";
const QByteArray kSendStat = "/WebService.asmx/GetSendSmsStat";
const QByteArray kRecords = "/WebService.asmx/GetMsgRecord";
const QString kNumber = QStringLiteral("13800000001");

// Builds the service's double-wrapped answer: the object is serialised to compact JSON, and that
// text becomes the string value of "d". codeOnly(0), for example, puts the string {"code":0}
// inside d, so the client has to parse twice.
ScriptedResponse inner(const QJsonObject &o) {
    return ScriptedResponse::d(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}
// Code -1 is the answer to a poll when no SMS has come. The task treats it as a poll that worked
// and goes on at its normal period.
ScriptedResponse noSms() {
    return inner({{"code", -1}});
}
// Code 0 carries an SMS in "data". The text goes in as plain characters here; percentEncodedSms
// covers the encoded form.
ScriptedResponse sms(const QString &text) {
    return inner({{"code", 0}, {"data", text}});
}
ScriptedResponse codeOnly(int code) {
    return inner({{"code", code}});
}

// What a tooltip shows, markup read as Qt reads it.
QString tipText(const QString &tip) {
    QTextDocument d;
    d.setHtml(tip);
    return d.toPlainText();
}

// The three lines that the memo holds after a task ends without any SMS. Tests compare the memo's
// whole text with this, so an end notice written twice fails them as well.
QString endLines() {
    const QString rule = QStringLiteral("--------------------------");
    return rule + "\n" + QStringLiteral("任务已结束") + "\n" + rule;
}

// The SMS box's mark over exactly `text`, or none.
const QTextEdit::ExtraSelection *markOver(const QPlainTextEdit *memo, const QString &text) {
    static QList<QTextEdit::ExtraSelection> keep;
    keep = memo->extraSelections();
    for (const QTextEdit::ExtraSelection &s : keep)
        if (s.cursor.selectedText() == text) return &s;
    return nullptr;
}

bool isBold(const QTextEdit::ExtraSelection *s) {
    return s && s->format.fontWeight() == QFont::Bold;
}

} // namespace

class TestNumberTaskFrame : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void layouts_data();
    void layouts();
    void setRecvMob_data();
    void setRecvMob();
    void startState_data();
    void startState();
    void pollingCadenceAndCounter();
    void pollSkippedWhileBusy();
    void fiveMinuteEnd_data();
    void fiveMinuteEnd();
    void lateReplyAfterEnd();
    void blockFalseStopsAfterFirstSms();
    void blockTrueKeepsPolling();
    void percentEncodedSms();
    void autoGetCodeOff();
    void smsWithoutCode();
    void failedPoll_data();
    void failedPoll();
    void lostSmsFoundInRecords_data();
    void lostSmsFoundInRecords();
    void endedTaskTip();
    void newSmsShownFromItsStart();
    void smsEntryHasRoom();
    void copyActions();
    void memoCopy();
    void hostileSmsShowsAsText();
    void longSmsShowsItsStart();
    void sendEmptyText();
    void sendAndDeliveryState_data();
    void sendAndDeliveryState();
    void sendRefusals_data();
    void sendRefusals();
    void sendWaitsForPollInFlight();
    void sendUnreadableReplies_data();
    void sendUnreadableReplies();
    void releaseAndBlacklist_data();
    void releaseAndBlacklist();
    void destroyedMidRequest();

    // When a code arrives: notification, sound, auto-copy.
    void codeAlertOncePerSms();
    void codeAlertSwitches_data();
    void codeAlertSwitches();
    void noAlertWithoutCode();
    void autoCopyNewestWins();
    void notificationClickAsksForTheFrame();

    // Why this code: the marks in the SMS box and a pick by hand.
    void marksShowWhy_data();
    void marksShowWhy();
    void clickPicksAnotherToken();
    void clickPicksInItsOwnSms();
    void clickPicksWithoutExtraction();
    void marksOnALongSms();

  private:
    // The returned pointer stays owned by the frame member, so a second call destroys the frame
    // that the first one returned. The defaults give a receive-only frame that stops after its
    // first SMS.
    Tframemob *makeFrame(int type = 0, bool block = false);
    // Calls the poll timer's handler directly, so a test need not wait out the polling period. It
    // returns before the reply is in; callers wait with QTRY_ macros or waitForRequests.
    void tick(Tframemob *f) { f->task()->trmgetTimer(); }

    // frame is declared last and so would be destroyed first, before the objects that the globals
    // point it to. Keep that order when adding members.
    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<RecordingPrompts> prompts;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<TSysInfo> sys;
    std::unique_ptr<TCode> code;
    std::unique_ptr<tUserInfo> user;
    std::unique_ptr<Tframemob> frame;
};

// Qt Test runs this before each test function and again before each data row, so no row sees
// requests, prompts or settings left by another.
void TestNumberTaskFrame::init() {
    server = std::make_unique<ScriptedServer>();
    QVERIFY(server->listen());
    // The fallback answer for polls: a test that scripts nothing for GetMsg gets "no SMS". Tests
    // replace it with route() or put single answers ahead of it with enqueue().
    server->route(kGetMsg, noSms());
    // Neither the prompts nor the clock is handed to the frame. They take effect by being alive,
    // so they have to exist before makeFrame() runs.
    prompts = std::make_unique<RecordingPrompts>();
    clock = std::make_unique<FakeClock>();
    sys = std::make_unique<TSysInfo>();
    sys->setGetCodeTime(99); // timers stay quiet; the tests tick by hand unless they set a short period
    sys->AutoGetCode = true;
    sys->setGetKey(TSysInfo::defaultGetKey());
    code = std::make_unique<TCode>();
    // The server's address goes both into TCode and, below, into rootUrl, so that requests built
    // from either one stay on the local server.
    code->setmHost(server->baseUrl());
    user = std::make_unique<tUserInfo>();
    qv::app().sysInfo = sys.get();
    qv::app().code = code.get();
    qv::app().user = user.get();
    qv::app().rootUrl = server->baseUrl();
    // pollingCadenceAndCounter checks that this exact text comes back as the Cookie header of a
    // poll.
    qv::app().sessionCookie = QStringLiteral("ASP.NET_SessionId=abc");
}

// Teardown order matters. The frame goes first, while its globals are still valid; then the
// globals are cleared, so that none of them points to a deleted object; the server goes last,
// after whatever could still be talking to it.
void TestNumberTaskFrame::cleanup() {
    frame.reset();
    qv::app().sysInfo = nullptr;
    qv::app().code = nullptr;
    qv::app().user = nullptr;
    qv::app().rootUrl.clear();
    qv::app().sessionCookie.clear();
    code.reset();
    sys.reset();
    clock.reset();
    prompts.reset();
    server.reset();
}

// Settings in sys must be changed before this call: startState reads the tip and the timer
// interval straight after it and expects them to reflect AutoGetCode and the chosen period. The
// polling timer is already running on return for types 0 and 2.
Tframemob *TestNumberTaskFrame::makeFrame(int type, bool block) {
    frame = std::make_unique<Tframemob>();
    // The object name is the frame's identity towards its owner: removeRequested carries it, and
    // releaseAndBlacklist expects "task1" there.
    frame->setObjectName(QStringLiteral("task1"));
    frame->HideSend(quint8(type));
    frame->setNumber(kNumber);
    // This id is what the request bodies carry as "pid", or "PID" when blacklisting. It travels as
    // a JSON string, not as a number.
    frame->setSPid(QStringLiteral("17"));
    frame->setBlock(block);
    frame->setProjectName(QStringLiteral("测试项目"));
    return frame.get();
}

// The type is the value given to HideSend: 0 shows the code row, 1 the send row, 2 both. Polling
// goes with the code row, so a send-only frame leaves its SMS timer stopped.
void TestNumberTaskFrame::layouts_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("sendShown");
    QTest::addColumn<bool>("codeShown");
    QTest::addColumn<bool>("polling");
    QTest::newRow("receive") << 0 << 74 << false << true << true;
    QTest::newRow("send") << 1 << 104 << true << false << false;
    QTest::newRow("both") << 2 << 135 << true << true << true;
}

void TestNumberTaskFrame::layouts() {
    QFETCH(int, type);
    QFETCH(int, height);
    QFETCH(bool, sendShown);
    QFETCH(bool, codeShown);
    QFETCH(bool, polling);
    Tframemob *f = makeFrame(type);
    QCOMPARE(f->height(), height);
    // isHidden() is used because the frame has not been shown yet: isVisible() would be false for
    // all of its children, whatever the layout chose. The lookup goes by object name, so renaming
    // one of these widgets yields a null pointer and a crash here, not a failed comparison.
    for (const char *name : {"Label4", "edtsms", "btnsend", "Label6", "cborecv"})
        QCOMPARE(!f->findChild<QWidget *>(name)->isHidden(), sendShown);
    for (const char *name : {"Label2", "pnlcode", "Memo1", "lblget"})
        QCOMPARE(!f->findChild<QWidget *>(name)->isHidden(), codeShown);
    QCOMPARE(f->trmget()->isActive(), polling);
    QCOMPARE(f->task()->protype(), quint8(type));
    QCOMPARE(f->gb->title(), QStringLiteral("测试项目"));
    QCOMPARE(f->edtmob->text(), kNumber);
    // Laid out at full width: the code row keeps to the bottom of the frame, nothing lies outside it.
    f->resize(633, f->height());
    f->show();
    QApplication::processEvents();
    for (QWidget *w : f->gb->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Hidden widgets keep whatever geometry they last had, which may lie outside the frame in
        // this layout, so they are left out of the check.
        if (w->isHidden()) continue;
        // Child positions are relative to the group box. mapTo() turns them into frame coordinates
        // before they are compared with the frame's own rectangle.
        const QRect r(w->mapTo(f, QPoint(0, 0)), w->size());
        QVERIFY2(f->rect().contains(r), qPrintable(w->objectName()));
    }
    if (codeShown) {
        // The lower edge of the code panel in frame coordinates. At most 12 pixels may remain
        // below it, so a frame that grows without its code row moving down fails here.
        const int codeBottom = f->pnlcode->mapTo(f, QPoint(0, f->pnlcode->height())).y();
        QVERIFY2(f->height() - codeBottom <= 12, qPrintable(QString::number(f->height() - codeBottom)));
    }
}

// The receiving numbers come as one comma-separated string. An empty string must give an empty
// list, not a single blank entry, which a plain split would produce.
void TestNumberTaskFrame::setRecvMob_data() {
    QTest::addColumn<QString>("recv");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("two") << "10690001,10690002" << QStringList{"10690001", "10690002"};
    QTest::newRow("one") << "10690001" << QStringList{"10690001"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestNumberTaskFrame::setRecvMob() {
    QFETCH(QString, recv);
    QFETCH(QStringList, items);
    Tframemob *f = makeFrame(2);
    f->SetRecvMob(recv);
    QStringList got;
    for (int i = 0; i < f->cborecv->count(); ++i)
        got << f->cborecv->itemText(i);
    QCOMPARE(got, items);
    // The first number is preselected, because the current item is what a send uses as its
    // receiver. An empty combo box reports index -1.
    QCOMPARE(f->cborecv->currentIndex(), items.isEmpty() ? -1 : 0);
}

void TestNumberTaskFrame::startState_data() {
    QTest::addColumn<bool>("autoGet");
    QTest::addColumn<QString>("tip");
    QTest::newRow("auto on") << true << QStringLiteral("正在获取验证码，请稍后...");
    QTest::newRow("auto off") << false << QStringLiteral("没有打开自动提取验证码，可在“参数设置”中进行设置");
}

// Checks a frame before its first poll. Switching code extraction off changes the tip and nothing
// else tested here: the poll timer runs in both rows, since SMS texts are still fetched.
void TestNumberTaskFrame::startState() {
    QFETCH(bool, autoGet);
    QFETCH(QString, tip);
    sys->AutoGetCode = autoGet;
    sys->setGetCodeTime(3);
    Tframemob *f = makeFrame(0);
    QCOMPARE(f->lbltip->text(), tip);
    QCOMPARE(f->lblget->text(), QStringLiteral("获取验证码"));
    // The setting is in seconds and the timer in milliseconds, so 3 becomes 3000.
    QCOMPARE(f->trmget()->interval(), 3000);
    QVERIFY(f->trmget()->isActive());
    QVERIFY(!f->tmrsend()->isActive());
    QCOMPARE(f->btnsend->text(), QStringLiteral("发送短信"));
    QCOMPARE(f->Memo1->toPlainText(), QString());
}

// Lets the real timer do the polling instead of tick(), since the spacing between polls is what is
// being measured.
void TestNumberTaskFrame::pollingCadenceAndCounter() {
    // Each answer takes a while: a poll armed only after the answer comes a whole period after it, so two
    // polls lie at least the period and the answer's delay apart (a fixed-rate timer would poll every
    // period).
    const int delayMs = 500;
    server->route(kGetMsg, ScriptedResponse::delayed(delayMs, noSms()));
    sys->setGetCodeTime(1);
    Tframemob *f = makeFrame(0);
    // With a period of 1 s and answers that take 0.5 s, the three polls arrive after about 1, 2.5
    // and 4 seconds, well inside the 10 second limit.
    QVERIFY(server->waitForRequests(3, 10000));
    const QList<qvtest::RecordedRequest> reqs = server->requestsTo(kGetMsg);
    QVERIFY(reqs.size() >= 3);
    // Compared as text, not as parsed JSON, so the order of the keys and the quoting of the
    // numbers are part of what is checked.
    QCOMPARE(reqs.first().bodyText(), QString("{\"o\":\"1\",\"pid\":\"17\",\"mobienum\":\"13800000001\"}"));
    QCOMPARE(reqs.first().header("Cookie"), QByteArray("ASP.NET_SessionId=abc"));
    QCOMPARE(reqs.first().method, QByteArray("POST"));
    // A coarse timer may fire up to 5 % early.
    for (int i = 1; i < reqs.size(); ++i) {
        const qint64 gap = reqs.at(i).receivedMs - reqs.at(i - 1).receivedMs;
        // 950 is the 1000 ms period less 5 %, so with the 500 ms delay two polls must lie at least
        // 1450 ms apart. A fixed-rate timer would give about 1000 and fail.
        QVERIFY2(gap >= 950 + delayMs, qPrintable(QString::number(gap)));
    }
    // Waits for the answer to the latest poll, because the timer returns to the normal period,
    // checked below, once that answer is in.
    QTRY_COMPARE(f->task()->busy(), false);
    QCOMPARE(f->lblget->text(), QStringLiteral("第%1次获取中").arg(f->task()->pollCount()));
    // Counter and request count agree here because each answer arrives before the next tick. When
    // a tick finds a poll still in flight the counter runs ahead, as pollSkippedWhileBusy shows.
    QCOMPARE(f->task()->pollCount(), int(server->requestsTo(kGetMsg).size()));
    QCOMPARE(f->trmget()->interval(), 1000);
    QVERIFY(f->trmget()->isActive());
}

void TestNumberTaskFrame::pollSkippedWhileBusy() {
    server->route(kGetMsg, ScriptedResponse::hang());
    Tframemob *f = makeFrame(0);
    tick(f);
    QCOMPARE(f->lblget->text(), QStringLiteral("第1次获取中"));
    QCOMPARE(f->trmget()->interval(), TMobTask::RetryMs);
    QVERIFY(f->trmget()->isActive());
    QVERIFY(server->waitForRequests(1));
    tick(f);
    QCOMPARE(f->lblget->text(), QStringLiteral("第2次获取中"));
    // The hung poll ends; the task's next poll is the second request to arrive: the skipped tick sent none.
    server->route(kGetMsg, noSms());
    server->closeAllConnections();
    QTRY_VERIFY(!f->task()->busy());
    tick(f);
    QVERIFY(server->waitForRequests(2));
    QCOMPARE(server->requestCount(), 2);
}

// The limit is inclusive: 5 x 60 x 1000 = 300000 ms ends the task, while 299999 still polls.
void TestNumberTaskFrame::fiveMinuteEnd_data() {
    QTest::addColumn<qint64>("age");
    QTest::addColumn<bool>("ends");
    QTest::newRow("just before") << qint64(299999) << false;
    QTest::newRow("at five minutes") << qint64(300000) << true;
    QTest::newRow("long after") << qint64(3600000) << true;
}

void TestNumberTaskFrame::fiveMinuteEnd() {
    QFETCH(qint64, age);
    QFETCH(bool, ends);
    Tframemob *f = makeFrame(0);
    clock->advance(age);
    tick(f);
    if (!ends) {
        QCOMPARE(f->lblget->text(), QStringLiteral("第1次获取中"));
        QVERIFY(server->waitForRequests(1));
        return;
    }
    QCOMPARE(f->lblget->text(), QStringLiteral("任务已结束"));
    QVERIFY(!f->lblget->isEnabled());
    QCOMPARE(f->Memo1->toPlainText(), endLines());
    QVERIFY(!f->trmget()->isActive());
    // Nothing in flight and no timer left: no request can come.
    QVERIFY(!f->task()->busy());
    QCOMPARE(server->requestCount(), 0);
    // A stray tick later changes nothing.
    tick(f);
    QCOMPARE(f->Memo1->toPlainText(), endLines());
}

void TestNumberTaskFrame::lateReplyAfterEnd() {
    // A poll still unanswered when the task ends: its late answer neither re-arms the timer nor repeats the
    // end.
    server->route(kGetMsg, ScriptedResponse::delayed(300, noSms()));
    Tframemob *f = makeFrame(0);
    tick(f);
    QVERIFY(server->waitForRequests(1));
    // The fake clock jumps past the task's life while the reply is still held back for 300 ms of
    // real time, which puts the end of the task between a request and its answer.
    clock->advance(TMobTask::TaskLifeMs);
    tick(f);
    QCOMPARE(f->lblget->text(), QStringLiteral("任务已结束"));
    // busy() falls when the late answer has been dealt with. Checking the timer before that would
    // prove nothing about the late answer.
    QTRY_VERIFY(!f->task()->busy());
    QVERIFY(!f->trmget()->isActive());
    QCOMPARE(f->Memo1->toPlainText(), endLines());
}

void TestNumberTaskFrame::blockFalseStopsAfterFirstSms() {
    server->route(kGetMsg, sms(QStringLiteral("【淘宝】您的验证码是483920，5分钟内有效。")));
    Tframemob *f = makeFrame(0, false);
    tick(f);
    QTRY_COMPARE(f->lblget->text(), QStringLiteral("已获取"));
    QVERIFY(!f->lblget->isEnabled());
    QVERIFY(!f->trmget()->isActive());
    QCOMPARE(f->Memo1->toPlainText(), QStringLiteral("【淘宝】您的验证码是483920，5分钟内有效。"));
    QCOMPARE(f->codeLabels().size(), 1);
    QCOMPARE(f->codeLabels().first()->text(), QStringLiteral("483920  "));
    QVERIFY(f->lbltip->isHidden());
    // The poll that brought the SMS has ended and no timer is left: nothing more is asked.
    QVERIFY(!f->task()->busy());
    QCOMPARE(server->requestCount(), 1);
}

void TestNumberTaskFrame::blockTrueKeepsPolling() {
    // Queued answers are used up in order, one per poll, so the first tick gets 1111 and the
    // second 2222.
    server->enqueue(kGetMsg, sms(QStringLiteral("验证码1111")));
    server->enqueue(kGetMsg, sms(QStringLiteral("验证码2222")));
    Tframemob *f = makeFrame(0, true);
    tick(f);
    QTRY_COMPARE(f->codeLabels().size(), 1);
    // With block set, an SMS does not end the task: the timer stays armed and the label keeps the
    // poll count instead of changing to the "got it" text.
    QVERIFY(f->trmget()->isActive());
    QCOMPARE(f->lblget->text(), QStringLiteral("第1次获取中"));
    tick(f);
    QTRY_COMPARE(f->codeLabels().size(), 2);
    QCOMPARE(f->Memo1->toPlainText(), QStringLiteral("验证码1111\n验证码2222"));
    QCOMPARE(f->codeLabels().at(0)->text(), QStringLiteral("1111  "));
    QCOMPARE(f->codeLabels().at(1)->text(), QStringLiteral("2222  "));
    // Laid out left to right in arrival order.
    f->resize(633, 135);
    f->show();
    // The labels get their final positions when the event loop handles the show and the layout,
    // hence the retrying check.
    QTRY_VERIFY(f->codeLabels().at(0)->x() < f->codeLabels().at(1)->x());
    QVERIFY(f->trmget()->isActive());
    QCOMPARE(f->lblget->text(), QStringLiteral("第2次获取中"));
}

// The service may send the SMS text percent-encoded as UTF-8: the opening bracket 【 arrives as
// %E3%80%90. It must be decoded before both display and extraction, or the memo and the search for
// 7351 would see the escapes.
void TestNumberTaskFrame::percentEncodedSms() {
    const QByteArray text = QStringLiteral("【京东】验证码：7351，请勿泄露").toUtf8().toPercentEncoding();
    // Written by hand to fix the exact bytes on the wire. The inner JSON sits inside a string, so
    // its quotes are escaped once for that string and once more for the C++ literal.
    const QByteArray body = "{\"d\":\"{\\\"code\\\":0,\\\"data\\\":\\\"" + text + "\\\"}\"}";
    server->route(kGetMsg, ScriptedResponse::ok(body));
    Tframemob *f = makeFrame(0);
    tick(f);
    QTRY_COMPARE(f->Memo1->toPlainText(), QStringLiteral("【京东】验证码：7351，请勿泄露"));
    QCOMPARE(f->codeLabels().size(), 1);
    QCOMPARE(f->codeLabels().first()->text(), QStringLiteral("7351  "));
}

// With extraction off the SMS text still reaches the memo, but no code label is made, and the tip
// stays visible to point to the setting.
void TestNumberTaskFrame::autoGetCodeOff() {
    sys->AutoGetCode = false;
    server->route(kGetMsg, sms(QStringLiteral("您的验证码是5555")));
    Tframemob *f = makeFrame(0);
    tick(f);
    QTRY_COMPARE(f->Memo1->toPlainText(), QStringLiteral("您的验证码是5555"));
    QVERIFY(f->codeLabels().isEmpty());
    QVERIFY(!f->lbltip->isHidden());
    QCOMPARE(f->lbltip->text(), QStringLiteral("没有打开自动提取验证码，可在“参数设置”中进行设置"));
}

void TestNumberTaskFrame::smsWithoutCode() {
    server->route(kGetMsg, sms(QStringLiteral("您好，欢迎注册")));
    Tframemob *f = makeFrame(0);
    tick(f);
    QTRY_COMPARE(f->Memo1->toPlainText(), QStringLiteral("您好，欢迎注册"));
    QVERIFY(f->codeLabels().isEmpty());
    QVERIFY(!f->lbltip->isHidden());
    QCOMPARE(f->lblget->text(), QStringLiteral("已获取"));
    // Polling has stopped: the tip says the SMS held no code instead of promising one.
    QCOMPARE(f->lbltip->text(), QStringLiteral("短信中没有找到验证码，请查看短信内容"));
}

void TestNumberTaskFrame::failedPoll_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("http 500") << 0;
    QTest::newRow("html page") << 1;
    QTest::newRow("closed connection") << 2;
    QTest::newRow("d without object") << 3;
}

void TestNumberTaskFrame::failedPoll() {
    QFETCH(int, kind);
    // Indexed by the "kind" column, so this order has to match the rows of failedPoll_data. The
    // last entry is well-formed JSON whose "d" is the text 0 instead of an object, and it must
    // count as a failure just like a broken connection.
    const ScriptedResponse bad[] = {ScriptedResponse::withStatus(500, "<html>error</html>"),
                                    ScriptedResponse::ok("<html>busy</html>", "text/html"),
                                    ScriptedResponse::closeWithoutReply(),
                                    ScriptedResponse::d(QStringLiteral("0"))};
    server->route(kGetMsg, bad[kind]);
    Tframemob *f = makeFrame(0);
    tick(f);
    QTRY_VERIFY(!f->task()->busy());
    // Polling goes on at the retry period, and the label says the poll failed.
    QVERIFY(f->trmget()->isActive());
    QCOMPARE(f->trmget()->interval(), TMobTask::RetryMs);
    QCOMPARE(f->lblget->text(), QStringLiteral("第1次获取失败"));
    QVERIFY(f->lblget->isEnabled());
    QVERIFY(prompts->entries.isEmpty()); // no message
    // The next poll fails too: the label keeps saying so while it runs.
    tick(f);
    QCOMPARE(f->lblget->text(), QStringLiteral("第1次获取失败"));
    // The label moves from failure 1 to failure 2 when the second answer has failed, so the count
    // it shows in between is that of the previous poll.
    QTRY_COMPARE(f->lblget->text(), QStringLiteral("第2次获取失败"));
    QTRY_VERIFY(!f->task()->busy());
    // A poll that gets through ends the failure and polling goes on at the normal period.
    server->route(kGetMsg, noSms());
    // Clicking the label polls at once, without waiting for the timer. This is the third poll, so
    // the counter shows 3, and the period goes from RetryMs back to 99 s, that is 99000 ms.
    QTest::mouseClick(f->lblget, Qt::LeftButton);
    QTRY_COMPARE(f->lblget->text(), QStringLiteral("第3次获取中"));
    QTRY_VERIFY(!f->task()->busy());
    QVERIFY(f->trmget()->isActive());
    QCOMPARE(f->trmget()->interval(), 99000);
    QVERIFY(!f->task()->pollFailed());
}

void TestNumberTaskFrame::lostSmsFoundInRecords_data() {
    QTest::addColumn<bool>("block");
    QTest::newRow("one sms") << false;
    QTest::newRow("block") << true;
}

void TestNumberTaskFrame::lostSmsFoundInRecords() {
    // The service handed the SMS out with a poll whose reply was lost; the records still hold it.
    QFETCH(bool, block);
    server->route(kGetMsg, ScriptedResponse::closeWithoutReply());
    const QJsonArray rows{
        QJsonObject{
            {"Mob", kNumber}, {"SMS", QStringLiteral("您的验证码是135790")}, {"AddTime", "/Date(0)/"}},
        QJsonObject{
            {"Mob", "13900000000"}, {"SMS", QStringLiteral("别的号码 111111")}, {"AddTime", "/Date(0)/"}}};
    server->route(kRecords, inner({{"total", 2}, {"data", rows}}));
    Tframemob *f = makeFrame(0, block);
    tick(f);
    QTRY_COMPARE(f->Memo1->toPlainText(), QStringLiteral("您的验证码是135790"));
    QTRY_COMPARE(f->codeLabels().size(), 1);
    QCOMPARE(f->codeLabels().first()->text().trimmed(), QStringLiteral("135790"));
    const QJsonObject body = QJsonDocument::fromJson(server->requestsTo(kRecords).first().body).object();
    QCOMPARE(body.value("keywords").toString(), kNumber);
    // The service's one date form, whatever the user's locale.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}/\\d{1,2}/\\d{1,2}( \\d{1,2}:\\d{2}:\\d{2})?$"))
                 .match(body.value("Time").toString())
                 .hasMatch(),
             qPrintable(body.value("Time").toString()));
    QCOMPARE(body.keys().size(), 6);
    QCOMPARE(f->lblget->text(), block ? QStringLiteral("第1次获取失败") : QStringLiteral("已获取"));
    QCOMPARE(f->trmget()->isActive(), block);
    // Shown once: a second failed poll finds the same record and adds nothing.
    if (block) {
        tick(f);
        QTRY_COMPARE(server->requestsTo(kRecords).size(), 2);
        QTRY_VERIFY(!f->task()->busy());
        QCOMPARE(f->Memo1->toPlainText(), QStringLiteral("您的验证码是135790"));
    }
}

// The tip has to follow the end of the task as well; otherwise a frame without any code would go
// on saying that it is fetching one.
void TestNumberTaskFrame::endedTaskTip() {
    Tframemob *f = makeFrame(0);
    QCOMPARE(f->lbltip->text(), QStringLiteral("正在获取验证码，请稍后..."));
    clock->advance(TMobTask::TaskLifeMs);
    tick(f);
    QCOMPARE(f->lblget->text(), QStringLiteral("任务已结束"));
    QCOMPARE(f->lbltip->text(), QStringLiteral("任务已结束"));
}

void TestNumberTaskFrame::newSmsShownFromItsStart() {
    const QString first = QStringLiteral("第一条短信 验证码111111 ") + QString(200, QChar(u'长'));
    const QString second = QStringLiteral("第二条短信 验证码222222 ") + QString(200, QChar(u'长'));
    Tframemob *f = makeFrame(0, true);
    f->resize(633, f->height());
    f->show();
    server->route(kGetMsg, sms(first));
    tick(f);
    QTRY_COMPARE(f->Memo1->toPlainText(), first);
    QCOMPARE(tipText(f->Memo1->toolTip()), first);
    QTRY_VERIFY(!f->task()->busy());
    server->route(kGetMsg, sms(second));
    tick(f);
    QTRY_COMPARE(f->task()->smsTexts().size(), 2);
    QApplication::processEvents();
    QCOMPARE(tipText(f->Memo1->toolTip()), first + "\n" + second);
    // The top line of the box is the newest SMS's first line.
    const QTextCursor top = f->Memo1->cursorForPosition(QPoint(2, 2));
    QCOMPARE(top.block().text(), second);
    QCOMPARE(top.positionInBlock() < 5, true);
}

void TestNumberTaskFrame::smsEntryHasRoom() {
    Tframemob *f = makeFrame(2);
    // Fills the combo box with two 12-digit numbers, so that the entry has to share its row with a
    // box holding realistic content.
    f->SetRecvMob(QStringLiteral("106900000001,106900000002"));
    f->resize(633, f->height());
    f->show();
    QApplication::processEvents();
    // The pixel width of the placeholder text in the entry's own font is the least width at which
    // the hint can be read in full.
    const int hint = f->edtsms->fontMetrics().horizontalAdvance(f->edtsms->placeholderText());
    QVERIFY2(f->edtsms->width() >= hint, qPrintable(QString("%1 < %2").arg(f->edtsms->width()).arg(hint)));
}

void TestNumberTaskFrame::copyActions() {
    server->route(kGetMsg, sms(QStringLiteral("验证码246810")));
    Tframemob *f = makeFrame(0);
    QTest::mouseClick(f->pnlcode, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(prompts->lastText(), QStringLiteral("暂无验证码可复制"));
    QCOMPARE(prompts->entries.last().time, 10);
    QTest::mouseClick(f->lbltip, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("暂无验证码可复制"));

    QTest::mouseClick(f->edtmob, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), kNumber);
    QVERIFY(qv::SecretClipboard::isSecret(QGuiApplication::clipboard()->mimeData()));
    QVERIFY(!qv::SecretClipboard::instance().clearPending()); // "复制后自动清除" is off by default
    QCOMPARE(prompts->lastText(), kNumber + QStringLiteral(" 号码已复制"));
    QCOMPARE(prompts->entries.last().time, 10);
    QCOMPARE(f->edtmob->palette().color(QPalette::Text), QColor(Qt::red));

    tick(f);
    QTRY_COMPARE(f->codeLabels().size(), 1);
    QLabel *l = f->codeLabels().first();
    QCOMPARE(l->toolTip(), QStringLiteral("点击复制"));
    QTest::mouseClick(l, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("246810"));
    QVERIFY(qv::SecretClipboard::isSecret(QGuiApplication::clipboard()->mimeData()));
    QCOMPARE(prompts->lastText(), QStringLiteral("246810 验证码已复制"));
    QCOMPARE(prompts->entries.last().time, 10);
    QCOMPARE(l->palette().color(QPalette::WindowText), QColor(Qt::red));

    // With "复制后自动清除" on, each copy is cleared after its time.
    sys->ClearCopy = true;
    QTest::mouseClick(f->edtmob, Qt::LeftButton);
    QVERIFY(qv::SecretClipboard::instance().clearPending());
    sys->ClearCopy = false;
    QTest::mouseClick(l, Qt::LeftButton);
    QVERIFY(!qv::SecretClipboard::instance().clearPending());
}

void TestNumberTaskFrame::memoCopy() {
    Tframemob *f = makeFrame(0);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(f->Memo1->viewport(), Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("还没有短信内容，无法复制"));
    QCOMPARE(prompts->entries.last().time, 1000);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    server->route(kGetMsg, sms(QStringLiteral("验证码1234")));
    tick(f);
    QTRY_COMPARE(f->Memo1->toPlainText(), QStringLiteral("验证码1234"));
    // On the text beside its code (a click on the code picks the code).
    QTest::mouseClick(f->Memo1->viewport(), Qt::LeftButton, {}, qv::ui::charPoint(f->Memo1, 1));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("验证码1234"));
    QVERIFY(qv::SecretClipboard::isSecret(QGuiApplication::clipboard()->mimeData()));
    QCOMPARE(prompts->lastText(), QStringLiteral("短信内容已复制"));
    QCOMPARE(prompts->entries.last().time, 10);
}

// An SMS is the sender's text: markup in it is shown as written, in the box, its tooltip and the code.
void TestNumberTaskFrame::hostileSmsShowsAsText() {
    const QString text =
        QStringLiteral("<b style=\"color:red\">余额 9999</b><a href=\"http://evil.example/\">点此</a>"
                       "<img src=\"file:///etc/hostname\"> 验证码 246810");
    Tframemob *f = makeFrame(0);
    server->route(kGetMsg, sms(text));
    tick(f);
    QTRY_COMPARE(f->Memo1->toPlainText(), text);
    QCOMPARE(tipText(f->Memo1->toolTip()), text);
    auto *code = f->findChild<QLabel *>(QStringLiteral("lblcode1"));
    QVERIFY(code);
    QCOMPARE(code->textFormat(), Qt::PlainText);
    QCOMPARE(code->text().trimmed(), QStringLiteral("246810"));
}

// A very long SMS shows its start in the box and the tooltip, and a click copies the whole of it.
void TestNumberTaskFrame::longSmsShowsItsStart() {
    const QString text = QStringLiteral("验证码135790，") + QString(900000, QLatin1Char('x'));
    Tframemob *f = makeFrame(0);
    f->show();
    server->route(kGetMsg, sms(text));
    tick(f);
    QTRY_VERIFY(!f->Memo1->toPlainText().isEmpty());
    QCOMPARE(f->Memo1->toPlainText(), qv::boundedText(text, qv::ServiceBoxChars));
    QVERIFY(f->Memo1->toPlainText().startsWith(QStringLiteral("验证码135790，")));
    QCOMPARE(tipText(f->Memo1->toolTip()), qv::boundedText(text, qv::ServiceTipChars));
    QCOMPARE(f->task()->memoText(), text); // the task keeps it whole
    QTest::mouseClick(f->Memo1->viewport(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

void TestNumberTaskFrame::sendEmptyText() {
    Tframemob *f = makeFrame(2);
    QTest::mouseClick(f->btnsend, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), QStringLiteral("还没输入短信内容！"));
    QCOMPARE(prompts->entries.last().time, 1500);
    QCOMPARE(f->btnsend->text(), QStringLiteral("发送短信"));
    QVERIFY(!f->task()->smsSent());
    QVERIFY(!f->task()->busy()); // nothing went out
    QCOMPARE(server->requestCount(), 0);
}

// State 1 is final and disables the button. State 2 stops the timer but leaves the button usable.
// 0 and the unknown 9 are treated alike: the send is still under way and the asking goes on.
void TestNumberTaskFrame::sendAndDeliveryState_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("timerOn");
    QTest::newRow("still under way") << 0 << QStringLiteral("发送中(1)...") << true << true;
    QTest::newRow("delivered") << 1 << QStringLiteral("发送成功") << false << false;
    QTest::newRow("failed") << 2 << QStringLiteral("发送失败！") << true << false;
    QTest::newRow("unknown state") << 9 << QStringLiteral("发送中(1)...") << true << true;
}

// Follows one send from the click to its delivery state: the click posts SendSms, an accepted
// reply leaves tmrsend running, and that timer's handler asks GetSendSmsStat, whose code decides
// the button's text and whether the timer goes on.
void TestNumberTaskFrame::sendAndDeliveryState() {
    QFETCH(int, state);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(bool, timerOn);
    sys->setGetCodeTime(3);
    server->route(kSendSms, codeOnly(0));
    server->route(kSendStat, codeOnly(state));
    Tframemob *f = makeFrame(1);
    f->SetRecvMob(QStringLiteral("10690001,10690002"));
    // Quotes and a backslash show that the text is escaped properly in the JSON body: parsing the
    // body must give back exactly this string.
    f->edtsms->setText(QStringLiteral("TD \"退订\" \\ ok"));
    QSignalSpy sendReplied(f->task(), &TMobTask::sendReplied);
    QSignalSpy statReplied(f->task(), &TMobTask::statReplied);
    QTest::mouseClick(f->btnsend, Qt::LeftButton);
    // The button changes and the timer starts during the click itself, before any reply can have
    // been handled.
    QCOMPARE(f->btnsend->text(), QStringLiteral("发送中..."));
    QVERIFY(f->tmrsend()->isActive());
    QTRY_COMPARE(prompts->lastText(), QStringLiteral("短信提交成功,正在检测发送状态！"));
    QCOMPARE(sendReplied.size(), 1);
    // The first argument says whether the reply could be read, the second is the service's code. A
    // readable refusal therefore also reports true.
    QCOMPARE(sendReplied[0], QVariantList({true, 0}));
    QCOMPARE(prompts->entries.last().time, 1500);
    QVERIFY(f->tmrsend()->isActive());

    const QList<qvtest::RecordedRequest> sent = server->requestsTo(kSendSms);
    QCOMPARE(sent.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(sent.first().body).object();
    QCOMPARE(body.value("pid").toString(), QStringLiteral("17"));
    QCOMPARE(body.value("mob").toString(), kNumber);
    // The receiver is the combo box's current entry, here the preselected first of the two
    // numbers.
    QCOMPARE(body.value("recvmob").toString(), QStringLiteral("10690001"));
    QCOMPARE(body.value("msg").toString(), QStringLiteral("TD \"退订\" \\ ok"));
    QVERIFY(sent.first().bodyText().startsWith("{\"pid\":\"17\",\"mob\":"));

    // Fires the delivery timer's handler by hand instead of waiting 3 s. The number in the button
    // text counts the state queries.
    f->task()->tmrsendTimer();
    QCOMPARE(f->btnsend->text(), QStringLiteral("发送中(1)..."));
    QTRY_VERIFY(!f->task()->busy());
    QCOMPARE(server->requestsTo(kSendStat).first().bodyText(),
             QString("{\"pid\":\"17\",\"mob\":\"13800000001\"}"));
    QCOMPARE(f->btnsend->text(), text);
    QCOMPARE(f->btnsend->isEnabled(), enabled);
    QCOMPARE(f->tmrsend()->isActive(), timerOn);
    QCOMPARE(statReplied.size(), 1);
    QCOMPARE(statReplied[0], QVariantList({true, state}));
    if (timerOn) QCOMPARE(f->tmrsend()->interval(), 3000);

    if (enabled) {
        // A later click asks for the state of this send again; it never sends a second SMS.
        QTest::mouseClick(f->btnsend, Qt::LeftButton);
        // The count starts again at 1 for the new round of queries; it does not go on to 2.
        QCOMPARE(f->btnsend->text(), QStringLiteral("发送中(1)..."));
        QVERIFY(f->tmrsend()->isActive());
        QTRY_COMPARE(server->requestsTo(kSendStat).size(), 2);
        QCOMPARE(server->requestsTo(kSendSms).size(), 1);
    }
}

// The negative codes -2 to -5 each have a notice of their own. The -1 row stands for the other
// codes, which share the general failure text.
void TestNumberTaskFrame::sendRefusals_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("notice");
    QTest::newRow("-2") << -2 << QStringLiteral("接收号码不存在于项目指定的号码列表中！");
    QTest::newRow("-3") << -3 << QStringLiteral("任务不存在或已超时,请重新获取号码！");
    QTest::newRow("-4") << -4 << QStringLiteral("余额不足！");
    QTest::newRow("-5") << -5 << QStringLiteral("此项目不支持发送短信！");
    QTest::newRow("other") << -1 << QStringLiteral("短信发送失败！");
}

void TestNumberTaskFrame::sendRefusals() {
    QFETCH(int, code);
    QFETCH(QString, notice);
    server->route(kSendSms, codeOnly(code));
    Tframemob *f = makeFrame(2);
    f->SetRecvMob(QStringLiteral("10690001"));
    f->edtsms->setText(QStringLiteral("hello"));
    QSignalSpy replied(f->task(), &TMobTask::sendReplied);
    QTest::mouseClick(f->btnsend, Qt::LeftButton);
    QTRY_COMPARE(prompts->lastText(), notice);
    QCOMPARE(prompts->entries.last().time, 1500);
    QCOMPARE(replied.size(), 1);
    // A refusal is a reply that could be read, so the first value is true. Compare
    // sendUnreadableReplies, where it is false.
    QCOMPARE(replied[0], QVariantList({true, code}));
    QVERIFY(!f->tmrsend()->isActive());
    QCOMPARE(f->btnsend->text(), QStringLiteral("发送中..."));
    QVERIFY(f->task()->smsSent());
}

// A send clicked while a poll is in flight is held back until that poll is answered, then goes out
// by itself. sendWaiting() is true just for that gap.
void TestNumberTaskFrame::sendWaitsForPollInFlight() {
    server->route(kGetMsg, ScriptedResponse::delayed(300, noSms()));
    server->route(kSendSms, codeOnly(0));
    Tframemob *f = makeFrame(2);
    f->SetRecvMob(QStringLiteral("10690001"));
    f->edtsms->setText(QStringLiteral("hello"));
    tick(f);
    QVERIFY(server->waitForRequests(1));
    QTest::mouseClick(f->btnsend, Qt::LeftButton);
    QCOMPARE(f->btnsend->text(), QStringLiteral("发送中..."));
    QVERIFY(f->task()->sendWaiting());
    QCOMPARE(server->requestsTo(kSendSms).size(), 0);
    // The poll ends, then the SMS goes out.
    QTRY_COMPARE(server->requestsTo(kSendSms).size(), 1);
    QVERIFY(!f->task()->sendWaiting());
    QTRY_COMPARE(prompts->lastText(), QStringLiteral("短信提交成功,正在检测发送状态！"));
    QVERIFY(f->tmrsend()->isActive());
    QVERIFY(f->trmget()->isActive()); // the SMS polling goes on too
}

void TestNumberTaskFrame::sendUnreadableReplies_data() {
    QTest::addColumn<bool>("onSend");
    QTest::newRow("SendSms") << true;
    QTest::newRow("GetSendSmsStat") << false;
}

void TestNumberTaskFrame::sendUnreadableReplies() {
    QFETCH(bool, onSend);
    server->enqueue(onSend ? kSendSms : kSendStat, ScriptedResponse::withStatus(500, "<html>oops</html>"));
    server->route(kSendSms, codeOnly(0));
    server->route(kSendStat, codeOnly(1));
    Tframemob *f = makeFrame(1);
    f->SetRecvMob(QStringLiteral("10690001"));
    f->edtsms->setText(QStringLiteral("hello"));
    QSignalSpy replied(f->task(), onSend ? &TMobTask::sendReplied : &TMobTask::statReplied);
    QTest::mouseClick(f->btnsend, Qt::LeftButton);
    if (!onSend) {
        QTRY_VERIFY(!f->task()->busy());
        f->task()->tmrsendTimer();
    }
    QTRY_COMPARE(replied.size(), 1);
    QCOMPARE(replied[0].value(0).toBool(), false); // no answer that reads
    if (onSend) {
        // The service may have sent and charged it: said so, and its delivery state is asked at once, never
        // a second send.
        QCOMPARE(prompts->entries.first().text, qv::net::unknownOutcomeText(qv::net::CallEffect::Send));
        QCOMPARE(prompts->entries.first().time, 1500);
        QTRY_COMPARE(f->btnsend->text(), QStringLiteral("发送成功"));
        QTest::mouseClick(f->btnsend, Qt::LeftButton);
        QTRY_VERIFY(!f->task()->busy());
        QCOMPARE(server->requestsTo(kSendSms).size(), 1);
    } else {
        QTRY_VERIFY(!f->task()->busy());
        QCOMPARE(prompts->entries.last().time, 1500);
        QVERIFY(!f->tmrsend()->isActive());
        QVERIFY(f->btnsend->isEnabled());
        QCOMPARE(prompts->lastText(), QStringLiteral("查询发送状态失败，请点击按钮重试！"));
        QTest::mouseClick(f->btnsend, Qt::LeftButton);
        QTRY_COMPARE(f->btnsend->text(), QStringLiteral("发送成功"));
        QCOMPARE(server->requestsTo(kSendSms).size(), 1);
    }
}

// The shape of "d" differs between the two calls: DisposeNum answers with JSON inside a string, or
// the text 0 when the session is gone, while BlackList answers with a bare number. Hence the
// column holds a QJsonValue.
void TestNumberTaskFrame::releaseAndBlacklist_data() {
    QTest::addColumn<bool>("blacklist");
    QTest::addColumn<QJsonValue>("d");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("removed");
    QTest::newRow("released") << false
                              << QJsonValue(
                                     QStringLiteral("{\"code\":0,\"money\":\"8.5\",\"lockmoney\":\"1\"}"))
                              << QStringLiteral("释放号码成功！") << true;
    // -1: not (or no longer) this user's number, e.g. after a release whose reply was lost: the frame goes.
    QTest::newRow("released before") << false << QJsonValue(QStringLiteral("{\"code\":-1}"))
                                     << QStringLiteral("该号码已不在您的帐户中，已移除！") << true;
    QTest::newRow("release refused") << false << QJsonValue(QStringLiteral("{\"code\":-2}"))
                                     << QStringLiteral("释放号码失败！") << false;
    QTest::newRow("release, session gone")
        << false << QJsonValue(QStringLiteral("0")) << QStringLiteral("用户没有登陆！") << false;
    QTest::newRow("blacklisted") << true << QJsonValue(1) << QStringLiteral("拉黑成功！") << true;
    QTest::newRow("already blacklisted")
        << true << QJsonValue(2) << QStringLiteral("该号码已经加入黑名单！") << false;
}

// The checks follow the click without waiting, so the request must be complete by the time the
// click handler returns.
void TestNumberTaskFrame::releaseAndBlacklist() {
    QFETCH(bool, blacklist);
    QFETCH(QJsonValue, d);
    QFETCH(QString, notice);
    QFETCH(bool, removed);
    server->route(blacklist ? "/webservice.asmx/BlackList" : "/webservice.asmx/DisposeNum",
                  ScriptedResponse::d(d));
    // A starting balance different from the 8.5 in the release reply, so that an update and a
    // missing update can be told apart.
    user->Money = QStringLiteral("10");
    Tframemob *f = makeFrame(0);
    QSignalSpy removal(f, &Tframemob::removeRequested);
    QSignalSpy fresh(f, &Tframemob::userChanged);
    QSignalSpy account(f, &Tframemob::accountChanged);
    QTest::mouseClick(blacklist ? f->Label5 : f->Label3, Qt::LeftButton);
    QCOMPARE(prompts->lastText(), notice);
    // Whatever changed the account at the service has the panel's figures asked for anew.
    QCOMPARE(account.size(), removed ? 1 : 0);
    QCOMPARE(prompts->entries.last().time, 1000);
    QCOMPARE(removal.size(), removed ? 1 : 0);
    if (removed) QCOMPARE(removal.first().first().toString(), QStringLiteral("task1"));
    const QList<qvtest::RecordedRequest> reqs =
        server->requestsTo(blacklist ? "/webservice.asmx/BlackList" : "/webservice.asmx/DisposeNum");
    QCOMPARE(reqs.size(), 1);
    // The two calls name the phone number differently, "Num" against "mobile", and the release
    // sends no project id.
    QCOMPARE(reqs.first().bodyText(), blacklist ? QString("{\"PID\":\"17\",\"Num\":\"13800000001\"}")
                                                : QString("{\"mobile\":\"13800000001\"}"));
    // A successful release is the one row whose reply carries new figures, so it alone updates the
    // user and emits userChanged. The other rows that remove the frame leave the stored balance at
    // 10.
    if (notice == QStringLiteral("释放号码成功！")) {
        QCOMPARE(user->Money, QStringLiteral("8.5"));
        QCOMPARE(user->LockMoney, QStringLiteral("1"));
        QCOMPARE(fresh.size(), 1);
    } else {
        QCOMPARE(user->Money, QStringLiteral("10"));
        QCOMPARE(fresh.size(), 0);
    }
}

void TestNumberTaskFrame::destroyedMidRequest() {
    server->route(kGetMsg, ScriptedResponse::delayed(200, sms(QStringLiteral("验证码1234"))));
    Tframemob *f = makeFrame(0);
    tick(f);
    QVERIFY(server->waitForRequests(1));
    QVERIFY(f->task()->busy());
    frame.reset(); // destroyed while its poll is in flight
    // The poster ended unnoticed; a new frame works as usual. Its reply is held longer than the old one,
    // whose delay began earlier: by the time the new code shows, the late reply has come and gone without a
    // word.
    server->route(kGetMsg, ScriptedResponse::delayed(250, sms(QStringLiteral("验证码9876"))));
    Tframemob *g = makeFrame(0);
    tick(g);
    QTRY_COMPARE(g->codeLabels().size(), 1);
    QVERIFY(prompts->entries.isEmpty());
}

void TestNumberTaskFrame::codeAlertOncePerSms() {
    // The service hands out the same SMS on the next poll, then a new one.
    RecordingNotifier notifier;
    server->enqueue(kGetMsg, sms(QStringLiteral("您的验证码是481503")));
    server->enqueue(kGetMsg, sms(QStringLiteral("您的验证码是481503")));
    server->enqueue(kGetMsg, sms(QStringLiteral("新的验证码是902211")));
    Tframemob *f = makeFrame(0, true);
    tick(f);
    QTRY_COMPARE(f->codeLabels().size(), 1);
    QCOMPARE(notifier.entries.size(), 1);
    QCOMPARE(notifier.entries[0].title, QStringLiteral("测试项目  ") + kNumber);
    QCOMPARE(notifier.entries[0].body, QStringLiteral("验证码：481503"));
    QCOMPARE(notifier.sounds, 1);

    tick(f);
    QTRY_COMPARE(f->codeLabels().size(), 2); // shown again, as the service sent it
    QCOMPARE(notifier.entries.size(), 1);    // but not told again
    QCOMPARE(notifier.sounds, 1);

    tick(f);
    QTRY_COMPARE(f->codeLabels().size(), 3);
    QCOMPARE(notifier.bodies(), (QStringList{"验证码：481503", "验证码：902211"}));
    QCOMPARE(notifier.sounds, 2);
    // Both of this frame's: the later one replaces the earlier on the desktop.
    QVERIFY(!notifier.entries[0].tag.isEmpty());
    QCOMPARE(notifier.entries[1].tag, notifier.entries[0].tag);
    // Their "复制" copies each one's own code, as a secret.
    notifier.entries[0].copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("481503"));
    QVERIFY(qv::SecretClipboard::isSecret(QGuiApplication::clipboard()->mimeData()));
    // Nothing of this is copied unless asked for.
    QVERIFY(!prompts->texts().join(' ').contains(QStringLiteral("已复制")));
}

// The three switches are independent of one another, so the rows include sound alone and copying
// alone as well as all and none.
void TestNumberTaskFrame::codeAlertSwitches_data() {
    QTest::addColumn<bool>("notify");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<bool>("copy");
    QTest::newRow("defaults") << true << true << false;
    QTest::newRow("everything") << true << true << true;
    QTest::newRow("nothing") << false << false << false;
    QTest::newRow("copy only") << false << false << true;
    QTest::newRow("sound only") << false << true << false;
}

void TestNumberTaskFrame::codeAlertSwitches() {
    QFETCH(bool, notify);
    QFETCH(bool, sound);
    QFETCH(bool, copy);
    sys->NotifyCode = notify;
    sys->CodeSound = sound;
    sys->AutoCopyCode = copy;
    RecordingNotifier notifier;
    // A marker, so that the rows without auto-copy can prove that the clipboard was not touched.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    server->route(kGetMsg, sms(QStringLiteral("您的验证码是246810")));
    Tframemob *f = makeFrame(0);
    tick(f);
    QTRY_COMPARE(f->codeLabels().size(), 1);
    QCOMPARE(notifier.entries.size(), notify ? 1 : 0);
    // With auto-copy on, the notification says that the code is already on the clipboard;
    // otherwise it shows the code alone.
    if (notify)
        QCOMPARE(notifier.entries[0].body,
                 copy ? QStringLiteral("验证码：246810（已复制）") : QStringLiteral("验证码：246810"));
    QCOMPARE(notifier.sounds, sound ? 1 : 0);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             copy ? QStringLiteral("246810") : QStringLiteral("before"));
    if (copy) {
        // With the usual copy notice, and the label marked as copied.
        QCOMPARE(prompts->lastText(), QStringLiteral("246810 验证码已复制"));
        QCOMPARE(prompts->entries.last().time, 10);
        QCOMPARE(f->codeLabels().first()->palette().color(QPalette::WindowText), QColor(Qt::red));
    } else {
        QVERIFY(prompts->entries.isEmpty());
    }
}

// An alert needs an extracted code, not just an SMS. The first half has an SMS without one, the
// second an SMS with a code while extraction is off.
void TestNumberTaskFrame::noAlertWithoutCode() {
    RecordingNotifier notifier;
    sys->AutoCopyCode = true;
    server->route(kGetMsg, sms(QStringLiteral("您好，欢迎注册")));
    Tframemob *f = makeFrame(0);
    tick(f);
    QTRY_COMPARE(f->Memo1->toPlainText(), QStringLiteral("您好，欢迎注册"));
    QVERIFY(notifier.entries.isEmpty());
    QCOMPARE(notifier.sounds, 0);
    // Extraction switched off: texts come, codes do not, and nothing is told.
    sys->AutoGetCode = false;
    // A second frame beside the first, held locally. It is destroyed when the function returns,
    // before cleanup() clears the globals it relies on.
    std::unique_ptr<Tframemob> g = std::make_unique<Tframemob>();
    g->setNumber(QStringLiteral("13800000002"));
    server->route(kGetMsg, sms(QStringLiteral("您的验证码是5555")));
    tick(g.get());
    QTRY_COMPARE(g->Memo1->toPlainText(), QStringLiteral("您的验证码是5555"));
    QVERIFY(notifier.entries.isEmpty());
    QCOMPARE(notifier.sounds, 0);
}

// Two frames share one clipboard, so the code that arrived last is the one left on it.
void TestNumberTaskFrame::autoCopyNewestWins() {
    sys->AutoCopyCode = true;
    RecordingNotifier notifier;
    // Both frames poll the same endpoint, so the queue order decides who gets which code. Ticking
    // g only after f shows its label makes sure that f takes 111111.
    server->enqueue(kGetMsg, sms(QStringLiteral("您的验证码是111111")));
    server->enqueue(kGetMsg, sms(QStringLiteral("您的验证码是222222")));
    Tframemob *f = makeFrame(0);
    auto g = std::make_unique<Tframemob>();
    g->setObjectName(QStringLiteral("task2"));
    g->HideSend(0);
    g->setNumber(QStringLiteral("13800000002"));
    g->setProjectName(QStringLiteral("测试项目"));
    tick(f);
    QTRY_COMPARE(f->codeLabels().size(), 1);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("111111"));
    tick(g.get());
    QTRY_COMPARE(g->codeLabels().size(), 1);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("222222"));
    QCOMPARE(prompts->texts(), (QStringList{"111111 验证码已复制", "222222 验证码已复制"}));
    // One notification each, each naming its own number.
    QCOMPARE(notifier.entries.size(), 2);
    QVERIFY(notifier.entries[0].title.endsWith(kNumber));
    QVERIFY(notifier.entries[1].title.endsWith(QStringLiteral("13800000002")));
}

void TestNumberTaskFrame::notificationClickAsksForTheFrame() {
    RecordingNotifier notifier;
    server->route(kGetMsg, sms(QStringLiteral("您的验证码是246810")));
    Tframemob *f = makeFrame(0);
    QSignalSpy shown(f, &Tframemob::showRequested);
    tick(f);
    QTRY_COMPARE(notifier.entries.size(), 1);
    QCOMPARE(shown.size(), 0);
    // Runs the action stored with the notification. It emits showRequested, and bringing the frame
    // into view is left to whoever listens.
    notifier.entries[0].click();
    QCOMPARE(shown.size(), 1);
    // A click after the frame has gone does nothing.
    frame.reset();
    notifier.entries[0].click();
}

void TestNumberTaskFrame::marksShowWhy_data() {
    QTest::addColumn<bool>("smart");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("other"); // another code-like token, marked as one to pick
    QTest::newRow("smart") << true << QStringLiteral("【北辰银行】您尾号6621卡验证码：731592，请勿泄露。")
                           << "731592"
                           << "验证码"
                           << "6621";
    QTest::newRow("plain") << false << QStringLiteral("6621 请输入验证码：731592") << "731592"
                           << "验证码"
                           << "6621";
    // Markup in a text is text: shown as it came, and marked all the same.
    // Line breaks as CR LF or CR: one break each in the box, and the marks still on their characters.
    QTest::newRow("CR LF") << true
                           << QStringLiteral("【某】\r\n订单 88213045\r\r\n验证码：731592\r\n尾号 6621")
                           << "731592"
                           << "验证码"
                           << "88213045";
    QTest::newRow("markup is text") << true << QStringLiteral("<b>验证码</b> 4821 <i>1234</i>") << "4821"
                                    << "验证码"
                                    << "1234";
}

void TestNumberTaskFrame::marksShowWhy() {
    QFETCH(bool, smart);
    QFETCH(QString, text);
    QFETCH(QString, code);
    QFETCH(QString, keyword);
    QFETCH(QString, other);
    sys->SmartCode = smart;
    server->route(kGetMsg, sms(text));
    Tframemob *f = makeFrame(0);
    tick(f);
    QTRY_COMPARE(f->codeLabels().size(), 1);
    QCOMPARE(f->codeLabels().first()->text(), code + QStringLiteral("  "));
    QString shown = text;
    QCOMPARE(f->Memo1->toPlainText(), shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                          .replace(QLatin1Char('\r'), QLatin1Char('\n')));
    const QTextEdit::ExtraSelection *c = markOver(f->Memo1, code);
    QVERIFY(isBold(c));
    QCOMPARE(c->format.foreground().color(), QColor(Qt::blue));
    QVERIFY(isBold(markOver(f->Memo1, keyword)));
    const QTextEdit::ExtraSelection *o = markOver(f->Memo1, other);
    QVERIFY(o && !isBold(o));
    QCOMPARE(o->format.underlineStyle(), QTextCharFormat::DotLine);
}

void TestNumberTaskFrame::clickPicksAnotherToken() {
    sys->SmartCode = true;
    const QString text = QStringLiteral("您尾号6621卡验证码：731592，请勿泄露。");
    server->route(kGetMsg, sms(text));
    Tframemob *f = makeFrame(0);
    f->resize(633, 74);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    tick(f);
    QTRY_COMPARE(f->codeLabels().size(), 1);

    // Beside a token the click copies the whole text, as ever.
    QTest::mouseClick(f->Memo1->viewport(), Qt::LeftButton, {},
                      qv::ui::charPoint(f->Memo1, text.indexOf(QStringLiteral("请"))));
    QCOMPARE(prompts->lastText(), QStringLiteral("短信内容已复制"));
    QCOMPARE(QGuiApplication::clipboard()->text(), text);

    // On another token it makes that the code, copied as a click on the code label copies.
    QTest::mouseClick(f->Memo1->viewport(), Qt::LeftButton, {},
                      qv::ui::charPoint(f->Memo1, text.indexOf(QStringLiteral("6621")) + 1));
    QCOMPARE(f->codeLabels().size(), 1);
    QCOMPARE(f->codeLabels().first()->text(), QStringLiteral("6621  "));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("6621"));
    QCOMPARE(prompts->lastText(), QStringLiteral("6621 验证码已复制"));
    QCOMPARE(f->codeLabels().first()->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(isBold(markOver(f->Memo1, QStringLiteral("6621"))));
    QVERIFY(!isBold(markOver(f->Memo1, QStringLiteral("731592"))));
    QVERIFY(!markOver(f->Memo1, QStringLiteral("验证码"))); // the keyword explained the other choice

    // And back: the first choice is one click away.
    QTest::mouseClick(f->Memo1->viewport(), Qt::LeftButton, {},
                      qv::ui::charPoint(f->Memo1, text.indexOf(QStringLiteral("731592")) + 2));
    QCOMPARE(f->codeLabels().first()->text(), QStringLiteral("731592  "));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("731592"));
}

void TestNumberTaskFrame::clickPicksInItsOwnSms() {
    server->enqueue(kGetMsg, sms(QStringLiteral("验证码1111 订单5555")));
    server->enqueue(kGetMsg, sms(QStringLiteral("验证码2222 订单6666")));
    Tframemob *f = makeFrame(0, true);
    f->resize(633, 74);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    tick(f);
    QTRY_COMPARE(f->codeLabels().size(), 1);
    tick(f);
    QTRY_COMPARE(f->codeLabels().size(), 2);
    const QString memo = f->Memo1->toPlainText();
    QTest::mouseClick(f->Memo1->viewport(), Qt::LeftButton, {},
                      qv::ui::charPoint(f->Memo1, memo.indexOf(QStringLiteral("6666")) + 1));
    QCOMPARE(f->codeLabels().at(0)->text(), QStringLiteral("1111  "));
    QCOMPARE(f->codeLabels().at(1)->text(), QStringLiteral("6666  "));
    QVERIFY(isBold(markOver(f->Memo1, QStringLiteral("1111"))));
    QVERIFY(isBold(markOver(f->Memo1, QStringLiteral("6666"))));
}

void TestNumberTaskFrame::clickPicksWithoutExtraction() {
    sys->AutoGetCode = false;
    const QString text = QStringLiteral("验证码 482913");
    server->route(kGetMsg, sms(text));
    Tframemob *f = makeFrame(0);
    f->resize(633, 74);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    tick(f);
    QTRY_COMPARE(f->Memo1->toPlainText(), text);
    QVERIFY(f->codeLabels().isEmpty());
    QVERIFY(!isBold(markOver(f->Memo1, QStringLiteral("482913")))); // nothing was chosen
    QTest::mouseClick(f->Memo1->viewport(), Qt::LeftButton, {}, qv::ui::charPoint(f->Memo1, text.size() - 2));
    QCOMPARE(f->codeLabels().size(), 1);
    QCOMPARE(f->codeLabels().first()->text(), QStringLiteral("482913  "));
    QVERIFY(f->lbltip->isHidden());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("482913"));
}

// An SMS longer than the box shows: the marks and picks work on what is shown.
void TestNumberTaskFrame::marksOnALongSms() {
    sys->SmartCode = true;
    const QString text =
        QStringLiteral("订单 88213045，验证码：482913，") + QString(3 * qv::ServiceBoxChars, QChar(u'好'));
    server->route(kGetMsg, sms(text));
    Tframemob *f = makeFrame(0);
    f->resize(633, 74);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    tick(f);
    QTRY_COMPARE(f->codeLabels().size(), 1);
    QVERIFY(f->Memo1->toPlainText().size() <= qv::ServiceBoxChars);
    QVERIFY(isBold(markOver(f->Memo1, QStringLiteral("482913"))));
    QTest::mouseClick(f->Memo1->viewport(), Qt::LeftButton, {}, qv::ui::charPoint(f->Memo1, 4));
    QCOMPARE(f->codeLabels().first()->text(), QStringLiteral("88213045  "));
}

// Supplies main(), with a QApplication for the widgets. The generated .moc file has to be included
// after the class because a Q_OBJECT class declared in a .cpp file gets its meta-object code from
// there.
QTEST_MAIN(TestNumberTaskFrame)
#include "tst_NumberTaskFrame.moc"
