#include "ui/platform/CodeSoundPlayer.h"
#include "core/platform/CodeSound.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>
#include <unistd.h>
#ifdef QV_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#endif

namespace qv {

namespace {

#ifdef QV_HAVE_MULTIMEDIA
// Qt Multimedia's audio back end says on its own when its server does not answer; the bell stands in then,
// which is all the user needs to know.
QtMessageHandler g_previous = nullptr;
void quietAudio(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (message.startsWith(QLatin1String("PulseAudioService")) ||
        QByteArray(context.category ? context.category : "").startsWith("qt.multimedia"))
        return;
    if (g_previous) g_previous(type, context, message);
}
#endif

} // namespace

CodeSoundPlayer::CodeSoundPlayer(QObject *parent) : QObject(parent) {}

CodeSoundPlayer::~CodeSoundPlayer() = default;

bool CodeSoundPlayer::soundServerPresent() {
    const QString server = qEnvironmentVariable("PULSE_SERVER");
    if (!server.isEmpty()) return true;
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) runtime = QStringLiteral("/run/user/%1").arg(::getuid());
    for (const QString &socket :
         {runtime + QStringLiteral("/pulse/native"), QStringLiteral("/run/pulse/native"),
          QStringLiteral("/var/run/pulse/native")}) {
        if (QFileInfo(socket).exists()) return true;
    }
    return false;
}

void CodeSoundPlayer::setUp() {
    m_setUp = true;
#ifdef QV_HAVE_MULTIMEDIA
    if (!soundServerPresent()) return;
    g_previous = qInstallMessageHandler(quietAudio);
    const bool output = !QMediaDevices::defaultAudioOutput().isNull();
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    if (!output) return;
    // The effect reads a file, so the chime made in memory goes to a private temporary one for the run.
    m_wav =
        std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("quorvane-code-XXXXXX.wav")));
    if (!m_wav->open() || m_wav->write(CodeSound::wav()) < 0 || !m_wav->flush()) {
        m_wav.reset();
        return;
    }
    m_effect = new QSoundEffect(this);
    m_effect->setSource(QUrl::fromLocalFile(m_wav->fileName()));
    m_effect->setVolume(0.8f);
#endif
}

CodeSoundPlayer::Sound CodeSoundPlayer::play() {
    if (!m_setUp) setUp();
#ifdef QV_HAVE_MULTIMEDIA
    if (m_effect && m_effect->status() != QSoundEffect::Error) {
        m_effect->play();
        return m_last = Sound::Chime;
    }
#endif
    QApplication::beep();
    return m_last = Sound::Bell;
}

} // namespace qv
