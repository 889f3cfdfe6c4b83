// The service over TLS: certificates checked (system store plus caFile, never switched off), one handshake
// per kept-alive connection, no downgrade through a redirect, and cookies that stay with their origin.
#include "ScriptedServer.h"
#include "TestCertificates.h"
#include "core/platform/AppSettings.h"
#include "core/service/ConnectionScheduler.h"
#include "core/service/HttpConnection.h"
#include "core/service/ServiceClient.h"
#include "core/service/TlsConfig.h"

#include <QTemporaryDir>
#include <QTest>
#include <optional>

using qv::net::HttpConnection;
using qv::net::HttpReply;
using qv::net::HttpRequest;
using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;
using qvtest::TestCertificates;

namespace {

const QByteArray kLogin = "/webservice.asmx/CheckLogin";
const QByteArray kUserInfo = "/webservice.asmx/GetUserInfo";

// Built on the first call and then shared by all tests, so the certificates are made once per run.
// The first caller is initTestCase(), when the application object already exists.
const TestCertificates &certs() {
    static const TestCertificates c;
    return c;
}

// Program settings for one test, the built-in ones back afterwards.
struct Settings {
    // Starts from the built-in settings, so caFile is the only difference. The instance is shared
    // by the whole program, which is why each test creates this object before its server and
    // client.
    explicit Settings(const QString &caFile) {
        qv::AppSettings s = qv::AppSettings::builtIn();
        s.caFile = caFile;
        qv::AppSettings::setInstance(s);
    }
    // Also runs when a QVERIFY or QCOMPARE fails, since those return from the test function. The
    // next test therefore never inherits this caFile.
    ~Settings() { qv::AppSettings::setInstance(qv::AppSettings::builtIn()); }
};

// Sends one request and waits up to 10 seconds for its reply. An empty result means finished never
// came; a failed request still gives a reply, with its error set.
std::optional<HttpReply> exchange(HttpConnection &c, const HttpRequest &req) {
    std::optional<HttpReply> got;
    // Connected before start(), so that a finished signal given early is not missed.
    QMetaObject::Connection link =
        QObject::connect(&c, &HttpConnection::finished, [&got](const HttpReply &r) { got = r; });
    c.start(req);
    // The wait keeps the event loop running, without which no socket of this thread would make
    // progress.
    const bool ended = QTest::qWaitFor([&got] { return got.has_value(); }, 10000);
    // The lambda writes to a local of this call, while the connection lives on and may be used
    // again, as in keptAliveOverTls(). Left connected, the next finished would write to a variable
    // that is gone.
    QObject::disconnect(link);
    return ended ? got : std::nullopt;
}

HttpRequest post(const QString &url, const QByteArray &body) {
    HttpRequest req;
    req.method = "POST";
    req.url = QUrl(url);
    req.body = body;
    req.atMostOnce = true;
    return req;
}

// Must match byte for byte what Login("demo001", "demo123456") sends, key order included:
// serviceClientOverTls() compares the two.
const QByteArray kSecretBody = R"({"name":"demo001","pwd":"demo123456","Sign":"0"})";

} // namespace

