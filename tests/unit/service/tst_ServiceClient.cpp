// TCode's request and wait steps against a scripted loopback server: what it sends, how replies of every kind
// end a call, and the guarantees around a cancelled call.
#include "ScriptedServer.h"
#include "core/service/ServiceClient.h"
#include "core/service/WaitStep.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using CallFn = std::function<void(TCode &)>;
Q_DECLARE_METATYPE(CallFn)

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

namespace {
const QByteArray kLogin = "/webservice.asmx/CheckLogin";
const QByteArray kUserInfo = "/webservice.asmx/GetUserInfo";
const QByteArray kCheckName = "/webservice.asmx/CheckName";
// Login gives this text when no usable answer came: a dead host, a bad reply or a cancel. A
// service that answers 0 leads to a different text, checked in
// cookiesKeptAndFirstSetCookieStored().
const QString kLoginFailed = QStringLiteral("用户登陆失败！");
} // namespace

class TestServiceClient : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void sendsUrlBodyAndContentType();
    void emptyBodyForUserInfo();
    void noHostFailsAtOnce();
    void refusedConnectionEndsFirstWait();
    void badReplies_data();
    void badReplies();
    void replyDecodedByDeclaredCharset();
    void undecodableBytesDoNotDropTheReply();
    void redirectNotFollowed();
    void cookiesKeptAndFirstSetCookieStored();
    void sessionCookiesCarriedToAnotherClient();
    void hangThenCancel();
    void lateReplyAfterCancelMeetsNextCall();
    void cancelledReplyNeverEndsLaterWait();
    void replyBeforeWaitStarted();
    void nestedCallRefused();
    void genericGetGivesReplyText();
    void connectTimeout();
    void howTheCallEnded_data();
    void howTheCallEnded();
    void silentHostEndsAfterReplyLimit();
    void atMostOnce_data();
    void atMostOnce();
    void sessionMarker_data();
    void sessionMarker();
    void cancelledRentReleasedWhenLate_data();
    void cancelledRentReleasedWhenLate();
    void backgroundUserInfo();
    void backgroundReplyCapped_data();
    void backgroundReplyCapped();
    void emptyBodyWaitsForASlowService();
    void announcedHugeReplyEndsAtOnce();
    void trickleEndsAtTheCallDeadline();

  private:
    // Both objects live for one test function or data row: init() creates them and cleanup()
    // deletes them.
    ScriptedServer *server = nullptr;
    TCode *code = nullptr;
};

// The server has to listen before the client is pointed at it, because the base URL needs the port
// in use. If the check fails, Qt Test skips the test function itself.
void TestServiceClient::init() {
    server = new ScriptedServer(this);
    QVERIFY(server->listen());
    code = new TCode(this);
    code->setmHost(server->baseUrl());
}

// The client goes first, so a transfer it still has open is dropped while the server object
// exists. Deleting the objects here also takes them off this object's child list, so they are not
// deleted twice.
void TestServiceClient::cleanup() {
    delete code;
    code = nullptr;
    delete server;
    server = nullptr;
}

void TestServiceClient::sendsUrlBodyAndContentType() {
    server->enqueue(kLogin, ScriptedResponse::d("1"));
    QVERIFY(code->Login(QStringLiteral("张三"), "p\"w"));
    QCOMPARE(server->requestCount(), 1);
    const auto &req = server->requests().first();
    QCOMPARE(req.method, QByteArray("POST"));
    QCOMPARE(req.target, kLogin);
    // The two parts are joined without a separator, so the base URL has to end in a slash.
    QCOMPARE(code->PostUrl, server->baseUrl() + "webservice.asmx/CheckLogin");
    QCOMPARE(req.header("Content-Type"), QByteArray("application/json;charset=utf-8"));
    // The body is compared byte for byte, so key order and the absence of spaces count as well. In
    // the raw string the backslash is literal: the password p"w has to travel as p\"w.
    QCOMPARE(req.body, QStringLiteral(R"({"name":"张三","pwd":"p\"w","Sign":"0"})").toUtf8());
    QVERIFY(!req.body.startsWith("\xEF\xBB\xBF")); // no byte-order mark
    QVERIFY(!req.hasHeader("Cookie"));
}

void TestServiceClient::emptyBodyForUserInfo() {
    server->enqueue(kUserInfo, ScriptedResponse::d("{}"));
    code->GetUserInfos();
    QCOMPARE(server->requestCount(), 1);
    QVERIFY(server->requests().first().body.isEmpty());
}

