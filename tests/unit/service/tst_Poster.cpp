#include "ScriptedServer.h"
#include "core/service/ConnectionScheduler.h"
#include "core/service/Poster.h"
#include "core/service/ReplyInterpreter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QStringEncoder>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

namespace {

// An owner that records what its handler saw.
struct Catcher : QObject {
    // A count and not a flag, so that a handler called twice is noticed.
    int calls = 0;
    // Copies taken inside the handler, because the poster frees itself afterwards and cannot be
    // asked later.
    QString sRtn, cmd, cookies;
    bool onUiThread = false;

    // The returned poster owns itself and is gone some time after its handler ran: use the pointer
    // at once or hold it in a QPointer.
    TGetHttp *post(const QString &cmd, const QString &body, const TPostInfo &info, int isPost = 1,
                   int sleepMs = 0) {
        // Mind the order: start takes the delay before the mode, the reverse of this helper. The
        // catcher is passed as the owner, so once it is destroyed the handler is no longer called.
        return TGetHttp::start(cmd, body, &info, sleepMs, isPost, this, [this](TGetHttp *p) {
            ++calls;
            sRtn = p->sRtn;
            // this-> is needed because the plain name means the parameter of post, which the
            // lambda does not capture.
            this->cmd = p->APICMD;
            cookies = p->Cookies;
            onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    }
};

// Tests pass the result as a temporary that dies with the statement, before the event loop has run
// the poster. TGetHttp::start must therefore take what it needs from the info and not keep the
// pointer.
TPostInfo infoFor(const ScriptedServer &s, const QString &cookies = {}) {
    TPostInfo i;
    i.mHost = s.baseUrl();
    i.cookies = cookies;
    return i;
}

// The path a poster forms from the host and the command "GetMsg".
const QByteArray kMsgPath = "/WebService.asmx/GetMsg";
// Requested by the poster itself in mode 2; no test passes this command.
const QByteArray kLoginPath = "/WebService.asmx/CheckLogin";

} // namespace

class TestPoster : public QObject {
    Q_OBJECT
  private slots:
    // The size is that of the whole reply, JSON wrapper included. The rows at the cap and one byte
    // above it pin down that the limit itself is still allowed.
    void replySizeCapped_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("kept");
        QTest::newRow("an SMS reply") << 200 << true;
        QTest::newRow("at the cap") << int(TGetHttp::MaxReplyBytes) << true;
        QTest::newRow("above the cap") << int(TGetHttp::MaxReplyBytes) + 1 << false;
        QTest::newRow("far above the cap") << 8 * 1024 * 1024 << false;
    }
    void replySizeCapped() {
        // No answer of the service comes near 1 MiB; a longer one counts as no reply.
        QFETCH(int, size);
        QFETCH(bool, kept);
        QCOMPARE(TGetHttp::MaxReplyBytes, qint64(1024 * 1024));
        ScriptedServer s;
        QVERIFY(s.listen());
        QByteArray body = "{\"d\":\"";
        // Fills up to the exact size: 6 bytes stand already and 2 follow, so for 200 this adds
        // 192.
        body += QByteArray(size - body.size() - 2, 'x');
        body += "\"}";
        s.route("/WebService.asmx/GetMsg", ScriptedResponse::ok(body));
        TPostInfo info;
        info.mHost = s.baseUrl();
        Catcher c;
        c.post(QStringLiteral("GetMsg"), QStringLiteral("{}"), info);
        QTRY_COMPARE_WITH_TIMEOUT(c.calls, 1, 10000);
        // The text is plain ASCII, so its length in characters equals the bytes sent. A reply over
        // the cap is dropped whole, not cut to the cap.
        QCOMPARE(c.sRtn.size(), kept ? size : 0);
    }

    void refusedConnectionCallsHandlerWithEmptyReply() {
        TPostInfo info;
        info.mHost = QStringLiteral("http://127.0.0.1:%1/").arg(ScriptedServer::refusedPort());
        info.cookies = QStringLiteral("sid=1");
        Catcher c;
        // Turns null when the poster deletes itself, which a plain pointer could not show.
        QPointer<TGetHttp> p = c.post(QStringLiteral("GetMsg"), QStringLiteral("{}"), info);
        QTRY_COMPARE(c.calls, 1);
        QVERIFY(c.sRtn.isEmpty());
        QCOMPARE(c.cmd, QStringLiteral("GetMsg"));
        QVERIFY(c.onUiThread);
        QTRY_VERIFY(p.isNull()); // frees itself
        // Leaves the event loop time for a second call, which the count after it would reveal.
        QTest::qWait(50);
        QCOMPARE(c.calls, 1);
    }

    // Without a host no request can be made, yet the handler must still run, or a caller waiting
    // for its reply would wait for good.
    void noHostYetCallsHandlerWithEmptyReply() {
        Catcher c;
        c.post(QStringLiteral("GetMsg"), QStringLiteral("{}"), TPostInfo{});
        QTRY_COMPARE(c.calls, 1);
        QVERIFY(c.sRtn.isEmpty());
    }

