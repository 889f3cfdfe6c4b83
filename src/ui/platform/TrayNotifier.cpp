#include "ui/platform/TrayNotifier.h"
#include "core/shell/ServiceText.h"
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
    const QString shownTitle = qv::boundedText(title), shownBody = qv::boundedText(body);
    m_icon->showMessage(shownTitle, shownBody, m_icon->icon(), MessageMs);
    emit messageShown(shownTitle, shownBody);
}

void TrayNotifier::messageClicked() {
    // A copy: the action may lead to another notification replacing this one.
    if (const auto f = m_lastClick) f();
}

void TrayNotifier::playSound() {
    m_sound.play();
}

} // namespace qv
