#pragma once
// Rules of the notice popup that need no window: where it goes, which addresses leave for the browser.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>

namespace qv::notice {

// The popup's top-left corner when it sits in the bottom-right corner of the screen's available area (above
// the task bar or panel). frame is the window's outer size, title bar and border included. trayIcons, where
// known, is the area of the tray's icons: a panel that reserves no room leaves them inside the available
// area, and the popup then goes just above them (below them when the panel is at the top).
inline QPoint cornerPosition(const QRect &available, const QSize &frame, const QRect &trayIcons = {}) {
    QPoint p(available.x() + available.width() - frame.width(),
             available.y() + available.height() - frame.height());
    if (trayIcons.isValid() && trayIcons.intersects(QRect(p, frame))) {
        if (trayIcons.center().y() >= available.center().y())
            p.setY(trayIcons.top() - frame.height());
        else
            p.setY(trayIcons.bottom() + 1);
    }
    return p;
}

// Only web addresses go to the user's browser: a page must not start other programs through file:, mailto:,
// custom schemes and the like.
inline bool isBrowserAddress(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The notice page below the service root URL. The service names it "info\client.html"; a reverse solidus is
// no path separator in a URL, so the address carries "/".
inline QString pageAddress(const QString &rootUrl) {
    QString root = rootUrl;
    if (!root.isEmpty() && !root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    return root + QStringLiteral("info/client.html");
}

} // namespace qv::notice