void TestServiceClient::noHostFailsAtOnce() {
    // A client that never got a host. Each call has its own way to say it failed: false with the
    // log-in text, false with the default text, or a list whose Count is -1.
    TCode fresh;
    // A leftover text, so the comparison below proves that the failing call overwrote it.
    fresh.CodeErrMsg = "earlier";
    QVERIFY(!fresh.Login("u", "p"));
    QCOMPARE(fresh.CodeErrMsg, kLoginFailed);
    QVERIFY(!fresh.EditMyAdj(tEditParam{}));
    QCOMPARE(fresh.CodeErrMsg, TCode::defaultErrText());
    QCOMPARE(fresh.GetFavList(tFavParam{}).Count, -1);
    // The missing host is noticed before the wait step, so no wait is begun and nothing is sent.
    QCOMPARE(fresh.headlessWait()->waitCount(), 0);
    QCOMPARE(server->requestCount(), 0);
}

void TestServiceClient::refusedConnectionEndsFirstWait() {
    code->setmHost(QStringLiteral("http://127.0.0.1:%1/").arg(ScriptedServer::refusedPort()));
    code->headlessWait()->setCancelAfter(30000); // would show as a cancel if the refusal did not end the wait
    QVERIFY(!code->Login("u", "p"));
    QCOMPARE(code->CodeErrMsg, kLoginFailed);
    QVERIFY(code->recvBuf.isEmpty());
    // The refusal is reported through the wait step like any other end of a transfer: one wait,
    // and no second attempt.
    QCOMPARE(code->headlessWait()->waitCount(), 1);
    // The client is usable afterwards.
    code->setmHost(server->baseUrl());
    server->enqueue(kLogin, ScriptedResponse::d(1));
    QVERIFY(code->Login("u", "p"));
}

// Several rows carry a body that would pass as a successful log-in if it were judged alone. They
// fail on status, completeness or size, so those checks must come before the value of "d" is
// believed.
void TestServiceClient::badReplies_data() {
    QTest::addColumn<ScriptedResponse>("reply");
    QTest::newRow("empty body") << ScriptedResponse::ok("");
    // A bare 1 is the value that means success inside "d", but here no JSON object surrounds it.
    QTest::newRow("not json") << ScriptedResponse::ok("1", "text/plain");
    QTest::newRow("json array") << ScriptedResponse::ok("[1]");
    QTest::newRow("html with 200") << ScriptedResponse::ok("<html><body><h1>Server Error</h1></body></html>",
                                                           "text/html; charset=utf-8");
    QTest::newRow("status 500 with json")
        << ScriptedResponse::withStatus(500, R"({"d":"1"})", "application/json");
    QTest::newRow("status 500 html") << ScriptedResponse::withStatus(500, "<html>error</html>");
    QTest::newRow("status 404") << ScriptedResponse::withStatus(404, R"({"d":1})", "application/json");
    QTest::newRow("truncated") << ScriptedResponse::truncated(R"({"d":"1","pad":"0123456789abcdef"})", 8);
    QTest::newRow("closed without reply") << ScriptedResponse::closeWithoutReply();
    // The success value stands at the front and the filler alone is already 1024 bytes over the
    // limit, so size is the one thing wrong with this reply. Cutting the text at the limit and
    // reading what is left must not turn it into a success.
    QTest::newRow("huge") << ScriptedResponse::ok(R"({"d":"1","x":")" +
                                                  QByteArray(int(TCode::MaxReplyBytes) + 1024, 'a') + "\"}");
}

void TestServiceClient::badReplies() {
    QFETCH(ScriptedResponse, reply);
    server->enqueue(kLogin, reply);
    server->setFallback(ScriptedResponse::withStatus(503)); // a retried request never succeeds by accident
    // Bounds the test if a bad reply should fail to end the wait.
    code->headlessWait()->setCancelAfter(30000);
    QVERIFY(!code->Login("u", "p"));
    QCOMPARE(code->CodeErrMsg, kLoginFailed);
    // A log-in that fails stores no cookie.
    QVERIFY(code->aCookie.isEmpty());
    QCOMPARE(code->headlessWait()->waitCount(), 1);
}

