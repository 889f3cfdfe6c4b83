#include "core/platform/CodeSound.h"
#include <QTest>
#include <QtEndian>

namespace {
quint32 u32(const QByteArray &b, int at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 u16(const QByteArray &b, int at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}
qint16 sample(const QByteArray &b, int i) {
    return qFromLittleEndian<qint16>(b.constData() + 44 + 2 * i);
}
} // namespace

class TestCodeSound : public QObject {
    Q_OBJECT
  private slots:
    // A player reads the header to know what it plays: a wrong size or rate gives noise or nothing.
    void waveHeader() {
        const QByteArray w = qv::CodeSound::wav();
        const int samples = qv::CodeSound::SampleRate * qv::CodeSound::DurationMs / 1000;
        QCOMPARE(w.size(), 44 + 2 * samples);
        QCOMPARE(w.left(4), QByteArray("RIFF"));
        QCOMPARE(u32(w, 4), quint32(w.size() - 8));
        QCOMPARE(w.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(u32(w, 16), 16u);
        QCOMPARE(u16(w, 20), quint16(1)); // PCM
        QCOMPARE(u16(w, 22), quint16(1)); // mono
        QCOMPARE(u32(w, 24), quint32(qv::CodeSound::SampleRate));
        QCOMPARE(u32(w, 28), quint32(qv::CodeSound::SampleRate * 2));
        QCOMPARE(u16(w, 32), quint16(2));
        QCOMPARE(u16(w, 34), quint16(16));
        QCOMPARE(w.mid(36, 4), QByteArray("data"));
        QCOMPARE(u32(w, 40), quint32(2 * samples));
    }

    // Audible, never clipped, and silent at both ends so that it starts and stops without a click.
    void soundShape() {
        const QByteArray w = qv::CodeSound::wav();
        const int samples = (w.size() - 44) / 2;
        int peak = 0;
        for (int i = 0; i < samples; ++i)
            peak = qMax(peak, qAbs(int(sample(w, i))));
        QVERIFY2(peak > 8000 && peak < 16000, qPrintable(QString::number(peak)));
        QVERIFY(qAbs(sample(w, 0)) < 200);
        QVERIFY(qAbs(sample(w, samples - 1)) < 200);
        QCOMPARE(qv::CodeSound::wav(), w); // the same sound every time
    }
};

QTEST_GUILESS_MAIN(TestCodeSound)
#include "tst_CodeSound.moc"
