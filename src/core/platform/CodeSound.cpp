#include "core/platform/CodeSound.h"
#include <QtEndian>
#include <cmath>
#include <numbers>

namespace qv {

namespace {

void put16(QByteArray &out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

QByteArray CodeSound::wav() {
    const int samples = SampleRate * DurationMs / 1000;
    const int firstTone = samples * 2 / 5;  // a lower note, then a fifth above it
    const int edge = SampleRate * 8 / 1000; // fade in and out, no clicks
    QByteArray pcm;
    pcm.reserve(samples * 2);
    for (int i = 0; i < samples; ++i) {
        const bool first = i < firstTone;
        const double freq = first ? 880.0 : 1320.0;
        const int start = first ? 0 : firstTone;
        const int end = first ? firstTone : samples;
        const int pos = i - start;
        const double fadeIn = qMin(1.0, double(pos) / edge);
        const double fadeOut = qMin(1.0, double(end - 1 - i) / edge);
        // The second note dies away like a struck bell.
        const double decay = first ? 1.0 : std::exp(-3.0 * double(pos) / double(end - start));
        const double v = 0.35 * fadeIn * fadeOut * decay *
                         std::sin(2.0 * std::numbers::pi * freq * double(pos) / double(SampleRate));
        put16(pcm, quint16(qint16(std::lround(v * 32767.0))));
    }

    QByteArray out;
    out.reserve(44 + pcm.size());
    out.append("RIFF");
    put32(out, quint32(36 + pcm.size()));
    out.append("WAVE");
    out.append("fmt ");
    put32(out, 16);             // chunk size
    put16(out, 1);              // PCM
    put16(out, 1);              // mono
    put32(out, SampleRate);     // sample rate
    put32(out, SampleRate * 2); // bytes per second
    put16(out, 2);              // block align
    put16(out, 16);             // bits per sample
    out.append("data");
    put32(out, quint32(pcm.size()));
    out.append(pcm);
    return out;
}

} // namespace qv
