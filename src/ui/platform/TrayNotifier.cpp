#include "ui/platform/TrayNotifier.h"
#include "core/platform/CodeSound.h"
#include "core/shell/ServiceText.h"
#include <QApplication>
#include <QDir>
#include <QSystemTrayIcon>
#include <QTemporaryFile>
#include <QUrl>
#ifdef QV_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#endif

namespace qv {

TrayNotifier::TrayNotifier(QSystemTrayIcon *icon, QObject *parent) : QObject(parent), m_icon(icon) {
    if (icon) connect(icon, &QSystemTrayIcon::messageClicked, this, &TrayNotifier::messageClicked);
#ifdef QV_HAVE_MULTIMEDIA
    // Loaded once at start, so that the first code does not wait for it. The effect reads a file, so the
    // chime made in memory goes to a private temporary one for the run.
    if (QMediaDevices::defaultAudioOutput().isNull()) return;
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

TrayNotifier::~TrayNotifier() = default;

void TrayNotifier::notify(const QString &title, const QString &body, std::function<void()> onClick) {
    if (!m_icon || !m_icon->isVisible()) return;
    m_lastClick = std::move(onClick);
    m_icon->showMessage(qv::boundedText(title), qv::boundedText(body), m_icon->icon(), MessageMs);
}

void TrayNotifier::messageClicked() {
    // A copy: the action may lead to another notification replacing this one.
    if (const auto f = m_lastClick) f();
}

bool TrayNotifier::playsChime() const {
#ifdef QV_HAVE_MULTIMEDIA
    return m_effect && m_effect->status() != QSoundEffect::Error;
#else
    return false;
#endif
}

void TrayNotifier::playSound() {
#ifdef QV_HAVE_MULTIMEDIA
    if (playsChime()) {
        m_effect->play();
        return;
    }
#endif
    QApplication::beep();
}

} // namespace qv
