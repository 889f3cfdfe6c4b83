#include "core/codes/RentalJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

class TestRentalJournal : public QObject {
    Q_OBJECT
  private:
    static RentalEntry rental(const QString &user, const QString &number,
                              const QString &host = "127.0.0.1:8") {
        RentalEntry e;
        e.user = user;
        e.host = host;
        e.pid = QStringLiteral("17");
        e.project = QStringLiteral("示例项目");
        e.protype = QStringLiteral("2");
        e.recvMob = QStringLiteral("10690000");
        e.cost = QStringLiteral("0.5");
        e.number = number;
        e.block = true;
        e.rentedUtc = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58, 125), Qt::UTC);
        return e;
    }

  private slots:
    void readsBackWhatItWrote() {
        QTemporaryDir dir;
        RentalJournal j(dir.filePath(QStringLiteral("sub/quorvane/rentals.json")));
        QVERIFY(j.entries().isEmpty());
        const RentalEntry a = rental(QStringLiteral("demo001"), QStringLiteral("13800000001"));
        QVERIFY(j.add(a));
        const QList<RentalEntry> back = RentalJournal(j.path()).entries();
        QCOMPARE(back.size(), 1);
        const RentalEntry &b = back.first();
        QCOMPARE(b.user, a.user);
        QCOMPARE(b.host, a.host);
        QCOMPARE(b.pid, a.pid);
        QCOMPARE(b.project, a.project);
        QCOMPARE(b.protype, a.protype);
        QCOMPARE(b.recvMob, a.recvMob);
        QCOMPARE(b.cost, a.cost);
        QCOMPARE(b.number, a.number);
        QCOMPARE(b.block, a.block);
        QCOMPARE(b.rentedUtc, a.rentedUtc);
    }

    void ownerOnly() {
        QTemporaryDir dir;
        RentalJournal j(dir.filePath(QStringLiteral("quorvane/rentals.json")));
        QVERIFY(j.add(rental(QStringLiteral("demo001"), QStringLiteral("13800000001"))));
        const QFile::Permissions p = QFileInfo(j.path()).permissions();
        QVERIFY(!(p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
        const QFile::Permissions d = QFileInfo(QFileInfo(j.path()).path()).permissions();
        QVERIFY(!(d & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther)));
        // Written again: still the owner's only.
        QVERIFY(j.add(rental(QStringLiteral("demo001"), QStringLiteral("13800000002"))));
        QVERIFY(!(QFileInfo(j.path()).permissions() & (QFile::ReadGroup | QFile::ReadOther)));
    }

    void removesOnlyWhatWasReleased() {
        QTemporaryDir dir;
        RentalJournal j(dir.filePath(QStringLiteral("rentals.json")));
        QVERIFY(
            j.add({rental(QStringLiteral("demo001"), QStringLiteral("13800000001")),
                   rental(QStringLiteral("demo001"), QStringLiteral("13800000002")),
                   rental(QStringLiteral("other01"), QStringLiteral("13800000003")),
                   rental(QStringLiteral("demo001"), QStringLiteral("13800000004"), QStringLiteral("h:9"))}));
        QVERIFY(j.remove(QStringLiteral("demo001"), QStringLiteral("127.0.0.1:8"),
                         QStringLiteral("13800000001")));
        QCOMPARE(j.entriesOf(QStringLiteral("demo001"), QStringLiteral("127.0.0.1:8")).size(), 1);
        // Releasing all of one account on one host leaves the other user's and the other host's.
        QVERIFY(j.removeAll(QStringLiteral("demo001"), QStringLiteral("127.0.0.1:8")));
        const QList<RentalEntry> left = j.entries();
        QCOMPARE(left.size(), 2);
        QCOMPARE(left[0].number, QStringLiteral("13800000003"));
        QCOMPARE(left[1].number, QStringLiteral("13800000004"));
    }

    void sameNumberOnceOnly() {
        QTemporaryDir dir;
        RentalJournal j(dir.filePath(QStringLiteral("rentals.json")));
        RentalEntry a = rental(QStringLiteral("demo001"), QStringLiteral("13800000001"));
        QVERIFY(j.add(a));
        a.project = QStringLiteral("另一个项目");
        QVERIFY(j.add(a));
        QCOMPARE(j.entries().size(), 1);
        QCOMPARE(j.entries().first().project, QStringLiteral("另一个项目"));
    }

    void unreadableFileCountsAsEmpty_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("garbage{");
        QTest::newRow("wrong shape") << QByteArray("[1,2,3]");
        QTest::newRow("entry without a number") << QByteArray(R"({"rentals":[{"user":"demo001"}]})");
        QTest::newRow("field of the wrong type") << QByteArray(R"({"rentals":[{"user":1,"number":"1"}]})");
    }
    void unreadableFileCountsAsEmpty() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rentals.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        RentalJournal j(path);
        QVERIFY(j.entries().isEmpty());
        QVERIFY(j.add(rental(QStringLiteral("demo001"), QStringLiteral("13800000001"))));
        QCOMPARE(j.entries().size(), 1);
    }

    void hostOfARootUrl_data() {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("host");
        QTest::newRow("with port") << "http://127.0.0.1:38172/"
                                   << "127.0.0.1:38172";
        QTest::newRow("without port") << "http://api.example.com/"
                                      << "api.example.com";
    }
    void hostOfARootUrl() {
        QFETCH(QString, root);
        QFETCH(QString, host);
        QCOMPARE(RentalJournal::hostOf(root), host);
    }

    void defaultPathIsInTheDataFolder() {
        QVERIFY(RentalJournal::defaultPath().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        QVERIFY(RentalJournal::defaultPath().endsWith(QStringLiteral("/quorvane/rentals.json")));
    }
};

QTEST_GUILESS_MAIN(TestRentalJournal)
#include "tst_RentalJournal.moc"
