/*
 * Paints the login picture anew at each paint event, layer over layer: base gradient, two
 * translucent bands, glow, title. The order matters, since each later layer is blended onto what
 * lies below.
 */
#include "ui/shell/LoginBackground.h"
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace qv {

LoginBackground::LoginBackground(QWidget *parent) : QWidget(parent) {
    // Qt then skips clearing the background, which holds only while the base gradient fills the
    // whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LoginBackground::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QLinearGradient base(r.topLeft(), r.bottomRight());
    base.setColorAt(0.0, QColor(18, 64, 140));
    base.setColorAt(0.55, QColor(32, 104, 186));
    base.setColorAt(1.0, QColor(14, 46, 104));
    p.fillRect(r, base);

    // Two soft bands of light across the picture.
    for (int i = 0; i < 2; ++i) {
        QPainterPath band;
        // At a height of 240 the bands start at 72 and 139.2; the second is fainter, with alpha 14
        // against 22.
        const qreal y0 = r.height() * (0.30 + 0.28 * i);
        band.moveTo(0, y0);
        band.cubicTo(r.width() * 0.35, y0 - 40 + 25 * i, r.width() * 0.65, y0 + 45, r.width(), y0 - 10);
        band.lineTo(r.width(), y0 + 18);
        band.cubicTo(r.width() * 0.65, y0 + 60, r.width() * 0.35, y0 - 22 + 25 * i, 0, y0 + 14);
        band.closeSubpath();
        p.fillPath(band, QColor(255, 255, 255, 22 - 8 * i));
    }

    QRadialGradient glow(QPointF(r.width() * 0.82, r.height() * 0.12), r.width() * 0.45);
    glow.setColorAt(0, QColor(255, 255, 255, 60));
    // Beyond the glow's radius the last stop continues, and its zero alpha leaves the rest of the
    // picture unchanged.
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(r, glow);

    // A title band at the top.
    QFont f = font();
    f.setPointSize(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 230));
    p.drawText(QRectF(0, 10, r.width(), 36), Qt::AlignCenter, QStringLiteral("Quorvane"));
}

} // namespace qv
