#include "ui/platform/TrayNotifier.h"
#include <QSystemTrayIcon>

namespace qv {

TrayNotifier::TrayNotifier(QSystemTrayIcon *icon, QObject *parent) : QObject(parent), m_icon(icon) {
    if (icon) connect(icon, &QSystemTrayIcon::messageClicked, this, &TrayNotifier::messageClicked);
}

TrayNotifier::~TrayNotifier() = default;

bool TrayNotifier::canShow() const {
    return m_icon && m_icon->isVisible();
}

void TrayNotifier::notify(const QString &title, const QString &body, std::function<void()> onClick) {
    if (!canShow()) return;
    m_lastClick = std::move(onClick);
    m_icon->showMessage(title, body, m_icon->icon(), MessageMs);
    emit messageShown(title, body);
}

void TrayNotifier::messageClicked() {
    // A copy: the action may lead to another notification replacing this one.
    if (const auto f = m_lastClick) f();
}

void TrayNotifier::playSound() {
    m_sound.play();
}

} // namespace qv
