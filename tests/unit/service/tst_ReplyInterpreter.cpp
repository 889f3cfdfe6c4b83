/*
 * Checks how a raw reply to the SendEmails request becomes a success flag and one text. Each row
 * feeds a reply to TGetRecord::Get, which reads the string member "d": "0" and "1" are error
 * codes, and other non-empty text is an address with its solidi removed. Replies without a usable
 * "d" give the common busy message.
 */
#include "core/service/ReplyInterpreter.h"

#include <QTest>

class TestReplyInterpreter : public QObject {
    Q_OBJECT
  private slots:
    void sendEmails_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        const QString busy = QStringLiteral("服务器忙或网络连接超时！");

        QTest::newRow("user name wrong")
            << QStringLiteral("{\"d\":\"0\"}") << false << QStringLiteral("用户名错误！");
        QTest::newRow("address wrong")
            << QStringLiteral("{\"d\":\"1\"}") << false << QStringLiteral("邮箱地址错误！");
        QTest::newRow("address") << QStringLiteral("{\"d\":\"someone@example.com\"}") << true
                                 << QStringLiteral("someone@example.com");
        // The JSON text a\/b decodes to a/b, and the remaining solidus is then removed as well.
        QTest::newRow("escaped solidus removed")
            << QStringLiteral("{\"d\":\"a\\/b@example.com\"}") << true << QStringLiteral("ab@example.com");
        QTest::newRow("reverse solidus removed")
            << QStringLiteral("{\"d\":\"a\\\\b@qq.com\"}") << true << QStringLiteral("ab@qq.com");
        QTest::newRow("chinese kept")
            << QStringLiteral("{\"d\":\"用户@例子.中国\"}") << true << QStringLiteral("用户@例子.中国");
        QTest::newRow("other members ignored")
            << QStringLiteral("{\"x\":1,\"d\":\"u@v.w\"}") << true << QStringLiteral("u@v.w");
        // Codes are matched as whole strings, so "00" is not taken for "0".
        QTest::newRow("00 is an address text")
            << QStringLiteral("{\"d\":\"00\"}") << true << QStringLiteral("00");

        QTest::newRow("empty reply") << QString() << false << busy;
        QTest::newRow("not json") << QStringLiteral("<html>1</html>") << false << busy;
        QTest::newRow("garbage") << QStringLiteral("\x01{{\"d\"") << false << busy;
        QTest::newRow("array") << QStringLiteral("[\"0\"]") << false << busy;
        // Member names are case-sensitive, so "D" does not count.
        QTest::newRow("no d") << QStringLiteral("{\"D\":\"a@b.c\"}") << false << busy;
        // "d" that is not a string carries no address; it is not reported as one.
        QTest::newRow("number 0") << QStringLiteral("{\"d\":0}") << false << busy;
        QTest::newRow("number 1") << QStringLiteral("{\"d\":1}") << false << busy;
        QTest::newRow("null") << QStringLiteral("{\"d\":null}") << false << busy;
        QTest::newRow("object") << QStringLiteral("{\"d\":{\"a\":\"b\"}}") << false << busy;
        QTest::newRow("empty string") << QStringLiteral("{\"d\":\"\"}") << false << busy;
        // Nothing is left after the solidi are removed, so the test for emptiness has to follow
        // the removal.
        QTest::newRow("only solidi") << QStringLiteral("{\"d\":\"\\/\\/\"}") << false << busy;
    }
    void sendEmails() {
        QFETCH(QString, reply);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        // The preset text proves that Get overwrites the parameter on success too, where it
        // carries the address.
        QString error = QStringLiteral("stale");
        QCOMPARE(TGetRecord().Get(TGetRecord::SendEmails, reply, error), ok);
        QCOMPARE(error, text);
    }
};

QTEST_GUILESS_MAIN(TestReplyInterpreter)
#include "tst_ReplyInterpreter.moc"
