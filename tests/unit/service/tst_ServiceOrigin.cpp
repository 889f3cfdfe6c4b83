// Service hosts written with or without a scheme, and the rule that a cookie goes back only to its origin.
#include "core/service/CookieStore.h"
#include "core/service/ServiceOrigin.h"
#include <QTest>

using qv::net::ServiceOrigin;

// Qt Test runs each private slot once for every row of the slot with the same name plus _data. No
// server is needed, since the tests only compare parsed values, URLs and cookie headers held in
// memory.
class TestServiceOrigin : public QObject {
    Q_OBJECT
  private slots:
    void parse_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("root"); // empty: not a host
        QTest::addColumn<bool>("tls");
        // Without a scheme the entry is taken as http. The expected root ends in exactly one
        // slash, whichever way the host was typed.
        QTest::newRow("bare host: plain HTTP as always") << "sms.example.com"
                                                         << "http://sms.example.com/" << false;
        QTest::newRow("host and port") << "127.0.0.1:8080"
                                       << "http://127.0.0.1:8080/" << false;
        QTest::newRow("http scheme") << "http://sms.example.com"
                                     << "http://sms.example.com/" << false;
        QTest::newRow("https") << "https://sms.example.com"
                               << "https://sms.example.com/" << true;
        QTest::newRow("https and port") << "https://sms.example.com:8443"
                                        << "https://sms.example.com:8443/" << true;
        // The root is compared as an exact string, so the parser has to lower the scheme: "HTTPS"
        // comes back as "https".
        QTest::newRow("scheme in capitals") << "HTTPS://sms.example.com"
                                            << "https://sms.example.com/" << true;
        // The blanks are cut off first, and a slash already typed is not doubled.
        QTest::newRow("trailing slash and blanks") << " https://h.example/ "
                                                   << "https://h.example/" << true;
        // The brackets must survive into the root, or the colons of the address could not be told
        // from the one before the port.
        QTest::newRow("IPv6") << "https://[::1]:8443"
                              << "https://[::1]:8443/" << true;
        // From here on the entries are refused. Their tls value is a filler that parse() never
        // compares.
        QTest::newRow("other scheme") << "ftp://h.example"
                                      << "" << false;
        QTest::newRow("path") << "https://h.example/api"
                              << "" << false;
        QTest::newRow("query") << "h.example?x=1"
                               << "" << false;
        QTest::newRow("user info") << "https://u:p@h.example"
                                   << "" << false;
        // Ports are 16-bit, so 99999 lies above the highest one, 65535.
        QTest::newRow("bad port") << "h.example:99999"
                                  << "" << false;
        QTest::newRow("empty") << ""
                               << "" << false;
        QTest::newRow("scheme only") << "https://"
                                     << "" << false;
    }

    void parse() {
        QFETCH(QString, entry);
        QFETCH(QString, root);
        QFETCH(bool, tls);
        const ServiceOrigin o = ServiceOrigin::parse(entry);
        // An empty root doubles as the expected "not valid", so no separate column is needed.
        QCOMPARE(o.isValid(), !root.isEmpty());
        // Leaves this row only. Nothing is expected of rootUrl() or isTls() for a refused entry.
        if (!o.isValid()) return;
        QCOMPARE(o.rootUrl(), root);
        QCOMPARE(o.isTls(), tls);
    }

    void originKeys_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        // 443 is the default of https, so both sides name the same port. The differing paths /x
        // and /y must not count.
        QTest::newRow("default port written out") << "https://h.example/x"
                                                  << "https://h.example:443/y" << true;
        QTest::newRow("host case") << "http://H.example/"
                                   << "http://h.example/" << true;
        // Both sides write out port 8080, so the scheme alone makes the difference.
        QTest::newRow("scheme differs") << "https://h.example:8080/"
                                        << "http://h.example:8080/" << false;
        QTest::newRow("port differs") << "http://h.example:8080/"
                                      << "http://h.example:8081/" << false;
        QTest::newRow("host differs") << "http://a.example/"
                                      << "http://b.example/" << false;
    }

    void originKeys() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(qv::net::sameOrigin(QUrl(a), QUrl(b)), same);
    }

    // Where a cookie set by "from" goes: Qt's own jar would send it over http and to every port of the host.
    void cookieGoesOnlyToItsOrigin_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("sent");
        QTest::newRow("same origin, another path") << "https://h.example:8443/webservice.asmx/CheckLogin"
                                                   << "https://h.example:8443/x" << true;
        QTest::newRow("https cookie, http request") << "https://h.example:8443/"
                                                    << "http://h.example:8443/" << false;
        QTest::newRow("https cookie, default http") << "https://h.example/"
                                                    << "http://h.example/" << false;
        // Moving up to https withholds the cookie as well: the scheme has to match in both
        // directions.
        QTest::newRow("http cookie, https request") << "http://h.example/"
                                                    << "https://h.example/" << false;
        QTest::newRow("another port") << "http://127.0.0.1:8080/"
                                      << "http://127.0.0.1:8081/" << false;
        QTest::newRow("subdomain") << "http://h.example/"
                                   << "http://a.h.example/" << false;
    }

    void cookieGoesOnlyToItsOrigin() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, sent);
        // A new store for each row, so no cookie of an earlier row can turn up in the header.
        qv::net::CookieStore store;
        // The cookie's path=/ covers every path in the table, so an empty header can only come
        // from the origin rule. The attributes are for the store: the header sent back is just
        // "sid=abc".
        store.take("sid=abc; path=/; HttpOnly", QUrl(from));
        QCOMPARE(store.headerFor(QUrl(to)), sent ? QByteArray("sid=abc") : QByteArray());
        // Where it came from, it always goes.
        QCOMPARE(store.headerFor(QUrl(from)), QByteArray("sid=abc"));
    }
};

QTEST_GUILESS_MAIN(TestServiceOrigin)
#include "tst_ServiceOrigin.moc"