void TestServiceClient::replyDecodedByDeclaredCharset() {
    QStringEncoder gbk("GBK");
    // GBK is not one of the encodings built into QStringConverter; a Qt without ICU support gives
    // an invalid encoder, and the test stops here instead of comparing garbage.
    QVERIFY(gbk.isValid());
    // The reply is JSON inside JSON: "d" is a string whose text is another object. The bytes are
    // GBK, so reading them as UTF-8 would spoil the credit value.
    const QByteArray body = gbk.encode(QStringLiteral(R"({"d":"{\"code\":1,\"credit\":\"五十\"}"})"));
    server->enqueue("/webservice.asmx/Recharge", ScriptedResponse::ok(body, "application/json; charset=GBK"));
    QVERIFY(code->OnLinePay(tPayParam{"1", "1", "0"}));
    // After a successful payment call CodeErrMsg carries the credit from the inner object, not an
    // error.
    QCOMPARE(code->CodeErrMsg, QStringLiteral("五十"));

    // No charset: UTF-8.
    server->enqueue(
        "/webservice.asmx/Recharge",
        ScriptedResponse::ok(QStringLiteral(R"({"d":"{\"code\":1,\"credit\":\"五十\"}"})").toUtf8(),
                             "application/json"));
    QVERIFY(code->OnLinePay(tPayParam{"1", "1", "0"}));
    QCOMPARE(code->CodeErrMsg, QStringLiteral("五十"));
}

void TestServiceClient::undecodableBytesDoNotDropTheReply() {
    // Bytes that are not UTF-8 turn into replacement characters; the JSON around them still counts.
    server->enqueue(kLogin, ScriptedResponse::ok("{\"d\":\"1\",\"x\":\"\xff\xfe\"}"));
    QVERIFY(code->Login("u", "p"));
    // Here the broken byte sits in the nested object, so the text has to survive two rounds of
    // parsing. The credit arrives as 5 followed by one replacement character.
    server->enqueue("/webservice.asmx/Recharge",
                    ScriptedResponse::ok("{\"d\":\"{\\\"code\\\":1,\\\"credit\\\":\\\"5\xff\\\"}\"}"));
    QVERIFY(code->OnLinePay(tPayParam{"1", "1", "0"}));
    QCOMPARE(code->CodeErrMsg, QString("5") + QChar(QChar::ReplacementCharacter));
    // Broken bytes where the JSON needs its structure leave no JSON object: no reply.
    server->enqueue(kLogin, ScriptedResponse::ok("{\"d\":\"1\"\xff"));
    // The bad byte stands where the closing brace belongs. "d" was complete by then, but a part of
    // an object is not accepted.
    QVERIFY(!code->Login("u", "p"));
    QCOMPARE(code->CodeErrMsg, kLoginFailed);
}

void TestServiceClient::redirectNotFollowed() {
    ScriptedResponse r = ScriptedResponse::withStatus(302, R"({"d":1})", "application/json");
    r.withHeader("Location", server->url("/webservice.asmx/Elsewhere").toUtf8());
    server->enqueue(kLogin, r);
    server->route("/webservice.asmx/Elsewhere", ScriptedResponse::d(1));
    QVERIFY(!code->Login("u", "p"));
    QCOMPARE(code->CodeErrMsg, kLoginFailed);
    // Had it been followed, the call would have ended with the second answer: one request is all.
    QCOMPARE(server->requestCount(), 1);
}

void TestServiceClient::cookiesKeptAndFirstSetCookieStored() {
    // Two Set-Cookie headers lead to two different results: aCookie keeps the first header whole,
    // attributes included, while later requests send both cookies as name and value.
    ScriptedResponse login = ScriptedResponse::d("1");
    login.withHeader("Set-Cookie", "ASP.NET_SessionId=abc123; path=/; HttpOnly");
    login.withHeader("Set-Cookie", "second=2; path=/");
    server->enqueue(kLogin, login);
    server->enqueue(kUserInfo, ScriptedResponse::d("0"));
    QVERIFY(code->Login("u", "p"));
    QCOMPARE(code->aCookie, QString("ASP.NET_SessionId=abc123; path=/; HttpOnly"));
    code->GetUserInfos();
    // value(0) yields an empty request if none arrived, so the checks below fail with a message
    // instead of reading past the end of the list.
    const QByteArray cookie = server->requestsTo(kUserInfo).value(0).header("Cookie");
    QVERIFY2(cookie.contains("ASP.NET_SessionId=abc123"), cookie.constData());
    QVERIFY(cookie.contains("second=2"));

    // A failed log-in leaves the stored cookie as it was.
    ScriptedResponse refused = ScriptedResponse::d(0);
    // The service did answer, with 0, so the text speaks of a wrong name or password. The cookie
    // that came with the refusal must not replace the stored one.
    refused.withHeader("Set-Cookie", "ASP.NET_SessionId=zzz; path=/");
    server->enqueue(kLogin, refused);
    QVERIFY(!code->Login("u", "bad"));
    QCOMPARE(code->CodeErrMsg, QStringLiteral("用户名或密码错误！"));
    QCOMPARE(code->aCookie, QString("ASP.NET_SessionId=abc123; path=/; HttpOnly"));
}

void TestServiceClient::sessionCookiesCarriedToAnotherClient() {
    QVERIFY(code->sessionCookies().isEmpty());
    ScriptedResponse login = ScriptedResponse::d("1");
    login.withHeader("Set-Cookie", "ASP.NET_SessionId=abc123; path=/; HttpOnly");
    login.withHeader("Set-Cookie", "second=2; path=/");
    server->enqueue(kLogin, login);
    QVERIFY(code->Login("u", "p"));
    // Unlike aCookie, this text holds all the session's cookies and leaves out attributes such as
    // HttpOnly. It is the form setSessionCookies() takes.
    const QString kept = code->sessionCookies();
    QVERIFY2(kept.contains("ASP.NET_SessionId=abc123") && kept.contains("second=2"), qPrintable(kept));
    QVERIFY(!kept.contains("HttpOnly"));

    // A new client (a later run of a program) goes on with the same log-in, on that host only.
    TCode later;
    // The host is set before the cookies because they belong to it: changing to another host
    // afterwards drops them, as the second client below shows.
    later.setmHost(server->baseUrl());
    later.setSessionCookies(kept);
    // The text survives the round trip unchanged, so it can be saved and handed on again.
    QCOMPARE(later.sessionCookies(), kept);
    server->enqueue(kUserInfo, ScriptedResponse::d("0"));
    later.GetUserInfos();
    const QByteArray sent = server->requestsTo(kUserInfo).value(0).header("Cookie");
    QVERIFY2(sent.contains("ASP.NET_SessionId=abc123") && sent.contains("second=2"), sent.constData());

    TCode elsewhere;
    elsewhere.setmHost(server->baseUrl());
    elsewhere.setSessionCookies(kept);
    elsewhere.setmHost(QStringLiteral("http://127.0.0.2:1/"));
    QVERIFY(elsewhere.sessionCookies().isEmpty());
}

void TestServiceClient::hangThenCancel() {
    server->enqueue(kLogin, ScriptedResponse::hang());
    // The hook runs once the call is waiting, so the cancel is timed from there and arrives
    // through the same event loop that the wait is running.
    code->headlessWait()->onWaiting = [this] {
        QTimer::singleShot(200, code->headlessWait(), &HeadlessWait::cancel);
    };
    QVERIFY(!code->Login("u", "p"));
    QCOMPARE(code->CodeErrMsg, kLoginFailed);
    QVERIFY(code->recvBuf.isEmpty());
    QCOMPARE(server->requestCount(), 1);
}

void TestServiceClient::lateReplyAfterCancelMeetsNextCall() {
    // The first call's reply comes late, while the second call is still waiting for its own, slower one.
    server->enqueue(kCheckName, ScriptedResponse::delayed(600, ScriptedResponse::d(1)));
    // The first call is cancelled at about 100 ms and the second starts right after it. The first
    // reply, due at 600 ms, therefore falls in the second wait, which lasts until about 1600 ms.
    // The replies differ (1 for free, 0 for taken), so the result shows which one was used.
    server->enqueue(kCheckName, ScriptedResponse::delayed(1500, ScriptedResponse::d(0)));
    code->headlessWait()->setCancelAfter(100);
    QVERIFY(!code->CheckNames("first"));
    QCOMPARE(code->failureText(), QString()); // the user's cancel: nothing to report

    // A negative value switches the scripted cancel off; otherwise the second call would be cut
    // short as well.
    code->headlessWait()->setCancelAfter(-1);
    QElapsedTimer t;
    t.start();
    QVERIFY(!code->CheckNames("second")); // its own reply says 0: taken
    QCOMPARE(code->CodeErrMsg, QStringLiteral("用户已存在！"));
    // recvBuf keeps the raw reply text, not the value taken from it.
    QCOMPARE(code->recvBuf, QString(R"({"d":0})"));
    QCOMPARE(server->requestCount(), 2);
    QVERIFY(server->requests()[1].body.contains("second"));
    // The cancelled transfer was ended before the second one started: one connection is left.
    QTRY_COMPARE(server->openConnectionCount(), 1);
}

void TestServiceClient::cancelledReplyNeverEndsLaterWait() {
    // The second call hangs; the first call's late reply must not end its wait. Only the scripted cancel
    // does.
    server->enqueue(kCheckName, ScriptedResponse::delayed(300, ScriptedResponse::d(1)));
    // The first call ends at 50 ms and its reply is due at 300 ms, long before the cancel that
    // comes 1200 ms into the second wait. If that stray reply ended the wait, the flag below would
    // still be false.
    server->enqueue(kCheckName, ScriptedResponse::hang());
    code->headlessWait()->setCancelAfter(50);
    QVERIFY(!code->CheckNames("first"));

    bool cancelledByTest = false;
    code->headlessWait()->setCancelAfter(-1);
    code->headlessWait()->onWaiting = [&] {
        QTimer::singleShot(1200, code->headlessWait(), [&] {
            cancelledByTest = true;
            code->headlessWait()->cancel();
        });
    };
    QVERIFY(!code->CheckNames("second"));
    QVERIFY(cancelledByTest);
    QVERIFY(code->recvBuf.isEmpty());
}

void TestServiceClient::replyBeforeWaitStarted() {
    server->enqueue(kLogin, ScriptedResponse::d(1));
    bool loopEntered = false;
    // Runs after the request is sent and before the wait starts. QTRY_VERIFY keeps the event loop
    // turning so the transfer can finish; if it times out, it returns from this hook alone and the
    // call goes on into its wait.
    code->headlessWait()->beforeWait = [&] {
        // Let the whole transfer finish (the reply is stored) before the wait begins.
        QTRY_VERIFY(!code->recvBuf.isEmpty());
    };
    code->headlessWait()->onWaiting = [&] { loopEntered = true; };
    QVERIFY(code->Login("u", "p"));
    QVERIFY(!loopEntered); // the completion that came first ended the wait at once
}

void TestServiceClient::nestedCallRefused() {
    // The delay keeps the outer call waiting while the hook tries to start another one on the same
    // client.
    server->enqueue(kLogin, ScriptedResponse::delayed(300, ScriptedResponse::d(1)));
    // Starts as true, so the test also fails if the hook never ran.
    bool nestedResult = true;
    QString nestedText;
    code->headlessWait()->onWaiting = [&] {
        nestedResult = code->FavPro("7");
        // The text is copied inside the hook because CodeErrMsg is shared by all calls on the
        // client, and the outer call may change it when it ends.
        nestedText = code->CodeErrMsg;
    };
    // The refusal must leave the outer call alone: it still gets its own reply, and the one
    // request counted below is its own.
    QVERIFY(code->Login("u", "p"));
    QVERIFY(!nestedResult);
    QCOMPARE(nestedText, TCode::defaultErrText());
    QCOMPARE(server->requestCount(), 1);
}

void TestServiceClient::genericGetGivesReplyText() {
    server->enqueue("/webservice.asmx/GetVip", ScriptedResponse::d("x"));
    // Get() reports that the wait ran to its end, not that the reply was good, so a caller has to
    // look at recvBuf too.
    QVERIFY(code->Get(CodeCmdType::GetVip, "{}"));
    QCOMPARE(code->recvBuf, QString(R"({"d":"x"})"));
    // A failed transfer still completes the wait: true, with nothing in recvBuf.
    server->enqueue("/webservice.asmx/GetVip", ScriptedResponse::withStatus(500));
    QVERIFY(code->Get(CodeCmdType::GetVip, "{}"));
    // Being empty also proves that the text of the previous call was cleared.
    QVERIFY(code->recvBuf.isEmpty());
}

void TestServiceClient::connectTimeout() {
    // A listener whose accept queue is full: the kernel drops further connection attempts, so the connection
    // never comes up and only the client's own connect time-out ends the call.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    QVERIFY(::listen(fd, 0) == 0);
    const quint16 port = ntohs(addr.sin_port);
    QList<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(c, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        fillers << c;
    }
    QTest::qWait(200);

    code->setmHost(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    code->setConnectTimeoutMs(300); // a setting of the call: the test need not wait out the real 5 s
    bool cancelledByTest = false;
    code->headlessWait()->onWaiting = [&] {
        QTimer::singleShot(60000, code->headlessWait(), [&] {
            cancelledByTest = true;
            code->headlessWait()->cancel();
        });
    };
    QVERIFY(!code->Login("u", "p"));
    for (int c : fillers)
        ::close(c);
    ::close(fd);
    if (cancelledByTest) QFAIL("the connect time-out did not end the call");
    QCOMPARE(code->CodeErrMsg, kLoginFailed);
}

void TestServiceClient::emptyBodyWaitsForASlowService() {
    // The user information call sends no body: its request is on its way once written, and the connect
    // limit does not cut a service that takes longer than it to answer.
    code->setConnectTimeoutMs(150);
    server->enqueue(kUserInfo, ScriptedResponse::delayed(600, ScriptedResponse::d(R"({"Money":"7"})")));
    code->headlessWait()->setCancelAfter(20000);
    const tUserInfo info = code->GetUserInfos();
    QCOMPARE(int(code->lastEnd()), int(TCode::CallEnd::Answered));
    QCOMPARE(info.Money, QStringLiteral("7"));
    QVERIFY(server->requests().first().body.isEmpty());
}

void TestServiceClient::announcedHugeReplyEndsAtOnce() {
    // A head announcing far more than the call's cap ends the call as soon as it is in, before any body;
    // the body never comes, so only the cap can end it before the reply limit.
    server->enqueue(kCheckName, ScriptedResponse::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                      "Content-Length: 999999999\r\n\r\n{\"d\":"));
    code->setReplyTimeoutMs(60000);
    bool cancelledByTest = false;
    code->headlessWait()->onWaiting = [&] {
        QTimer::singleShot(15000, code->headlessWait(), [&] {
            cancelledByTest = true;
            code->headlessWait()->cancel();
        });
    };
    QVERIFY(!code->CheckNames("x"));
    QVERIFY(!cancelledByTest);
    QCOMPARE(int(code->lastEnd()), int(TCode::CallEnd::NoReply));
    QCOMPARE(code->failureText(), TCode::defaultErrText());
}

void TestServiceClient::trickleEndsAtTheCallDeadline() {
    // One byte now and then: never silent, never complete. The call ends at its deadline all the same.
    code->setReplyTimeoutMs(500);
    server->enqueue(kCheckName, ScriptedResponse::trickle(QByteArray(100000, ' '), 20));
    bool cancelledByTest = false;
    code->headlessWait()->onWaiting = [&] {
        QTimer::singleShot(15000, code->headlessWait(), [&] {
            cancelledByTest = true;
            code->headlessWait()->cancel();
        });
    };
    QVERIFY(!code->CheckNames("x"));
    QVERIFY(!cancelledByTest);
    QCOMPARE(int(code->lastEnd()), int(TCode::CallEnd::NoReply));
}

// Creates a QCoreApplication, which is enough for the event loop and networking and needs no
// display. The moc output is included next because the Q_OBJECT class is declared in a source
// file, not a header.
QTEST_GUILESS_MAIN(TestServiceClient)
#include "tst_ServiceClient.moc"

void TestServiceClient::howTheCallEnded_data() {
    QTest::addColumn<ScriptedResponse>("response");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    // Answered means that the service gave its verdict, even a negative one such as "name taken".
    // The enum values travel as int, so the column needs no metatype for the enum.
    const int answered = int(TCode::CallEnd::Answered), none = int(TCode::CallEnd::NoReply),
              cancelled = int(TCode::CallEnd::Cancelled);
    QTest::newRow("name taken") << ScriptedResponse::d(0) << false << answered
                                << QStringLiteral("用户已存在！");
    QTest::newRow("server error") << ScriptedResponse::withStatus(500, "<html>x</html>") << false << none
                                  << TCode::defaultErrText();
    QTest::newRow("html page") << ScriptedResponse::ok("<html>busy</html>", "text/html") << false << none
                               << TCode::defaultErrText();
    // After a cancel there is no text, as the user already knows why the call ended.
    QTest::newRow("cancel") << ScriptedResponse::hang() << true << cancelled << QString();
}

void TestServiceClient::howTheCallEnded() {
    // A failed or cancelled call is never the service's verdict: the name check says "taken" only when the
    // service said so.
    QFETCH(ScriptedResponse, response);
    QFETCH(bool, cancel);
    QFETCH(int, end);
    QFETCH(QString, text);
    server->enqueue(kCheckName, response);
    if (cancel) code->headlessWait()->setCancelAfter(100);
    QVERIFY(!code->CheckNames("someone"));
    QCOMPARE(int(code->lastEnd()), end);
    QCOMPARE(code->failureText(), text);
}

void TestServiceClient::silentHostEndsAfterReplyLimit() {
    QCOMPARE(TCode::ReplyTimeoutMs, 30000);
    // Shortens the limit for this client so the test need not sit through the default checked
    // above.
    code->setReplyTimeoutMs(400);
    server->enqueue(kLogin, ScriptedResponse::hang());
    bool cancelledByTest = false;
    code->headlessWait()->onWaiting = [&] {
        // Far above 400 ms yet below the default 30000 ms: a client that ignored the shorter limit
        // would be caught here after ten seconds.
        QTimer::singleShot(10000, code->headlessWait(), [&] {
            cancelledByTest = true;
            code->headlessWait()->cancel();
        });
    };
    QVERIFY(!code->Login("u", "p"));
    QVERIFY(!cancelledByTest);
    QCOMPARE(int(code->lastEnd()), int(TCode::CallEnd::NoReply));
    QCOMPARE(code->failureText(), TCode::defaultErrText());
}

void TestServiceClient::atMostOnce_data() {
    // The server takes the request and closes the connection without a reply: only a pure query is sent
    // again. A call that rents, releases, sends, moves money or changes the account reaches the service once.
    QTest::addColumn<bool>("reused");
    QTest::addColumn<CallFn>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("received");
    const QList<std::tuple<const char *, CallFn, int>> calls = {
        {"GetMobileNum", [](TCode &c) { c.GetMobNum(tGetMobParam{}); }, 1},
        {"DisposeNum", [](TCode &c) { c.RelaseMob("13800000001"); }, 1},
        {"BlackList", [](TCode &c) { c.AddBlack("1", "13800000001"); }, 1},
        {"Recharge", [](TCode &c) { c.OnLinePay(tPayParam{"1", "1", "0"}); }, 1},
        {"PayToUsers", [](TCode &c) { c.PayToUser(tPayUserParam{"abc", "10", ""}); }, 1},
        {"Add_WithDraw", [](TCode &c) { c.GetMyMoney(tGetMoneyInfo{"u", "100", "a@b", "s", ""}); }, 1},
        {"AddToCost", [](TCode &c) { c.fMoneytoCost("60"); }, 1},
        {"ChangePwd", [](TCode &c) { c.ChangePwds("n", "o", 0); }, 1},
        {"Changesp", [](TCode &c) { c.ChangePwds("n", "o", 1); }, 1},
        {"UserRegiste", [](TCode &c) { c.RegUser(tRegInfo{}); }, 1},
        {"ChangeInfo", [](TCode &c) { c.ChangeUserInfo(tChangeInfo{}); }, 1},
        {"Add_Project", [](TCode &c) { c.AddPJ(TAddProParam{}); }, 1},
        {"Add_AdjPro", [](TCode &c) { c.AddMyPj(TAddMyProParam{}); }, 1},
        {"EditAdjPro", [](TCode &c) { c.EditMyAdj(tEditParam{}); }, 1},
        {"CollePro", [](TCode &c) { c.FavPro("1"); }, 1},
        {"CheckLogin", [](TCode &c) { c.Login("u", "p"); }, 1},
        // Pure queries survive a dropped kept-alive connection.
        {"CheckName", [](TCode &c) { c.CheckNames("x"); }, 2},
        {"GetPros_User", [](TCode &c) { c.GetFavList(tFavParam{}); }, 2},
    };
    for (bool reused : {false, true}) {
        for (const auto &[method, call, received] : calls) {
            // A fresh connection's close is no dropped keep-alive connection: nothing is resent there.
            QTest::addRow("%s, %s", method, reused ? "reused connection" : "fresh connection")
                << reused << call << QByteArray(method) << (reused ? received : 1);
        }
    }
}

void TestServiceClient::atMostOnce() {
    QFETCH(bool, reused);
    QFETCH(CallFn, call);
    QFETCH(QByteArray, method);
    QFETCH(int, received);
    if (reused) {
        server->enqueue(kUserInfo, ScriptedResponse::d("{}"));
        code->GetUserInfos();
    }
    const QByteArray path = "/webservice.asmx/" + method;
    server->enqueue(path, ScriptedResponse::closeWithoutReply());
    server->route(path, ScriptedResponse::d(1));
    call(*code);
    // The decision to send again is made before the call ends: counted at its end.
    QCOMPARE(server->requestsTo(path).size(), received);
    QCOMPARE(int(code->lastEnd()), int(received == 1 ? TCode::CallEnd::NoReply : TCode::CallEnd::Answered));
}

void TestServiceClient::sessionMarker_data() {
    QTest::addColumn<int>("call");
    QTest::newRow("user info") << 0;
    QTest::newRow("project list") << 1;
    QTest::newRow("areas") << 2;
    QTest::newRow("release") << 3;
}

void TestServiceClient::sessionMarker() {
    QFETCH(int, call);
    // Where these calls expect an object or a list, a plain "0" means nobody is logged in. The
    // value has no such meaning everywhere: CheckName answers 0 for a name that is taken.
    server->setFallback(ScriptedResponse::d(QStringLiteral("0")));
    QSignalSpy lost(code, &TCode::sessionLost);
    switch (call) {
    case 0:
        code->GetUserInfos();
        break;
    case 1:
        code->GetFavList(tFavParam{});
        break;
    case 2:
        code->GetArea("1", 0);
        break;
    default:
        code->RelaseMob("13800000001");
        break;
    }
    QCOMPARE(lost.size(), 1);
    QVERIFY(code->sessionGone());
    QVERIFY(code->failureText().contains(QStringLiteral("没有登陆")));
    // A reply with figures is no such marker.
    server->setFallback(ScriptedResponse::d(QStringLiteral("{\"Money\":\"1\"}")));
    // A good reply clears the state again without another signal, so sessionLost marks the loss
    // and not each call.
    code->GetUserInfos();
    QVERIFY(!code->sessionGone());
    QCOMPARE(lost.size(), 1);
}

void TestServiceClient::cancelledRentReleasedWhenLate_data() {
    QTest::addColumn<ScriptedResponse>("late");
    QTest::addColumn<QStringList>("released");
    QTest::addColumn<bool>("unknown");
    // The numbers come in one string split by semicolons, and each needs a release request of its
    // own.
    QTest::newRow("two numbers")
        << ScriptedResponse::delayed(
               400, ScriptedResponse::d(QStringLiteral(
                        R"({"code":0,"data":"13800000001;13800000002","money":"9","lockmoney":"1"})")))
        << QStringList{"13800000001", "13800000002"} << false;
    // A refusal is a definite answer: nothing was rented, so there is nothing to release and
    // nothing to warn about.
    QTest::newRow("refused") << ScriptedResponse::delayed(
                                    400, ScriptedResponse::d(QStringLiteral(R"({"code":-4})")))
                             << QStringList{} << false;
    // The service may have rented a number before its reply was lost. Nothing can be released
    // without knowing the number, so the client reports the outcome as unknown.
    QTest::newRow("reply lost") << ScriptedResponse::delayed(400, ScriptedResponse::withStatus(500))
                                << QStringList{} << true;
}

void TestServiceClient::cancelledRentReleasedWhenLate() {
    QFETCH(ScriptedResponse, late);
    QFETCH(QStringList, released);
    QFETCH(bool, unknown);
    const QByteArray rent = "/webservice.asmx/GetMobileNum";
    const QByteArray release = "/webservice.asmx/DisposeNum";
    server->enqueue(rent, late);
    server->route(release, ScriptedResponse::d(QStringLiteral(R"({"code":0,"money":"10","lockmoney":"0"})")));
    server->route(kCheckName, ScriptedResponse::d(1));
    QSignalSpy done(code, &TCode::lateRentReleased);
    QSignalSpy lost(code, &TCode::rentOutcomeUnknown);
    // Cancels at 50 ms, well before the rent's reply at 400 ms. The caller sees an ordinary
    // failure, and what happens to the late reply is left to the signals.
    code->headlessWait()->setCancelAfter(50);
    QCOMPARE(code->GetMobNum(tGetMobParam{}).RetMob, QStringLiteral("-1"));
    code->headlessWait()->setCancelAfter(-1);
    // Another call in the meantime neither ends the rent's transfer nor takes its reply.
    QVERIFY(code->CheckNames("next"));
    // Long enough for the late reply and for the release requests that follow from it.
    QTest::qWait(800);
    QStringList bodies;
    for (const auto &r : server->requestsTo(release))
        bodies << r.bodyText();
    bodies.sort(); // the releases run side by side
    QStringList expected;
    for (const QString &n : released)
        expected << QStringLiteral("{\"mobile\":\"%1\"}").arg(n);
    QCOMPARE(bodies, expected);
    // One signal covers the whole rent: two released numbers still give a count of 1.
    QCOMPARE(done.size(), released.isEmpty() ? 0 : 1);
    if (!released.isEmpty()) {
        QCOMPARE(done.first().at(0).toStringList(), released);
        // The rent's reply said lockmoney 1 and the release's says 0, so the figure passed on
        // comes from the release.
        QCOMPARE(done.first().at(2).toString(), QStringLiteral("0"));
    }
    QCOMPARE(lost.size(), unknown ? 1 : 0);
}

void TestServiceClient::backgroundUserInfo() {
    // The delay keeps the first refresh under way while the second is asked for.
    server->route(kUserInfo, ScriptedResponse::delayed(100, ScriptedResponse::d(QStringLiteral(
                                                                R"({"Money":"3","LockMoney":"1"})"))));
    QSignalSpy arrived(code, &TCode::userInfoArrived);
    code->refreshUserInfo();
    code->refreshUserInfo(); // served by one more request after the first
    QVERIFY(arrived.wait(3000));
    QCOMPARE(arrived.first().at(0).value<tUserInfo>().Money, QStringLiteral("3"));
    // The second argument tells whether the reply was usable; backgroundReplyCapped() shows the
    // false case.
    QVERIFY(arrived.first().at(1).toBool());
    QTRY_COMPARE(arrived.size(), 2);
    QCOMPARE(server->requestsTo(kUserInfo).size(), 2);
    QCOMPARE(code->headlessWait()->waitCount(), 0); // no wait window for a background refresh
}

// A background reply is read while the user works in the window: one beyond its cap counts as none.
void TestServiceClient::backgroundReplyCapped_data() {
    QTest::addColumn<int>("padding");
    QTest::addColumn<bool>("ok");
    QTest::newRow("small") << 1000 << true;
    // The padding alone equals the cap, so the JSON around it pushes the reply over.
    QTest::newRow("beyond the background cap") << int(TCode::BackgroundReplyBytes) << false;
}

void TestServiceClient::backgroundReplyCapped() {
    QFETCH(int, padding);
    QFETCH(bool, ok);
    // The raw strings keep their backslashes, so this is the inner object already escaped for its
    // place inside "d". With a padding of 3 the whole body reads
    // {"d":"{\"Money\":\"3\",\"pad\":\"aaa\"}"}.
    const QByteArray inner = R"({\"Money\":\"3\",\"pad\":\")" + QByteArray(padding, 'a') + R"(\"})";
    server->route(kUserInfo, ScriptedResponse::ok(R"({"d":")" + inner + R"("})"));
    QSignalSpy arrived(code, &TCode::userInfoArrived);
    code->refreshUserInfo();
    QVERIFY(arrived.wait(5000));
    // A reply that is too large still raises the signal, with false and an empty Money, so a
    // listener learns that the refresh has ended.
    QCOMPARE(arrived.first().at(1).toBool(), ok);
    QCOMPARE(arrived.first().at(0).value<tUserInfo>().Money, ok ? QStringLiteral("3") : QString());
}
