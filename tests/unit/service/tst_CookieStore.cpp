// The service client's cookies: kept per scheme, host and port, and sent back only there.
#include "core/service/CookieStore.h"

#include <QTest>

using qv::net::CookieStore;

class TestCookieStore : public QObject {
    Q_OBJECT
  private slots:
    void sentBackOnlyToTheOriginThatSetThem_data() {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("same origin, another path")
            << "http://svc.example:8080/other" << QByteArray("sid=1; b=2");
        QTest::newRow("another port") << "http://svc.example:8081/" << QByteArray();
        QTest::newRow("another scheme") << "https://svc.example:8080/" << QByteArray();
        QTest::newRow("another host") << "http://evil.example:8080/" << QByteArray();
        QTest::newRow("a sub-domain") << "http://a.svc.example:8080/" << QByteArray();
    }
    void sentBackOnlyToTheOriginThatSetThem() {
        QFETCH(QString, to);
        QFETCH(QByteArray, header);
        CookieStore store;
        store.take("sid=1; path=/; HttpOnly\nb=2; path=/", QUrl("http://svc.example:8080/webservice.asmx/x"));
        QCOMPARE(store.headerFor(QUrl(to)), header);
    }

    void replacedByNameAndDeletedWhenExpired() {
        CookieStore store;
        const QUrl at("http://svc.example/");
        store.take("sid=1\nkeep=k", at);
        store.take("sid=2", at);
        QCOMPARE(store.headerFor(at), QByteArray("keep=k; sid=2"));
        store.take("sid=gone; Expires=Thu, 01 Jan 1970 00:00:00 GMT", at);
        QCOMPARE(store.headerFor(at), QByteArray("keep=k"));
        store.take("", at);
        QCOMPARE(store.headerFor(at), QByteArray("keep=k"));
    }
};

QTEST_GUILESS_MAIN(TestCookieStore)
#include "tst_CookieStore.moc"
