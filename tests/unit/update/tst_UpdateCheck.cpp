/*
 * Tests the version check from building its addresses to polling a server again and again. The
 * functions of qv::update are called directly, while TUpdateThread runs against a scripted server.
 * Once constructed it asks by itself when the event loop turns and then at its interval, sending
 * checked when a check ends and upInfo when the reply makes an offer. Replies are therefore set up
 * before it is constructed, and the spies and the interval directly after. Two tests replace the
 * process-wide AppSettings instance and put the built-in one back.
 */
#include "ScriptedServer.h"
#include "TestCertificates.h"
#include "TestFiles.h"
#include "core/platform/AppSettings.h"
#include "core/update/UpdateCheck.h"
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using qvtest::ScriptedResponse;
using qvtest::ScriptedServer;

class TestUpdateCheck : public QObject {
    Q_OBJECT

    static QString decodedTarget(const qvtest::RecordedRequest &r) {
        // The query holds a "|", which may travel as %7C; decoding lets a test compare the
        // readable form however it was encoded.
        return QUrl::fromPercentEncoding(r.target);
    }

  private slots:
    // The signature sits beside the package: ".minisig" goes on the path, never after a query.
    void signatureAddress_data() {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("signature");
        QTest::newRow("plain") << "http://h:8080/p/update.zip"
                               << "http://h:8080/p/update.zip.minisig";
        QTest::newRow("query") << "http://h/get/update.zip?t=1&v=2"
                               << "http://h/get/update.zip.minisig?t=1&v=2";
        // The escapes have to survive as written: a decoded %2F or %3D would change what the
        // server reads from the query.
        QTest::newRow("encoded query") << "https://h/update.zip?sig=a%2Fb%3D"
                                       << "https://h/update.zip.minisig?sig=a%2Fb%3D";
        QTest::newRow("encoded path") << "http://h/a%20b/update.zip"
                                      << "http://h/a%20b/update.zip.minisig";
        // A fragment is treated like a query: the suffix goes on the path, before the "#".
        QTest::newRow("fragment kept after the path") << "http://h/update.zip#x"
                                                      << "http://h/update.zip.minisig#x";
    }
    void signatureAddress() {
        QFETCH(QString, package);
        QFETCH(QString, signature);
        QCOMPARE(qv::update::signatureUrl(package), signature);
    }

    void queryAddress() {
        // The root already ends in a slash and is joined as it stands. The address made here has
        // no updater part; that is added when the request is sent.
        QCOMPARE(qv::update::versionQueryAddress(QStringLiteral("http://h/"), QStringLiteral("client"),
                                                 QStringLiteral("1.0")),
                 QStringLiteral("http://h/version.aspx?sign=client,1.0"));
    }

    // The updater's version follows "|update,"; without an updater nothing follows the comma.
    void queryWithAndWithoutUpdater_data() {
        QTest::addColumn<bool>("withUpdater");
        QTest::addColumn<QString>("target");
        QTest::newRow("updater") << true << QStringLiteral("/version.aspx?sign=client,1.0|update,1.0");
        QTest::newRow("none") << false << QStringLiteral("/version.aspx?sign=client,1.0|update,");
    }
    void queryWithAndWithoutUpdater() {
        QFETCH(bool, withUpdater);
        QFETCH(QString, target);
        QTemporaryDir dir;
        // A program without a version resource counts as version 1.0.
        if (withUpdater) testfiles::writeBytes(dir.filePath(qv::update::updaterFileName()), "#!/bin/sh\n");
        ScriptedServer server;
        QVERIFY(server.listen());
        TUpdateThread check(server.baseUrl(), QStringLiteral("1.0"), QStringLiteral("client"), dir.path());
        // host holds the address without the updater part, while the target the server records
        // below ends in "|update," and, if there is an updater, its version.
        QCOMPARE(check.host, server.baseUrl() + QStringLiteral("version.aspx?sign=client,1.0"));
        QVERIFY(server.waitForRequests(1));
        QCOMPARE(decodedTarget(server.requests().at(0)), target);
        QCOMPARE(server.requests().at(0).method, QByteArray("GET"));
    }

