/*
 * Recolours a widget by editing a copy of its palette and setting it back, and centres it from the
 * size it has at the call, so later resizing is not followed.
 */
#include "ui/widgets/WidgetHelpers.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace qv {

void setTextColour(QWidget *w, const QColor &colour) {
    QPalette p = w->palette();
    p.setColor(w->foregroundRole(), colour);
    w->setPalette(p);
}

void centreIn(QWidget *w, const QRect &area) {
    w->move(area.left() + (area.width() - w->width()) / 2, area.top() + (area.height() - w->height()) / 2);
}

void centreOnScreen(QWidget *w) {
    if (const QScreen *s = QGuiApplication::primaryScreen()) centreIn(w, s->availableGeometry());
}

} // namespace qv
