#include "ui/widgets/AppIcon.h"
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qv {

QImage appIconImage(int size) {
    QImage pm(size, size, QImage::Format_ARGB32_Premultiplied);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    QLinearGradient bg(0, 0, 0, 64);
    bg.setColorAt(0, QColor(52, 132, 222));
    bg.setColorAt(1, QColor(20, 70, 150));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 13, 13);

    // The phone.
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(14, 12, 22, 40), 4, 4);
    p.setBrush(QColor(30, 90, 170));
    p.drawRect(QRectF(17, 17, 16, 26));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(25, 47.5), 2, 2);

    // The message bubble with a code line.
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(30, 22, 26, 17), 4, 4);
    bubble.moveTo(35, 38);
    bubble.lineTo(33, 45);
    bubble.lineTo(41, 38);
    p.setBrush(QColor(255, 196, 40));
    p.drawPath(bubble.simplified());
    p.setBrush(QColor(20, 70, 150));
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(35.5 + i * 5, 30.5), 1.7, 1.7);
    return pm;
}

QIcon appIcon() {
    static const QIcon icon = [] {
        QIcon i;
        for (int s : {16, 24, 32, 48, 64, 128})
            i.addPixmap(QPixmap::fromImage(appIconImage(s)));
        return i;
    }();
    return icon;
}

} // namespace qv