    void replies_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("offer");
        QTest::addColumn<QString>("down");
        QTest::addColumn<QString>("up");
        QTest::newRow("both") << "client=http://h/update.zip`update=http://h/up.zip" << true
                              << "http://h/update.zip"
                              << "http://h/up.zip";
        // An empty address does not void the offer: the client's package is offered and UpUrl
        // stays empty.
        QTest::newRow("empty update") << "client=http://h/update.zip`update=" << true << "http://h/update.zip"
                                      << "";
        QTest::newRow("empty client first") << "client=`update=http://h/up.zip" << true << ""
                                            << "http://h/up.zip";
        // A single item without a separator is no offer, even with a good address. The trailing
        // backquote in the last row is enough to make the same kind of reply one.
        QTest::newRow("one item") << "client=http://h/update.zip" << false << ""
                                  << "";
        QTest::newRow("empty") << "" << false << ""
                               << "";
        QTest::newRow("blanks") << "  \r\n " << false << ""
                                << "";
        QTest::newRow("names in any case")
            << "CLIENT=http://h/c.zip`Update=http://h/u.zip" << true << "http://h/c.zip"
            << "http://h/u.zip";
        // Runs of blanks separate items just as a backquote does, and blanks at either end are
        // ignored.
        QTest::newRow("blanks separate") << " client=http://h/c.zip   update=http://h/u.zip\r\n"
                                         << true << "http://h/c.zip"
                                         << "http://h/u.zip";
        QTest::newRow("https") << "client=https://h/c.zip`update=" << true << "https://h/c.zip"
                               << "";
        // An address that is neither http nor https is dropped to empty, while the other item
        // still makes the reply an offer.
        QTest::newRow("no address in the first") << "client=ftp://h/c.zip`update=http://h/u.zip" << true << ""
                                                 << "http://h/u.zip";
        QTest::newRow("trailing backquote") << "client=http://h/c.zip`" << true << "http://h/c.zip"
                                            << "";
    }
    void replies() {
        QFETCH(QString, reply);
        QFETCH(bool, offer);
        QFETCH(QString, down);
        QFETCH(QString, up);
        const auto info = qv::update::readUpInfo(reply);
        QCOMPARE(bool(info), offer);
        // Rows without an offer end here, because there is no info to read; their empty down and
        // up columns are not compared.
        if (!info) return;
        QCOMPARE(info->DownUrl, down);
        QCOMPARE(info->UpUrl, up);
    }

    void offersAndRepeats() {
        QTemporaryDir dir;
        ScriptedServer server;
        QVERIFY(server.listen());
        // Queued replies are used up one per request and in order, before the standing route
        // answers. The first three checks thus get an empty body, a 500 and a closed connection,
        // and a later one gets the offer.
        server.enqueue("/version.aspx", ScriptedResponse::ok("", "text/plain"));
        server.enqueue("/version.aspx", ScriptedResponse::withStatus(500, "<html>error</html>"));
        server.enqueue("/version.aspx", ScriptedResponse::closeWithoutReply());
        server.route("/version.aspx",
                     ScriptedResponse::ok("client=http://h/update.zip`update=", "text/plain; charset=utf-8"));
        TUpdateThread check(server.baseUrl(), QStringLiteral("1.0"), QStringLiteral("client"), dir.path());
        // A short interval lets the four checks needed for a first offer fit well within the
        // timeout.
        check.setIntervalMs(50);
        QSignalSpy offers(&check, &TUpdateThread::upInfo);
        QSignalSpy checks(&check, &TUpdateThread::checked);
        // Empty, failing and broken replies bring nothing and the checks go on.
        QTRY_VERIFY_WITH_TIMEOUT(offers.size() >= 1, 10000);
        QVERIFY(server.requestsTo("/version.aspx").size() >= 3);
        // checked is sent for checks that fail as well, so it counts attempts and not offers.
        QVERIFY(checks.size() >= 3);
        QCOMPARE(offers.at(0).at(0).value<TGetUpInfo>().DownUrl, QStringLiteral("http://h/update.zip"));
        QTRY_VERIFY_WITH_TIMEOUT(offers.size() >= 2, 10000); // every check that offers, offers again
    }

    // A reply past the version check's cap, announced or arriving, ends that check at once as no offer (not
    // at its 30 s deadline), and the checks go on.
    void overCapEndsAtOnce_data() {
        QTest::addColumn<QByteArray>("reply");
        const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
        const QByteArray offer = "client=http://h/update.zip`update=";
        // A chunk starts with its size in hex: the offer is 34 bytes long, so its chunk is
        // announced as 22.
        QByteArray chunks = ok + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(offer.size(), 16) +
                            "\r\n" + offer + "\r\n";
        // Eight chunks of hex 1000, or 4096 bytes, add 32768 blanks. The closing chunk of size 0
        // is left out, so the body never ends by itself.
        for (int i = 0; i < 8; ++i)
            chunks += "1000\r\n" + QByteArray(4096, ' ') + "\r\n";
        QTest::newRow("head announcing 999 999 999 bytes") << ok + "Content-Length: 999999999\r\n\r\n";
        // 3B9AC9FF is 999999999 in hex. Only the 34 bytes of the offer follow, so the announcement
        // alone has to end the check.
        QTest::newRow("chunk announcing 999 999 999 bytes")
            << ok + "Transfer-Encoding: chunked\r\n\r\n3B9AC9FF\r\n" + offer;
        QTest::newRow("chunks without end") << chunks;
        // 34 bytes of offer and 20480 blanks make 20514. Trailing blanks are ignored when a reply
        // is read, so it is the size and not the text that rules this offer out.
        const QByteArray padded = offer + QByteArray(20 * 1024, ' ');
        QTest::newRow("whole reply past the cap")
            << ok + "Content-Length: " + QByteArray::number(padded.size()) + "\r\n\r\n" + padded;
    }

    void overCapEndsAtOnce() {
        QFETCH(QByteArray, reply);
        QTemporaryDir dir;
        ScriptedServer server;
        QVERIFY(server.listen());
        // The oversized reply is queued for the first check only; the route set after it answers
        // the next one.
        server.enqueue("/version.aspx", ScriptedResponse::raw(reply));
        server.route("/version.aspx",
                     ScriptedResponse::ok("client=http://h/update.zip`update=", "text/plain"));
        TUpdateThread check(server.baseUrl(), QStringLiteral("1.0"), QStringLiteral("client"), dir.path());
        check.setIntervalMs(50);
        QSignalSpy offers(&check, &TUpdateThread::upInfo);
        QSignalSpy checks(&check, &TUpdateThread::checked);
        // The wait of 10 s is shorter than the 30 s deadline, so a check that ended only at its
        // deadline would fail here.
        QVERIFY(checks.wait(10000));
        // Three of the replies carry the text of a valid offer, so reading what had arrived before
        // the cap would be noticed here.
        QCOMPARE(offers.size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(offers.size() >= 1, 10000); // the next check asks again
        QCOMPARE(offers.at(0).at(0).value<TGetUpInfo>().DownUrl, QStringLiteral("http://h/update.zip"));
    }

    // An https service root is asked over TLS with the certificate checked (the program's CA file counts);
    // a refused certificate brings no offer, and nothing reached the host.
    void tlsRoot_data() {
        // The certificate kind travels as an int and is cast back to its enum where the server is
        // set up.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("private CA through caFile") << int(qvtest::TestCertificates::Good) << true;
        QTest::newRow("self-signed") << int(qvtest::TestCertificates::SelfSigned) << false;
    }

    void tlsRoot() {
        QFETCH(int, kind);
        QFETCH(bool, accepted);
        // Static, so the certificates are made once and shared by both rows.
        static const qvtest::TestCertificates certs;
        QVERIFY(certs.isValid());
        qv::AppSettings s = qv::AppSettings::builtIn();
        s.caFile = certs.caFile();
        // The CA file has to be in the settings before the check runs; without it the private CA
        // would not be known to the client.
        qv::AppSettings::setInstance(s);
        QTemporaryDir dir;
        ScriptedServer server;
        server.useTls(certs.serverConfiguration(qvtest::TestCertificates::Kind(kind)));
        QVERIFY(server.listen());
        server.route("/version.aspx", ScriptedResponse::ok("client=https://h/c.zip`update=", "text/plain"));
        TUpdateThread check(server.baseUrl(), QStringLiteral("1.0"), QStringLiteral("client"), dir.path());
        QSignalSpy offers(&check, &TUpdateThread::upInfo);
        QSignalSpy checks(&check, &TUpdateThread::checked);
        const bool ended = checks.wait(10000);
        // Put back before the result of the wait is checked, because a failing QVERIFY returns at
        // once and would leave the CA file set for later tests.
        qv::AppSettings::setInstance(qv::AppSettings::builtIn());
        QVERIFY(ended);
        QCOMPARE(offers.size(), accepted ? 1 : 0);
        // A refused certificate stops the exchange before any HTTP request is sent. The handshake
        // count below is 1 in both rows, so the refused one did connect and failed in TLS.
        QCOMPARE(server.requestCount(), accepted ? 1 : 0);
        QCOMPARE(server.tlsHandshakesStarted(), 1);
    }

    // Which package addresses may be fetched; with requireTls only https ones.
    void fetchableAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("requireTls");
        QTest::addColumn<bool>("fetchable");
        QTest::newRow("http") << "http://h.example/client.zip" << false << true;
        QTest::newRow("https") << "https://h.example/client.zip" << false << true;
        QTest::newRow("other scheme") << "ftp://h.example/client.zip" << false << false;
        QTest::newRow("http, TLS demanded") << "http://h.example/client.zip" << true << false;
        // The scheme is read without regard to case: capitals do not carry plain http past the
        // demand for TLS, and they do not keep https out in the next row.
        QTest::newRow("HTTP in capitals, TLS demanded") << "HTTP://h.example/client.zip" << true << false;
        QTest::newRow("https, TLS demanded") << "HTTPS://h.example/client.zip" << true << true;
    }

    void fetchableAddresses() {
        QFETCH(QString, address);
        QFETCH(bool, requireTls);
        QFETCH(bool, fetchable);
        qv::AppSettings s = qv::AppSettings::builtIn();
        s.requireTls = requireTls;
        qv::AppSettings::setInstance(s);
        // The answer is stored first so that the built-in settings are back before QCOMPARE, which
        // returns at once when it fails.
        const bool got = qv::update::isFetchableUrl(address);
        qv::AppSettings::setInstance(qv::AppSettings::builtIn());
        QCOMPARE(got, fetchable);
    }
};

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_UpdateCheck.moc"