    void postSendsUrlBodyCookieAndContentType_data() {
        QTest::addColumn<QString>("cookie");
        // A cookie text given by the caller goes out as it stands, "path=/" included. Only cookies
        // taken from a log-in reply are stripped of their attributes, as
        // mode2WithoutCookieLogsInFirst checks.
        QTest::newRow("with cookie") << QStringLiteral("ASP.NET_SessionId=abc; path=/");
        QTest::newRow("without cookie") << QString();
    }
    void postSendsUrlBodyCookieAndContentType() {
        QFETCH(QString, cookie);
        ScriptedServer s;
        QVERIFY(s.listen());
        // The value of d is itself JSON kept as a string. The poster passes on the outer text
        // untouched; taking it apart is left to the interpreter.
        const QByteArray reply = "{\"d\":\"{\\\"code\\\":0,\\\"data\\\":\\\"验证码1234\\\"}\"}";
        s.route(kMsgPath, ScriptedResponse::ok(reply));
        Catcher c;
        const QString body =
            QStringLiteral("{\"o\":\"1\",\"pid\":\"12\",\"mobienum\":\"13800000000\",\"x\":\"中文\"}");
        c.post(QStringLiteral("GetMsg"), body, infoFor(s, cookie));
        QTRY_COMPARE(c.calls, 1);
        QCOMPARE(c.sRtn, QString::fromUtf8(reply));
        QCOMPARE(s.requestCount(), 1);
        const auto &req = s.requests().first();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.path, kMsgPath);
        QCOMPARE(req.body, body.toUtf8());
        QCOMPARE(req.header("Content-Type"), QByteArray("application/json;charset=utf-8"));
        // An empty cookie text means no Cookie header at all, not one with an empty value.
        QCOMPARE(req.hasHeader("Cookie"), !cookie.isEmpty());
        QCOMPARE(req.header("Cookie"), cookie.toUtf8());
    }

