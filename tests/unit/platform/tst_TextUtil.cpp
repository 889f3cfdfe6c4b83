#include "core/platform/TextUtil.h"
#include <QTest>

class TestTextUtil : public QObject {
    Q_OBJECT
  private slots:
    void trimBlanks_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("only blanks") << " \t\r\n " << QString();
        QTest::newRow("both ends") << "  a b  "
                                   << "a b";
        QTest::newRow("inside kept") << "a \t b"
                                     << "a \t b";
        QTest::newRow("controls") << QString(QChar(1) + QStringLiteral("x") + QChar(0x1f)) << "x";
        QTest::newRow("nul") << QString(QChar(0) + QStringLiteral("x") + QChar(0)) << "x";
        // Only U+0000..U+0020 count: other spaces are text.
        QTest::newRow("no-break space kept")
            << QStringLiteral("\u00a0x\u3000") << QStringLiteral("\u00a0x\u3000");
        QTest::newRow("chinese") << QStringLiteral(" 验证码 ") << QStringLiteral("验证码");
    }
    void trimBlanks() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(qv::trimBlanks(in), out);
    }
};

QTEST_GUILESS_MAIN(TestTextUtil)
#include "tst_TextUtil.moc"
