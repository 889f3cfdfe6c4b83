#pragma once
// CodeSoundPlayer: plays the code chime through Qt Multimedia where there is audio, else the system bell.
#include <QObject>
#include <memory>

class QSoundEffect;
class QTemporaryFile;

namespace qv {

// The sound of a code arrival. Nothing is set up until the first sound is asked for, so a start costs no
// audio connection; without a sound server (or without Qt Multimedia in the build) the bell rings and the
// audio layer is never touched, so a machine without sound prints nothing about it.
class CodeSoundPlayer : public QObject {
    Q_OBJECT
  public:
    enum class Sound { None, Chime, Bell };

    explicit CodeSoundPlayer(QObject *parent = nullptr);
    ~CodeSoundPlayer() override;

    // Plays the chime or rings the bell, and says which.
    Sound play();
    Sound lastPlayed() const { return m_last; }
    bool isSetUp() const { return m_setUp; }

    // Whether a sound server answers at its usual address (PulseAudio's socket, also PipeWire's stand-in).
    static bool soundServerPresent();

  private:
    void setUp();

    bool m_setUp = false;
    Sound m_last = Sound::None;
    // Used only where the program is built with Qt Multimedia.
    std::unique_ptr<QTemporaryFile> m_wav;
    QSoundEffect *m_effect = nullptr;
};

} // namespace qv