    void getModeFetchesTheUrl() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.route("/version.aspx", ScriptedResponse::ok("1.0", "text/plain; charset=utf-8"));
        Catcher c;
        // In mode 0 the body argument is the full URL to fetch, and the command takes no part in
        // the request.
        c.post(QStringLiteral("x"), s.url(QStringLiteral("version.aspx?sign=abc")),
               infoFor(s, QStringLiteral("a=b")), 0);
        QTRY_COMPARE(c.calls, 1);
        QCOMPARE(c.sRtn, QStringLiteral("1.0"));
        QCOMPARE(s.requests().first().method, QByteArray("GET"));
        QCOMPARE(s.requests().first().target, QByteArray("/version.aspx?sign=abc"));
        QVERIFY(s.requests().first().body.isEmpty());
    }

    void replyDecodedByDeclaredCharset_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("{\"d\":\"邮箱\"}");
        QStringEncoder gbk("GBK");
        QTest::newRow("utf-8") << QByteArray("application/json; charset=utf-8") << text.toUtf8();
        // The encoder returns a proxy that converts only when it is assigned; the cast makes a
        // QByteArray of it, the type the column was declared with.
        QTest::newRow("gbk") << QByteArray("application/json; charset=GBK") << QByteArray(gbk.encode(text));
        QTest::newRow("quoted gbk") << QByteArray("text/plain; charset=\"gbk\"") << QByteArray(gbk(text));
        // The parameter name matches in any case, spaces and the trailing semicolon are ignored,
        // and of two charsets the last one decides: read as UTF-8, these GBK bytes would not give
        // the text.
        QTest::newRow("capitals, last of two, trailing ;")
            << QByteArray("text/html;charset=utf-8;  Charset=GBK ;") << QByteArray(gbk(text));
        QTest::newRow("none") << QByteArray("application/json") << text.toUtf8();
        // A charset without a known decoder falls back to UTF-8, just like a missing one.
        QTest::newRow("unknown") << QByteArray("application/json; charset=x-nonsense") << text.toUtf8();
    }
    void replyDecodedByDeclaredCharset() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, bytes);
        ScriptedServer s;
        QVERIFY(s.listen());
        s.setFallback(ScriptedResponse::ok(bytes, contentType));
        Catcher c;
        c.post(QStringLiteral("SendEmail"), QStringLiteral("{}"), infoFor(s));
        QTRY_COMPARE(c.calls, 1);
        QCOMPARE(c.sRtn, QStringLiteral("{\"d\":\"邮箱\"}"));
    }

    void delayIsHonoured() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.setFallback(ScriptedResponse::ok("{\"d\":\"x\"}"));
        const int delay = 800;
        QElapsedTimer since;
        // Stays at -1 if no request ever arrives, which then fails the check against the delay.
        qint64 arrivedAfter = -1;
        connect(&s, &ScriptedServer::requestReceived, this, [&] { arrivedAfter = since.elapsed(); });
        // Started before the post, so the time measured covers the full delay.
        since.start();
        Catcher c;
        c.post(QStringLiteral("GetMsg"), QStringLiteral("{}"), infoFor(s), 1, delay);
        // At 400 of 800 ms nothing may have been sent yet.
        QTest::qWait(delay / 2);
        QCOMPARE(s.requestCount(), 0); // not before the delay
        QTRY_COMPARE(c.calls, 1);
        QVERIFY2(arrivedAfter >= delay, qPrintable(QString::number(arrivedAfter)));
        QCOMPARE(c.sRtn, QStringLiteral("{\"d\":\"x\"}"));
    }

    void mode2WithCookieMakesNoLogin() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.route(kMsgPath, ScriptedResponse::d(QStringLiteral("ok")));
        TPostInfo info = infoFor(s, QStringLiteral("sid=given"));
        // With a name and password at hand a log-in would be possible, so it is the given cookie
        // alone that prevents it.
        info.uName = QStringLiteral("u");
        info.uPwd = QStringLiteral("p");
        Catcher c;
        c.post(QStringLiteral("GetMsg"), QStringLiteral("{}"), info, 2);
        QTRY_COMPARE(c.calls, 1);
        QCOMPARE(s.requestCount(), 1);
        QCOMPARE(s.requests().first().path, kMsgPath);
        QCOMPARE(s.requests().first().header("Cookie"), QByteArray("sid=given"));
        // Cookies reports only what a log-in brought; the cookie passed in is not handed back.
        QVERIFY(c.cookies.isEmpty());
        QCOMPARE(c.sRtn, QStringLiteral("{\"d\":\"ok\"}"));
    }

    void mode2WithoutCookieLogsInFirst() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.route(kLoginPath, ScriptedResponse::d(QStringLiteral("1"))
                                .withHeader("Set-Cookie", "ASP.NET_SessionId=abc123; path=/; HttpOnly")
                                .withHeader("Set-Cookie", "lang=zh; path=/"));
        s.route(kMsgPath, ScriptedResponse::d(QStringLiteral("sms")));
        TPostInfo info = infoFor(s);
        // The quote here, and the backslash and line break in the password, have to be escaped in
        // the log-in body, or it would not be valid JSON.
        info.uName = QStringLiteral("用户\"a");
        info.uPwd = QStringLiteral("p\\w\n");
        Catcher c;
        c.post(QStringLiteral("GetMsg"), QStringLiteral("{\"o\":\"1\"}"), info, 2);
        QTRY_COMPARE(c.calls, 1);
        QCOMPARE(s.requestCount(), 2);
        const auto login = s.requests().at(0);
        QCOMPARE(login.path, kLoginPath);
        QCOMPARE(login.method, QByteArray("POST"));
        QCOMPARE(login.bodyText(),
                 QStringLiteral("{\"name\":\"用户\\\"a\",\"pwd\":\"p\\\\w\\n\",\"Sign\":\"0\"}"));
        // The log-in goes out without a cookie, as there is none yet; the command after it carries
        // the new ones.
        QVERIFY(!login.hasHeader("Cookie"));
        const auto cmd = s.requests().at(1);
        QCOMPARE(cmd.path, kMsgPath);
        QCOMPARE(cmd.body, QByteArray("{\"o\":\"1\"}"));
        // From each Set-Cookie only the pair before the first semicolon is sent back, in the order
        // received and joined by "; ".
        QCOMPARE(cmd.header("Cookie"), QByteArray("ASP.NET_SessionId=abc123; lang=zh"));
        // The owner gets the first Set-Cookie value only, with its attributes, unlike the header
        // sent above.
        QCOMPARE(c.cookies, QStringLiteral("ASP.NET_SessionId=abc123; path=/; HttpOnly"));
        QCOMPARE(c.sRtn, QStringLiteral("{\"d\":\"sms\"}"));
    }

    // Only a d of 1 counts as logged in. A refusal with status 200 hands its own text to the
    // owner, so that the reason can be shown; a failed transfer or an error status gives an empty
    // text.
    void mode2RefusedLoginStopsWithItsReply_data() {
        QTest::addColumn<ScriptedResponse>("login");
        QTest::addColumn<QString>("expected");
        QTest::newRow("d 0") << ScriptedResponse::d(QStringLiteral("0")) << QStringLiteral("{\"d\":\"0\"}");
        QTest::newRow("d -1") << ScriptedResponse::d(QStringLiteral("-1"))
                              << QStringLiteral("{\"d\":\"-1\"}");
        // The value must be compared whole: 10 begins with a 1 but is no success.
        QTest::newRow("d 10") << ScriptedResponse::d(10) << QStringLiteral("{\"d\":10}");
        // A 1 somewhere in the text proves nothing; the reply has to be JSON with a d.
        QTest::newRow("html with a 1") << ScriptedResponse::ok("<html>error 1</html>", "text/html")
                                       << QStringLiteral("<html>error 1</html>");
        // The status outweighs the body: even a d of "1" is no log-in when it comes with a 500.
        QTest::newRow("500") << ScriptedResponse::withStatus(500, "{\"d\":\"1\"}") << QString();
        QTest::newRow("dropped") << ScriptedResponse::closeWithoutReply() << QString();
    }
    void mode2RefusedLoginStopsWithItsReply() {
        QFETCH(ScriptedResponse, login);
        QFETCH(QString, expected);
        ScriptedServer s;
        QVERIFY(s.listen());
        s.route(kLoginPath, login);
        s.route(kMsgPath, ScriptedResponse::d(QStringLiteral("sms")));
        Catcher c;
        // The info has no name or password, and the log-in is attempted all the same; only the
        // cookie decides about it.
        c.post(QStringLiteral("GetMsg"), QStringLiteral("{}"), infoFor(s), 2);
        QTRY_COMPARE(c.calls, 1);
        QCOMPARE(c.sRtn, expected);
        QVERIFY(s.requestsTo(kMsgPath).isEmpty()); // no command sent
        QVERIFY(c.cookies.isEmpty());
    }

    // JSON can carry the success value as a string, a number or a boolean, and all three must let
    // the command through.
    void mode2LoginAcceptedForEveryFormOfOne_data() {
        QTest::addColumn<QJsonValue>("d");
        QTest::newRow("string") << QJsonValue(QStringLiteral("1"));
        QTest::newRow("number") << QJsonValue(1);
        QTest::newRow("true") << QJsonValue(true);
    }
    void mode2LoginAcceptedForEveryFormOfOne() {
        QFETCH(QJsonValue, d);
        ScriptedServer s;
        QVERIFY(s.listen());
        s.route(kLoginPath, ScriptedResponse::d(d));
        s.route(kMsgPath, ScriptedResponse::d(QStringLiteral("sms")));
        Catcher c;
        c.post(QStringLiteral("GetMsg"), QStringLiteral("{}"), infoFor(s), 2);
        QTRY_COMPARE(c.calls, 1);
        QCOMPARE(c.sRtn, QStringLiteral("{\"d\":\"sms\"}"));
        // An accepted log-in that sets no cookie does not stop the poster; the command then goes
        // out without the header.
        QVERIFY(!s.requestsTo(kMsgPath).first().hasHeader("Cookie")); // the log-in set none
    }

    void ownerGoneBeforeTheEndIsNeverCalled_data() {
        QTest::addColumn<bool>("destroyOwner");
        QTest::newRow("owner destroyed") << true;
        QTest::newRow("owner detaches") << false;
    }
    void ownerGoneBeforeTheEndIsNeverCalled() {
        QFETCH(bool, destroyOwner);
        ScriptedServer s;
        QVERIFY(s.listen());
        // The 200 ms leave time to remove the owner between the arrival of the request and the
        // reply.
        s.setFallback(ScriptedResponse::delayed(200, ScriptedResponse::d(QStringLiteral("late"))));
        // Shared with the handler, so the counter stays valid however long the poster holds on to
        // its copy of the lambda.
        auto calls = std::make_shared<int>(0);
        auto owner = std::make_unique<QObject>();
        const TPostInfo info = infoFor(s);
        QPointer<TGetHttp> p = TGetHttp::start(QStringLiteral("GetMsg"), QStringLiteral("{}"), &info, 0, 1,
                                               owner.get(), [calls](TGetHttp *) { ++*calls; });
        // Makes sure that the request has reached the server, so the owner leaves in mid-transfer
        // and not before the start.
        QVERIFY(s.waitForRequests(1)); // in flight
        // Two ways to the same end: the owner is destroyed, or it lives on and detaches the poster
        // itself. In both the transfer may finish, but the handler must not run.
        if (destroyOwner)
            owner.reset();
        else
            p->detach();
        QTRY_VERIFY(p.isNull()); // ended and freed itself unnoticed
        QCOMPARE(*calls, 0);
    }

    // A null owner means that nobody's lifetime guards the handler. Whatever it captures must
    // outlive the poster, as the counter does here because the test waits for the call.
    void handlerWithoutOwnerIsCalled() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.setFallback(ScriptedResponse::d(QStringLiteral("x")));
        int calls = 0;
        const TPostInfo info = infoFor(s);
        TGetHttp::start(QStringLiteral("GetMsg"), QStringLiteral("{}"), &info, 0, 1, nullptr,
                        [&calls](TGetHttp *) { ++calls; });
        QTRY_COMPARE(calls, 1);
    }

    void postersShareConnectionsButNotCookies() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.route(kLoginPath,
                ScriptedResponse::d(QStringLiteral("1")).withHeader("Set-Cookie", "sid=fromlogin; path=/"));
        s.route(kMsgPath, ScriptedResponse::d(QStringLiteral("x")));
        // One poster logs in and receives a cookie: no later poster may send it.
        Catcher first;
        // No cookie is given, so mode 2 logs in first and the server hands out "sid=fromlogin".
        // Kept in some shared store, it would turn up in the requests below.
        first.post(QStringLiteral("GetMsg"), QStringLiteral("login"), infoFor(s), 2);
        QTRY_COMPARE(first.calls, 1);

        const int rounds = 3, perRound = 10;
        // The owners stay alive to the end, since a destroyed one would never be called.
        std::vector<std::unique_ptr<Catcher>> owners;
        for (int r = 0; r < rounds; ++r) {
            for (int i = 0; i < perRound; ++i) {
                owners.push_back(std::make_unique<Catcher>());
                // Runs from 0 to 29 and is sent as the body, so that each request can be matched
                // to its cookie whatever order they arrive in.
                const int n = r * perRound + i;
                // Every third poster has no cookie at all.
                const QString cookie = n % 3 == 0 ? QString() : QStringLiteral("sid=%1").arg(n);
                owners.back()->post(QStringLiteral("GetMsg"), QString::number(n), infoFor(s, cookie));
            }
            // Each round ends before the next begins, so its connections are free to be used
            // again.
            for (auto &o : owners)
                QTRY_COMPARE(o->calls, 1);
        }
        const auto reqs = s.requestsTo(kMsgPath);
        QCOMPARE(reqs.size(), 1 + rounds * perRound);
        QCOMPARE(reqs.first().header("Cookie"), QByteArray("sid=fromlogin"));
        // Starts at 1 because request 0 is the command of the poster that logged in.
        for (qsizetype k = 1; k < reqs.size(); ++k) {
            const int n = reqs[k].body.toInt();
            const QByteArray expected = n % 3 == 0 ? QByteArray() : "sid=" + QByteArray::number(n);
            QCOMPARE(reqs[k].header("Cookie"), expected);
            QCOMPARE(reqs[k].hasHeader("Cookie"), n % 3 != 0);
        }
        // There are 32 requests in all, the log-in and 31 commands; fewer connections than that
        // show that some were used more than once.
        QVERIFY2(s.connectionCount() < s.requestCount(),
                 qPrintable(QStringLiteral("%1 connections for %2 requests")
                                .arg(s.connectionCount())
                                .arg(s.requestCount())));
    }

    // Bad answers reach the handler as an empty or unreadable text, and the reply interpreter turns them into
    // its error text, never into a success.
    void badRepliesEndCleanly_data() {
        // The second column tells whether the poster discards the answer or passes on its text. An
        // error status or a broken transfer is discarded; anything complete with status 200 goes
        // through, however useless.
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<bool>("emptyReply");
        QTest::newRow("500 html") << ScriptedResponse::withStatus(500,
                                                                  "<html><body>Server Error</body></html>")
                                  << true;
        QTest::newRow("404") << ScriptedResponse::withStatus(404, "not found") << true;
        QTest::newRow("200 html") << ScriptedResponse::ok("<html>1</html>", "text/html; charset=utf-8")
                                  << false;
        // The length of 8 is given because the bytes begin with a zero, at which a QByteArray made
        // from the literal alone would end.
        QTest::newRow("200 garbage") << ScriptedResponse::ok(QByteArray("\x00\xff\xfe{{\"d\"", 8)) << false;
        QTest::newRow("200 empty") << ScriptedResponse::ok("") << true;
        // Valid JSON with an address in it, but not under d: the interpreter may not pick it up
        // from elsewhere.
        QTest::newRow("json without d") << ScriptedResponse::ok("{\"e\":\"a@b.c\"}") << false;
        QTest::newRow("dropped") << ScriptedResponse::closeWithoutReply() << true;
        // The part that did arrive must not reach the handler, since it could look like a usable
        // answer.
        QTest::newRow("truncated") << ScriptedResponse::truncated("{\"d\":\"someone@example.com\"}") << true;
    }
    void badRepliesEndCleanly() {
        QFETCH(ScriptedResponse, response);
        QFETCH(bool, emptyReply);
        ScriptedServer s;
        QVERIFY(s.listen());
        s.setFallback(response);
        Catcher c;
        c.post(QStringLiteral("SendEmail"), QStringLiteral("{\"UName\":\"a\",\"EMail\":\"a@b.c\"}"),
               infoFor(s));
        QTRY_COMPARE(c.calls, 1);
        QCOMPARE(c.sRtn.isEmpty(), emptyReply);
        QString error;
        // The interpreter is run on exactly what the handler saw. In each row it must return false
        // and set the same message, whether the text was empty or unreadable.
        QVERIFY(!TGetRecord().Get(TGetRecord::SendEmails, c.sRtn, error));
        QCOMPARE(error, QStringLiteral("服务器忙或网络连接超时！"));
    }

    // A server that takes the request and then says nothing: the transfer ends at the read limit with an
    // empty reply, so the connection is not held for good. An answer that comes within the limit is taken.
    // A kept poster's request ends as any other poster's: the reply, a refused connection, no host, a read
    // limit of its own; its handler never runs inside post(), and the poster stays for the next request.
    void keptPosterEndsLikeAnyPoster_data() {
        QTest::addColumn<QString>("host"); // "server", "refused" or empty
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<int>("readTimeoutMs");
        QTest::addColumn<QString>("expected");
        const QString reply = QStringLiteral("{\"d\":\"{\\\"code\\\":-3}\"}");
        QTest::newRow("answered") << "server" << ScriptedResponse::ok(reply.toUtf8()) << 0 << reply;
        QTest::newRow("refused") << "refused" << ScriptedResponse::hang() << 0 << QString();
        QTest::newRow("no host") << QString() << ScriptedResponse::hang() << 0 << QString();
        QTest::newRow("silent past its read limit")
            << "server" << ScriptedResponse::hang() << 500 << QString();
    }
    void keptPosterEndsLikeAnyPoster() {
        QFETCH(QString, host);
        QFETCH(ScriptedResponse, response);
        QFETCH(int, readTimeoutMs);
        QFETCH(QString, expected);
        ScriptedServer s;
        QVERIFY(s.listen());
        s.setFallback(response);
        TPostInfo info;
        if (host == QLatin1String("server")) info = infoFor(s, QStringLiteral("sid=1"));
        if (host == QLatin1String("refused"))
            info.mHost = QStringLiteral("http://127.0.0.1:%1/").arg(ScriptedServer::refusedPort());
        Catcher c;
        QPointer<TGetHttp> p = TGetHttp::kept(&c, [&c](TGetHttp *h) {
            ++c.calls;
            c.sRtn = h->sRtn;
            c.cmd = h->APICMD;
        });
        QVERIFY(p->post(QStringLiteral("GetMsg"), QStringLiteral("{\"a\":\"1\"}"), info, readTimeoutMs));
        QVERIFY(p->running());
        QVERIFY(!p->post(QStringLiteral("GetMsg"), QStringLiteral("{}"), info)); // one at a time
        QCOMPARE(c.calls, 0);
        QTRY_COMPARE_WITH_TIMEOUT(c.calls, 1, 8000);
        QCOMPARE(c.sRtn, expected);
        QCOMPARE(c.cmd, QStringLiteral("GetMsg"));
        QVERIFY(!p->running());
        if (host == QLatin1String("server")) {
            QCOMPARE(s.requestCount(), 1);
            QCOMPARE(s.requests().first().body, QByteArray("{\"a\":\"1\"}"));
            QCOMPARE(s.requests().first().header("Cookie"), QByteArray("sid=1"));
        }
        QTest::qWait(50);
        QCOMPARE(c.calls, 1);
        QVERIFY(p); // kept for the next request
        QCOMPARE(p->parent(), &c);
    }

    // A kept poster serves request after request, each started from the handler of the one before, as a task
    // polls: every body goes out once and in order, every reply reaches its own handler call, and one
    // kept-alive connection carries them all. A failed request does not spoil the next.
    void keptPosterServesRequestAfterRequest() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.enqueue(kMsgPath, ScriptedResponse::d(QStringLiteral("r1")));
        s.enqueue(kMsgPath, ScriptedResponse::withStatus(404));
        s.enqueue(kMsgPath, ScriptedResponse::d(QStringLiteral("r3")));
        s.enqueue(kMsgPath, ScriptedResponse::d(QStringLiteral("r4")));
        const TPostInfo info = infoFor(s, QStringLiteral("sid=7"));
        QStringList replies;
        QObject owner;
        TGetHttp *p = TGetHttp::kept(&owner, [&](TGetHttp *h) {
            replies << h->sRtn;
            if (replies.size() < 4)
                QVERIFY(h->post(QStringLiteral("GetMsg"),
                                QStringLiteral("{\"n\":%1}").arg(replies.size() + 1), info));
        });
        QVERIFY(p->post(QStringLiteral("GetMsg"), QStringLiteral("{\"n\":1}"), info));
        QTRY_COMPARE(replies.size(), 4);
        QCOMPARE(replies, QStringList({QStringLiteral("{\"d\":\"r1\"}"), QString(),
                                       QStringLiteral("{\"d\":\"r3\"}"), QStringLiteral("{\"d\":\"r4\"}")}));
        QCOMPARE(s.requestCount(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(s.requests().at(i).body, QStringLiteral("{\"n\":%1}").arg(i + 1).toUtf8());
            QCOMPARE(s.requests().at(i).header("Cookie"), QByteArray("sid=7"));
        }
        QCOMPARE(s.connectionCount(), 1);
        QTest::qWait(50);
        QCOMPARE(replies.size(), 4);
    }

    // An owner lets go of its kept poster (it stops, or goes): the handler is never called again, a request
    // in flight still reaches the service once and is not withdrawn, and the poster frees itself, also when
    // it is let go from inside its own handler and its owner goes right there.
    void releasedKeptPosterEndsUnnoticed_data() {
        QTest::addColumn<QString>(
            "when"); // "idle", "in flight", "in its handler", "owner gone in its handler"
        QTest::newRow("idle") << "idle";
        QTest::newRow("in flight") << "in flight";
        QTest::newRow("in its handler") << "in its handler";
        QTest::newRow("owner gone in its handler") << "owner gone in its handler";
    }
    void releasedKeptPosterEndsUnnoticed() {
        QFETCH(QString, when);
        ScriptedServer s;
        QVERIFY(s.listen());
        s.setFallback(ScriptedResponse::delayed(200, ScriptedResponse::d(QStringLiteral("ok"))));
        const TPostInfo info = infoFor(s, QStringLiteral("sid=1"));
        auto *owner = new QObject;
        int calls = 0;
        QPointer<TGetHttp> p;
        p = TGetHttp::kept(owner, [&](TGetHttp *h) {
            ++calls;
            if (when == QLatin1String("in its handler")) {
                h->release();
                QVERIFY(p); // not under its own feet
            } else if (when == QLatin1String("owner gone in its handler")) {
                h->release();
                delete owner;
                owner = nullptr;
            }
        });
        if (when == QLatin1String("idle")) {
            p->release();
            QTRY_VERIFY(p.isNull());
            QCOMPARE(s.requestCount(), 0);
        } else if (when == QLatin1String("in flight")) {
            QVERIFY(p->post(QStringLiteral("GetMsg"), QStringLiteral("{}"), info));
            QVERIFY(s.waitForRequests(1));
            p->release();
            delete owner;
            owner = nullptr;
            QVERIFY(p); // outlives its owner until the reply
            QTRY_VERIFY(p.isNull());
            QCOMPARE(calls, 0);
        } else {
            QVERIFY(p->post(QStringLiteral("GetMsg"), QStringLiteral("{}"), info));
            QTRY_COMPARE(calls, 1);
            QTRY_VERIFY(p.isNull());
        }
        QCOMPARE(s.requestCount(), when == QLatin1String("idle") ? 0 : 1);
        delete owner;
    }

    void readTimeOutEndsASilentTransfer_data() {
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<QString>("expected");
        QTest::newRow("never answers") << ScriptedResponse::hang() << QString();
        QTest::newRow("answers within the limit")
            << ScriptedResponse::delayed(200, ScriptedResponse::d(QStringLiteral("late")))
            << QStringLiteral("{\"d\":\"late\"}");
    }
    void readTimeOutEndsASilentTransfer() {
        QFETCH(ScriptedResponse, response);
        QFETCH(QString, expected);
        // The default of 30 s is too long to wait for here, so the test checks its value and runs
        // with a limit of 1 s.
        QCOMPARE(TGetHttp::ReadTimeoutMs, 30000);
        ScriptedServer s;
        QVERIFY(s.listen());
        s.setFallback(response);
        Catcher c;
        // Set before control returns to the event loop, so the limit is in place when the request
        // goes out.
        c.post(QStringLiteral("GetMsg"), QStringLiteral("{}"), infoFor(s))->setReadTimeoutMs(1000);
        QVERIFY(s.waitForRequests(1));
        // 8 s is well above the 1 s limit and well below the default, so a limit that was not
        // taken over shows as a failure.
        QTRY_COMPARE_WITH_TIMEOUT(c.calls, 1, 8000);
        QCOMPARE(c.sRtn, expected);
    }

    // Redirects are followed: a GET to wherever the server sends it, a POST that is to stay a POST (307, 308)
    // with its body. A redirect that never ends is no reply.
    void redirectsFollowed_data() {
        QTest::addColumn<int>("isPost");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("finalMethod");
        QTest::newRow("GET, 301") << 0 << 301 << QByteArray("GET");
        QTest::newRow("GET, 302") << 0 << 302 << QByteArray("GET");
        QTest::newRow("POST, 307") << 1 << 307 << QByteArray("POST");
        QTest::newRow("POST, 308") << 1 << 308 << QByteArray("POST");
    }
    void redirectsFollowed() {
        QFETCH(int, isPost);
        QFETCH(int, status);
        QFETCH(QByteArray, finalMethod);
        ScriptedServer s;
        QVERIFY(s.listen());
        ScriptedResponse moved = ScriptedResponse::withStatus(status, "moved");
        moved.reason = "Moved";
        moved.withHeader("Location", s.url(QStringLiteral("moved/GetMsg")).toUtf8());
        // The first address depends on the mode: a post goes to the path of its command, a GET to
        // the URL passed as its body.
        s.route(isPost ? kMsgPath : QByteArray("/version.aspx"), moved);
        s.route("/moved/GetMsg", ScriptedResponse::d(QStringLiteral("here")));
        Catcher c;
        const QString body = QStringLiteral("{\"o\":\"1\"}");
        c.post(QStringLiteral("GetMsg"), isPost ? body : s.url(QStringLiteral("version.aspx")), infoFor(s),
               isPost);
        QTRY_COMPARE(c.calls, 1);
        QCOMPARE(c.sRtn, QStringLiteral("{\"d\":\"here\"}"));
        const QList<qvtest::RecordedRequest> moves = s.requestsTo("/moved/GetMsg");
        // Exactly one request at the new address: the redirect is followed once and not repeated.
        QCOMPARE(moves.size(), 1);
        QCOMPARE(moves.first().method, finalMethod);
        // A 307 or 308 must send the body again along with the method, or the target would get an
        // empty post.
        if (isPost) QCOMPARE(moves.first().bodyText(), body);
    }
    void endlessRedirectIsNoReply() {
        ScriptedServer s;
        QVERIFY(s.listen());
        ScriptedResponse loop = ScriptedResponse::withStatus(302, "again");
        // Points back to the same address, so each answer causes the next request until the poster
        // gives up by itself.
        loop.withHeader("Location", s.url(QStringLiteral("version.aspx")).toUtf8());
        s.route("/version.aspx", loop);
        Catcher c;
        c.post(QStringLiteral("x"), s.url(QStringLiteral("version.aspx")), infoFor(s), 0);
        QTRY_COMPARE_WITH_TIMEOUT(c.calls, 1, 10000);
        QVERIFY(c.sRtn.isEmpty());
        // More than one request shows that the redirect was followed before it was given up, and
        // not refused at the first answer.
        QVERIFY(s.requestCount() > 1);
    }

    // A poll that waits for a free connection longer than the connect limit is not failed for waiting: the
    // limit counts from the moment it is on a connection. Two connections, both held longer than the limit.
    void pollQueuedLongerThanConnectLimitSucceeds() {
        ScriptedServer s;
        QVERIFY(s.listen());
        const int limit = 300; // the connect limit, a setting of each poster
        const int hold = limit + 700;
        s.enqueue(kMsgPath, ScriptedResponse::delayed(hold, ScriptedResponse::d(QStringLiteral("slow"))));
        s.enqueue(kMsgPath, ScriptedResponse::delayed(hold, ScriptedResponse::d(QStringLiteral("slow"))));
        s.route(kMsgPath, ScriptedResponse::d(QStringLiteral("queued")));
        ConnectionScheduler scheduler(2);
        Catcher first, second, queued;
        QElapsedTimer since;
        since.start();
        for (auto [c, body] : {std::pair{&first, "1"}, std::pair{&second, "2"}, std::pair{&queued, "3"}}) {
            TGetHttp *p = c->post(QStringLiteral("GetMsg"), QString::fromLatin1(body), infoFor(s));
            p->setScheduler(&scheduler);
            p->setConnectTimeoutMs(limit);
        }
        QVERIFY(s.waitForRequests(2));
        QTRY_COMPARE(scheduler.queued(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(queued.calls, 1, hold + 5000);
        QCOMPARE(queued.sRtn, QStringLiteral("{\"d\":\"queued\"}"));
        QVERIFY2(since.elapsed() > limit, qPrintable(QString::number(since.elapsed())));
        QCOMPARE(first.sRtn, QStringLiteral("{\"d\":\"slow\"}"));
        QCOMPARE(second.sRtn, QStringLiteral("{\"d\":\"slow\"}"));
        QCOMPARE(s.requestCount(), 3); // each sent once
        QCOMPARE(s.requests().at(2).body, QByteArray("3"));
        QVERIFY(s.connectionCount() <= 2);
    }

    // A connection that is neither made nor refused ends at the connect limit with an empty reply, not
    // before.
    void connectNotMadeWithinLimitEnds() {
        const quint16 port = ScriptedServer::silentPort();
        QVERIFY(port);
        TPostInfo info;
        info.mHost = QStringLiteral("http://127.0.0.1:%1/").arg(port);
        QCOMPARE(TGetHttp::ConnectTimeoutMs, 5000);
        // The limit is a setting of the request: 300 ms here. The refused answer of a second, reachable
        // poster started after this one shows the event loop has run past a moment well inside the limit.
        ScriptedServer s;
        QVERIFY(s.listen());
        s.route(kMsgPath, ScriptedResponse::delayed(100, ScriptedResponse::d(QStringLiteral("x"))));
        Catcher c, early;
        QElapsedTimer since;
        since.start();
        c.post(QStringLiteral("GetMsg"), QStringLiteral("{}"), info)->setConnectTimeoutMs(300);
        early.post(QStringLiteral("GetMsg"), QStringLiteral("{}"), infoFor(s));
        QTRY_COMPARE(early.calls, 1);
        if (since.elapsed() < 300) QCOMPARE(c.calls, 0);
        QTRY_COMPARE_WITH_TIMEOUT(c.calls, 1, 5000);
        QVERIFY(c.sRtn.isEmpty());
        QVERIFY2(since.elapsed() >= 300, qPrintable(QString::number(since.elapsed())));
    }

    // A kept-alive connection that the server drops after taking the request: only a pure query goes out
    // again. A poll hands out and charges the SMS it finds; a resend's "-1" would hide it.
    void onlyPureQueriesResentOnADroppedConnection_data() {
        QTest::addColumn<QString>("cmd");
        QTest::addColumn<int>("received");
        QTest::newRow("poll") << QStringLiteral("GetMsg") << 1;
        QTest::newRow("send") << QStringLiteral("SendSms") << 1;
        QTest::newRow("recovery mail") << QStringLiteral("SendEmail") << 1;
        QTest::newRow("delivery state") << QStringLiteral("GetSendSmsStat") << 2;
        QTest::newRow("SMS records") << QStringLiteral("GetMsgRecord") << 2;
    }
    void onlyPureQueriesResentOnADroppedConnection() {
        QFETCH(QString, cmd);
        QFETCH(int, received);
        ScriptedServer s;
        QVERIFY(s.listen());
        const QByteArray path = "/WebService.asmx/" + cmd.toLatin1();
        s.route("/WebService.asmx/Warm", ScriptedResponse::d(QStringLiteral("w")));
        s.enqueue(path, ScriptedResponse::closeWithoutReply());
        s.route(path, ScriptedResponse::d(QStringLiteral("again")));
        ConnectionScheduler scheduler(1);
        Catcher warm, c;
        warm.post(QStringLiteral("Warm"), QStringLiteral("{}"), infoFor(s))->setScheduler(&scheduler);
        QTRY_COMPARE(warm.calls, 1);
        c.post(cmd, QStringLiteral("{}"), infoFor(s))->setScheduler(&scheduler);
        QTRY_COMPARE(c.calls, 1);
        QCOMPARE(s.requestsTo(path).size(), received);
        QCOMPARE(c.sRtn.isEmpty(), received == 1);
        QCOMPARE(s.requestsTo(path).first().connection, 1); // it met the kept-alive connection
    }

    // The handler runs from the event loop, not inside the socket's signal: it may open a modal loop that
    // outlives the connection and end the very scheduler (and so the connection) that brought the reply.
    void handlerRunsOutsideTheSocketSignal() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.route(kMsgPath, ScriptedResponse::d(QStringLiteral("x")));
        auto *scheduler = new ConnectionScheduler(1);
        QPointer<ConnectionScheduler> guard = scheduler;
        int calls = 0;
        QString seen;
        TGetHttp *p = TGetHttp::kept(this, [&](TGetHttp *h) {
            ++calls;
            seen = h->sRtn;
            QEventLoop loop;
            s.closeAllConnections();
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
            delete guard.data();
        });
        p->setScheduler(scheduler);
        QVERIFY(p->post(QStringLiteral("GetMsg"), QStringLiteral("{}"), infoFor(s)));
        QTRY_COMPARE(calls, 1);
        QVERIFY(guard.isNull());
        QCOMPARE(seen, QStringLiteral("{\"d\":\"x\"}"));
        p->release();
    }

    // A redirect off the service's origin ends the request as no reply: neither the cookie nor the body go
    // there, and that host's answer is not the service's.
    void redirectOffOriginIsNoReply_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("302") << 302;
        QTest::newRow("307 keeps the body") << 307;
    }
    void redirectOffOriginIsNoReply() {
        QFETCH(int, status);
        ScriptedServer service, other;
        QVERIFY(service.listen());
        QVERIFY(other.listen());
        ScriptedResponse moved = ScriptedResponse::withStatus(status, "moved");
        moved.withHeader("Location", other.url(QStringLiteral("WebService.asmx/GetMsg")).toUtf8());
        service.route(kMsgPath, moved);
        other.setFallback(ScriptedResponse::d(QStringLiteral("not the service")));
        Catcher c;
        c.post(QStringLiteral("GetMsg"), QStringLiteral("{\"secret\":\"1\"}"), infoFor(service, "sid=1"));
        QTRY_COMPARE(c.calls, 1);
        QVERIFY(c.sRtn.isEmpty());
        QCOMPARE(service.requestCount(), 1);
        QCOMPARE(other.requestCount(), 0);
    }

    // An endless trickle (one byte now and then, never silent long enough for the inactivity limit) ends at
    // the whole exchange's deadline, and the poster is free for the next request.
    void trickleEndsAtTheWholeExchangeDeadline() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.enqueue(kMsgPath, ScriptedResponse::trickle(QByteArray(100000, ' '), 20));
        s.route(kMsgPath, ScriptedResponse::d(QStringLiteral("next")));
        int calls = 0;
        QString last;
        TGetHttp *p = TGetHttp::kept(this, [&](TGetHttp *h) {
            ++calls;
            last = h->sRtn;
        });
        const TPostInfo info = infoFor(s);
        // Inactivity limit and deadline 600 ms; the trickle is never 600 ms silent.
        p->setTotalTimeoutMs(600);
        QVERIFY(p->post(QStringLiteral("GetMsg"), QStringLiteral("{}"), info, 600));
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
        QVERIFY(last.isEmpty());
        QVERIFY(p->post(QStringLiteral("GetMsg"), QStringLiteral("{}"), info, 600));
        QTRY_COMPARE(calls, 2);
        QCOMPARE(last, QStringLiteral("{\"d\":\"next\"}"));
        p->release();
    }

    // A poster still running when its scheduler goes (the program ends) goes with it, its owner uncalled.
    void posterInFlightGoesWithItsScheduler() {
        ScriptedServer s;
        QVERIFY(s.listen());
        s.setFallback(ScriptedResponse::hang());
        // Held on the heap so that it can be destroyed in the middle of the test.
        auto scheduler = std::make_unique<ConnectionScheduler>();
        Catcher c;
        QPointer<TGetHttp> p = c.post(QStringLiteral("GetMsg"), QStringLiteral("{}"), infoFor(s));
        // Ties the poster to this scheduler before it runs; otherwise the reset below would not
        // touch it.
        p->setScheduler(scheduler.get());
        QVERIFY(s.waitForRequests(1));
        QVERIFY(p);
        scheduler.reset();
        // Checked without going back to the event loop: the scheduler must delete its posters
        // while it is being destroyed, not later.
        QVERIFY(p.isNull());
        QTest::qWait(50);
        QCOMPARE(c.calls, 0);
        // The connection goes as well, which the server sees only once the event loop has run.
        QTRY_COMPARE(s.openConnectionCount(), 0);
    }
};

// The QCoreApplication made here is also the one whose thread Catcher compares with for
// onUiThread.
QTEST_GUILESS_MAIN(TestPoster)
#include "tst_Poster.moc"
