/*
 * Draws the tick and cross, keeps one mark label per checked field, and classifies the focus and
 * key events that windows react to. A mark is created at the first verdict, then reused, hidden or
 * moved.
 */
#include "ui/widgets/Marks.h"
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace qv {

QPixmap markPixmap(int index) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (index == 1) {
        p.setPen(QPen(QColor(0, 150, 0), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(2.5, 8.5);
        tick.lineTo(6.5, 12.5);
        tick.lineTo(13.5, 3.5);
        p.drawPath(tick);
    } else {
        p.setPen(QPen(QColor(220, 0, 0), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    }
    return pm;
}

void EntryMarks::set(QWidget *field, bool valid) {
    QLabel *m = m_marks.value(field);
    if (!m) {
        // The canvas owns the label; the hash only refers to it. The name is taken from the field
        // once, here.
        m = new QLabel(m_canvas);
        m->setObjectName(field->objectName() + QStringLiteral("Mark"));
        m->resize(16, 16);
        m_marks.insert(field, m);
    }
    m->setPixmap(markPixmap(valid ? 1 : 0));
    m->setProperty("markIndex", valid ? 1 : 0);
    follow(field);
    m->show();
}

void EntryMarks::hide(const QWidget *field) {
    if (QLabel *m = m_marks.value(field)) m->hide();
}

void EntryMarks::follow(const QWidget *field) {
    // x() and y() are relative to the field's parent, so the field must sit directly on the
    // canvas. A field at (100, 20), 150 wide, gets its mark at (260, 22).
    if (QLabel *m = m_marks.value(field)) m->move(field->x() + field->width() + 10, field->y() + 2);
}

int EntryMarks::markOf(const QWidget *field) const {
    const QLabel *m = m_marks.value(field);
    // Tests visibility relative to the canvas, so a mark still counts while the whole window is
    // hidden.
    if (!m || !m->isVisibleTo(m_canvas)) return -1;
    return m->property("markIndex").toInt();
}

bool isFieldLeave(const QEvent *e) {
    if (e->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason r = static_cast<const QFocusEvent *>(e)->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

bool isPlainEnter(const QEvent *e) {
    if (e->type() != QEvent::KeyPress) return false;
    const auto *ke = static_cast<const QKeyEvent *>(e);
    // The keypad's Enter carries KeypadModifier, which is masked out; Shift+Enter keeps its
    // modifier and fails.
    return (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) &&
           (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace qv
