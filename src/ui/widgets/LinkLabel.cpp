/*
 * Turns a QLabel into a link that emits clicked() for the left button, Enter, Return or Space
 * while enabled. Colour and cursor follow the enabled state through restyle().
 */
#include "ui/widgets/LinkLabel.h"
#include "ui/widgets/WidgetHelpers.h"
#include <QKeyEvent>
#include <QMouseEvent>

namespace qv {

LinkLabel::LinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    restyle();
}

void LinkLabel::restyle() {
    setTextColour(this, isEnabled() ? QColor(0, 0, 255) : QColor(128, 128, 128));
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void LinkLabel::changeEvent(QEvent *e) {
    QLabel::changeEvent(e);
    // Disabling a parent widget also delivers EnabledChange here, so the link turns grey with its
    // surroundings.
    if (e->type() == QEvent::EnabledChange) restyle();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *e) {
    QLabel::mouseReleaseEvent(e);
    // A press keeps the mouse grabbed, so the release arrives even from outside; dragging off the
    // label before letting go cancels the click.
    if (isEnabled() && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

void LinkLabel::keyPressEvent(QKeyEvent *e) {
    if (isEnabled() &&
        (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(e);
}

} // namespace qv