// Each test looks at both ends: the result the client reports, and what the scripted server
// counted in connections, handshakes and requests. The server's counts show that nothing was sent,
// which the client's error alone could not.
class TestTlsTransport : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test runs this first and skips the other tests if it fails, so missing certificates show
    // up here and not as a series of refused handshakes.
    void initTestCase() { QVERIFY(certs().isValid()); }

    // Requests one after another on one connection: one handshake for all of them.
    void keptAliveOverTls() {
        Settings settings(certs().caFile());
        ScriptedServer s;
        s.useTls(certs().serverConfiguration(TestCertificates::Good));
        QVERIFY(s.listen());
        s.setFallback(ScriptedResponse::d(1));
        const HttpRequest req = post(s.url(QStringLiteral("webservice.asmx/GetMsg")), kSecretBody);
        HttpConnection c(req.url);
        // Each round ends with the connection idle, which is the state the next start() relies on.
        // Five rounds must leave five requests on one connection with one handshake.
        for (int i = 0; i < 5; ++i) {
            const std::optional<HttpReply> r = exchange(c, req);
            QVERIFY(r);
            QVERIFY(r->succeeded());
            QVERIFY(c.isIdle());
        }
        QCOMPARE(s.requestCount(), 5);
        QCOMPARE(s.requests().last().body, kSecretBody);
        QCOMPARE(s.connectionCount(), 1);
        QCOMPARE(s.tlsHandshakesStarted(), 1);
    }

    // A refused certificate ends the request as a failed connect; nothing of it reaches the server.
    void refused_data() {
        // The enum travels as an int, a type QFETCH knows without registration, and is cast back
        // to Kind in the tests.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withCaFile");
        QTest::newRow("self-signed") << int(TestCertificates::SelfSigned) << true;
        QTest::newRow("wrong host name") << int(TestCertificates::WrongHost) << true;
        QTest::newRow("expired") << int(TestCertificates::Expired) << true;
        // The same good certificate that keptAliveOverTls() accepts. Only the missing caFile makes
        // it fail, whereas the rows above fail although the CA file is given.
        QTest::newRow("private CA without caFile") << int(TestCertificates::Good) << false;
    }

    // Qt Test finds a table by the test's name, so this forwards to the one shared with
    // refusedByTheServiceClient().
    void refusedByTheConnection_data() { refused_data(); }
    void refusedByTheConnection() {
        QFETCH(int, kind);
        QFETCH(bool, withCaFile);
        Settings settings(withCaFile ? certs().caFile() : QString());
        ScriptedServer s;
        s.useTls(certs().serverConfiguration(TestCertificates::Kind(kind)));
        QVERIFY(s.listen());
        // The server stands ready to answer any request, so a request that slipped through would
        // succeed and be counted rather than just time out.
        s.setFallback(ScriptedResponse::d(1));
        const HttpRequest req = post(s.url(QStringLiteral("webservice.asmx/CheckLogin")), kSecretBody);
        HttpConnection c(req.url);
        const std::optional<HttpReply> r = exchange(c, req);
        QVERIFY(r);
        QCOMPARE(r->error, HttpReply::ConnectFailed);
        QVERIFY(c.isDone());
        QCOMPARE(s.tlsHandshakesStarted(), 1);
        // The client can report its failure before the server has handled its end of the
        // handshake, so this count is waited for.
        QTRY_COMPARE(s.tlsHandshakesFailed(), 1);
        QCOMPARE(s.tlsHandshakesDone(), 0);
        QCOMPARE(s.requestCount(), 0);
    }

    // The blocking calls: the network text, and the log-in body with the password never sent.
    void refusedByTheServiceClient_data() { refused_data(); }
    void refusedByTheServiceClient() {
        QFETCH(int, kind);
        QFETCH(bool, withCaFile);
        Settings settings(withCaFile ? certs().caFile() : QString());
        ScriptedServer s;
        s.useTls(certs().serverConfiguration(TestCertificates::Kind(kind)));
        QVERIFY(s.listen());
        // The answer that makes Login() succeed in serviceClientOverTls(), so a false result here
        // comes from the refused certificate.
        s.setFallback(ScriptedResponse::d("1"));
        TCode code;
        code.setmHost(s.baseUrl());
        QVERIFY(!code.Login(QStringLiteral("demo001"), QStringLiteral("demo123456")));
        QCOMPARE(code.lastEnd(), TCode::CallEnd::NoReply);
        QCOMPARE(code.failureText(), TCode::defaultErrText());
        // One handshake started means that the blocking call did not try again after the refusal.
        QCOMPARE(s.tlsHandshakesStarted(), 1);
        QCOMPARE(s.tlsHandshakesDone(), 0);
        QCOMPARE(s.requestCount(), 0);
    }

    // A caFile that holds no certificate is said so, and trusts nothing: the system store alone is used.
    void unusableCaFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ca.pem"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a certificate\n");
        // Closing writes out the buffered text, so the file is complete before the settings point
        // to it.
        f.close();
        Settings settings(path);
        // The message has to name the file, so that a user can tell which setting to correct.
        QVERIFY(qv::net::caFileProblem().contains(path));
        ScriptedServer s;
        // A certificate that passes with the right caFile. Its refusal below shows that the
        // unusable file neither adds trust nor turns the check off.
        s.useTls(certs().serverConfiguration(TestCertificates::Good));
        QVERIFY(s.listen());
        const HttpRequest req = post(s.url(QStringLiteral("webservice.asmx/CheckLogin")), kSecretBody);
        HttpConnection c(req.url);
        const std::optional<HttpReply> r = exchange(c, req);
        QVERIFY(r);
        QCOMPARE(r->error, HttpReply::ConnectFailed);
        QCOMPARE(s.requestCount(), 0);
    }

    // The counterpart to the refusals: with the CA file in place the same log-in goes through,
    // once and with its body unchanged.
    void serviceClientOverTls() {
        Settings settings(certs().caFile());
        ScriptedServer s;
        s.useTls(certs().serverConfiguration(TestCertificates::Good));
        QVERIFY(s.listen());
        s.enqueue(kLogin, ScriptedResponse::d("1"));
        TCode code;
        code.setmHost(s.baseUrl());
        QVERIFY(code.Login(QStringLiteral("demo001"), QStringLiteral("demo123456")));
        QCOMPARE(s.requestCount(), 1);
        QCOMPARE(s.requests().first().body, kSecretBody);
    }

    // A redirect from https to plain http is not followed: the body, the cookie and the user's trust in
    // TLS stay where they were.
    void httpsToHttpRedirectNotFollowed_data() {
        QTest::addColumn<bool>("blocking");
        // Read only by the rows that go through the scheduler; the blocking ones leave it false.
        QTest::addColumn<bool>("offOriginAllowed"); // the request would follow a redirect to another origin
        QTest::addColumn<int>("status");
        QTest::newRow("service call, 302") << false << false << 302;
        // A 302 usually turns a POST into a GET without a body, while 307 and 308 repeat the
        // method and the body. Following one of those would put the password on the wire in plain
        // text.
        QTest::newRow("service call, 307 (keeps the body)") << false << false << 307;
        QTest::newRow("off-origin allowed, 302") << false << true << 302;
        QTest::newRow("off-origin allowed, 307") << false << true << 307;
        QTest::newRow("off-origin allowed, 308") << false << true << 308;
        QTest::newRow("blocking call, 302") << true << false << 302;
        QTest::newRow("blocking call, 307") << true << false << 307;
    }

    void httpsToHttpRedirectNotFollowed() {
        QFETCH(bool, blocking);
        QFETCH(bool, offOriginAllowed);
        QFETCH(int, status);
        Settings settings(certs().caFile());
        ScriptedServer tls, plain;
        tls.useTls(certs().serverConfiguration(TestCertificates::Good));
        QVERIFY(tls.listen() && plain.listen());
        // The plain server would answer a log-in with success, so a followed redirect would show
        // both in the result and in its request count.
        plain.setFallback(ScriptedResponse::d("1"));
        tls.setFallback(ScriptedResponse::withStatus(status).withHeader(
            "Location", plain.url(QStringLiteral("webservice.asmx/CheckLogin")).toLatin1()));
        if (blocking) {
            TCode code;
            code.setmHost(tls.baseUrl());
            QVERIFY(!code.Login(QStringLiteral("demo001"), QStringLiteral("demo123456")));
        } else {
            ConnectionScheduler scheduler;
            HttpRequest req = post(tls.url(QStringLiteral("webservice.asmx/CheckLogin")), kSecretBody);
            req.headers = {{"Cookie", "ASP.NET_SessionId=abc"}};
            // In the off-origin rows this is false, so the refusal must come from the step down to
            // http and not from the same-origin rule.
            req.sameOriginRedirectsOnly = !offOriginAllowed;
            HttpExchange *x = scheduler.send(req, this);
            QTRY_VERIFY(x->isFinished());
            QVERIFY(!x->reply().succeeded());
            delete x;
        }
        // One request at the TLS server also shows that the refused redirect was not answered by
        // sending the request again.
        QCOMPARE(tls.requestCount(), 1);
        QCOMPARE(plain.requestCount(), 0);
    }

    // A request that may follow a redirect to another origin takes the cookie along only within its origin,
    // and a body that would be sent again (307, 308) not to another origin at all.
    void redirectToAnotherOrigin_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sameOrigin");
        QTest::addColumn<bool>("followed");
        QTest::addColumn<bool>("cookie");
        QTest::newRow("302, same origin") << 302 << true << true << true;
        QTest::newRow("302, another origin") << 302 << false << true << false;
        QTest::newRow("307 with body, same origin") << 307 << true << true << true;
        QTest::newRow("307 with body, another origin") << 307 << false << false << false;
        QTest::newRow("308 with body, another origin") << 308 << false << false << false;
    }

    void redirectToAnotherOrigin() {
        QFETCH(int, status);
        QFETCH(bool, sameOrigin);
        QFETCH(bool, followed);
        QFETCH(bool, cookie);
        // Both servers speak plain HTTP, so the https-to-http rule plays no part and only the
        // change of origin is tested.
        ScriptedServer first, other;
        QVERIFY(first.listen() && other.listen());
        ScriptedServer &target = sameOrigin ? first : other;
        first.enqueue("/from", ScriptedResponse::withStatus(status).withHeader(
                                   "Location", target.url(QStringLiteral("to")).toLatin1()));
        target.route("/to", ScriptedResponse::d(1));
        ConnectionScheduler scheduler;
        HttpRequest req = post(first.url(QStringLiteral("from")), kSecretBody);
        req.atMostOnce = false;
        req.sameOriginRedirectsOnly = false;
        req.headers = {{"Cookie", "ASP.NET_SessionId=abc"}};
        HttpExchange *x = scheduler.send(req, this);
        QTRY_VERIFY(x->isFinished());
        // A followed redirect ends with the target's 200. One not followed hands its own status to
        // the caller, so the row "307 with body, another origin" expects 307.
        QCOMPARE(x->reply().status, followed ? 200 : status);
        delete x;
        // Filtered by path, because in the same-origin rows the target is also the server that
        // received /from.
        const QList<qvtest::RecordedRequest> got = target.requestsTo("/to");
        QCOMPARE(got.size(), followed ? 1 : 0);
        // The list is empty when the redirect was not followed, and first() must not be called on
        // an empty list.
        if (followed) QCOMPARE(got.first().hasHeader("Cookie"), cookie);
    }

    // The session cookie of a log-in over https goes to that origin only: not to another port, and (in the
    // jar's own test) not over http.
    void cookieStaysWithItsOrigin_data() {
        QTest::addColumn<bool>("samePort");
        QTest::newRow("same origin") << true;
        QTest::newRow("same host, another port") << false;
    }

    void cookieStaysWithItsOrigin() {
        QFETCH(bool, samePort);
        Settings settings(certs().caFile());
        ScriptedServer a, b;
        a.useTls(certs().serverConfiguration(TestCertificates::Good));
        // The second server has the same certificate and is trusted just as much, so only its port
        // can keep the cookie back.
        b.useTls(certs().serverConfiguration(TestCertificates::Good));
        QVERIFY(a.listen() && b.listen());
        // path=/ covers the later GetUserInfo call, which leaves the origin as the only thing that
        // decides.
        a.enqueue(kLogin, ScriptedResponse::d("1").withHeader("Set-Cookie", "ASP.NET_SessionId=abc; path=/"));
        a.setFallback(ScriptedResponse::d("{}"));
        b.setFallback(ScriptedResponse::d("{}"));
        TCode code;
        code.setmHost(a.baseUrl());
        QVERIFY(code.Login(QStringLiteral("demo001"), QStringLiteral("demo123456")));
        ScriptedServer &next = samePort ? a : b;
        // In the "same origin" row this sets the same host again, and the cookie has to survive
        // that.
        code.setmHost(next.baseUrl());
        code.GetUserInfos();
        // Server a has already counted the log-in, so the call is its second request, but the
        // first one for b. Waiting for the right number makes last() below the GetUserInfo
        // request.
        QVERIFY(next.waitForRequests(samePort ? 2 : 1));
        const qvtest::RecordedRequest &r = next.requests().last();
        QCOMPARE(r.path, kUserInfo);
        QCOMPARE(r.header("Cookie"), samePort ? QByteArray("ASP.NET_SessionId=abc") : QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestTlsTransport)
#include "tst_TlsTransport.moc"
