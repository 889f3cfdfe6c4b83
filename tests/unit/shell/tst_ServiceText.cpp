// How much of a service text a window lays out: the start of a long one, never half a character.
#include "core/shell/ServiceText.h"
#include <QTest>

class TestServiceText : public QObject {
    Q_OBJECT
  private slots:
    void bounded_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("shown");
        // Lengths count UTF-16 units, so each of these three Chinese characters takes one place: 3
        // + 6 digits = 9, which fits in 10.
        QTest::newRow("short") << "验证码123456" << 10 << "验证码123456";
        QTest::newRow("empty") << "" << 10 << "";
        QTest::newRow("exactly the room") << "0123456789" << 10 << "0123456789";
        // The ellipsis takes one of the places: 11 units in a room of 10 leave nine units and "…".
        QTest::newRow("one over") << "0123456789A" << 10 << "012345678…";
        // The emoji is a surrogate pair of two units. Keeping nine units would split it, so the
        // cut moves back to eight and the result is 9 units, one under the room.
        QTest::newRow("a pair at the cut")
            << QStringLiteral("12345678😀x") << 10 << QStringLiteral("12345678…");
        // Here the pair ends at unit nine, so 7 + 2 units and "…" fill the room of 10 exactly.
        QTest::newRow("a pair before the cut")
            << QStringLiteral("1234567😀xy") << 10 << QStringLiteral("1234567😀…");
        QTest::newRow("markup stays text") << "<b>x</b>" << 10 << "<b>x</b>";
    }
    void bounded() {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, shown);
        const QString got = qv::boundedText(text, max);
        QCOMPARE(got, shown);
        QVERIFY(got.size() <= max);
    }

    // A hostile length costs a copy of the start, whatever the length.
    void hostileLengths() {
        const QString sms = QStringLiteral("验证码481503，") + QString(900000, QLatin1Char('x'));
        const QString shown = qv::boundedText(sms, qv::ServiceBoxChars);
        QCOMPARE(shown.size(), qv::ServiceBoxChars);
        QVERIFY(shown.startsWith(QStringLiteral("验证码481503，")));
        QVERIFY(shown.endsWith(QStringLiteral("…")));
        // 15 << 20 is 15,728,640 characters in one cell. Its short neighbour must come back
        // unchanged, so the bound applies to each cell on its own.
        const QString name(15 << 20, QChar(u'名'));
        const QStringList cells = qv::boundedTexts({QStringLiteral("1001"), name});
        QCOMPARE(cells.at(0), QStringLiteral("1001"));
        QCOMPARE(cells.at(1).size(), qv::ServiceLineChars);
    }
};

QTEST_GUILESS_MAIN(TestServiceText)
#include "tst_ServiceText.moc"
