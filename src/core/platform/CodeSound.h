#pragma once
// The code-arrival sound: a short two-tone chime made here as a WAV file's bytes.
#include <QByteArray>

namespace qv {

// The sound played when a code arrives: a WAV file (PCM, 16-bit, mono, SampleRate Hz) of a short rising
// two-tone chime with soft edges, made by this code so that no recorded asset needs to ship.
struct CodeSound {
    static constexpr int SampleRate = 22050;
    static constexpr int DurationMs = 260;
    static QByteArray wav();
};

} // namespace qv
