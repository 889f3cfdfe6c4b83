/*
 * Adds a pair of arrow buttons that step the number in an associated line edit. The edit's text is
 * the only store of the value: position() parses and clamps it at each read, and setPosition()
 * clamps and writes it back. Up and Down keys step too, whether the edit or this widget has the
 * focus.
 */
#include "ui/widgets/UpDown.h"
#include "core/platform/TextUtil.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QToolButton *arrow(const QString &name, Qt::ArrowType type, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setArrowType(type);
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus); // the caret stays in the edit
    b->setFixedSize(16, 12);
    return b;
}
} // namespace

TUpDown::TUpDown(QLineEdit *associate, QWidget *parent) : QWidget(parent), m_edit(associate) {
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    m_up = arrow(QStringLiteral("up"), Qt::UpArrow, this);
    m_down = arrow(QStringLiteral("down"), Qt::DownArrow, this);
    l->addWidget(m_up);
    l->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, &TUpDown::stepUp);
    connect(m_down, &QToolButton::clicked, this, &TUpDown::stepDown);
    m_edit->installEventFilter(this);
}

void TUpDown::setMinimum(int v) {
    m_min = v;
    // Raises the maximum with the minimum so the range never inverts, which qBound relies on. The
    // text is not touched.
    if (m_max < m_min) m_max = m_min;
}

void TUpDown::setMaximum(int v) {
    m_max = qMax(v, m_min);
}

void TUpDown::setRange(int minimum, int maximum) {
    // The minimum goes first: from 20..30 to 0..10, setting the maximum first would hold it at 20
    // and leave 0..20.
    setMinimum(minimum);
    setMaximum(maximum);
}

int TUpDown::position() const {
    // With a range of 1..10, "25" reads as 10. Text that yields no number reads as 1, so a step up
    // from it writes 2.
    return qBound(m_min, qv::parseInt(m_edit->text(), qv::IntText::Trimmed).value_or(m_min), m_max);
}

void TUpDown::setPosition(int v) {
    m_edit->setText(QString::number(qBound(m_min, v, m_max)));
}

void TUpDown::stepUp() {
    setPosition(position() + 1);
}

void TUpDown::stepDown() {
    setPosition(position() - 1);
}

bool TUpDown::stepKey(int key) {
    if (key == Qt::Key_Up)
        stepUp();
    else if (key == Qt::Key_Down)
        stepDown();
    else
        return false;
    return true;
}

void TUpDown::keyPressEvent(QKeyEvent *event) {
    // Other keys typed here go on to the edit, where the event filter below checks them as well.
    if (!stepKey(event->key())) QCoreApplication::sendEvent(m_edit, event);
}

bool TUpDown::typesNonDigit(const QKeyEvent *event) {
    // Backspace, Ctrl+V and the other control keys pass. Delete types DEL (127) on some systems and must pass
    // as well.
    const QString text = event->text();
    if (text.isEmpty() || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7f ||
        (event->modifiers() & Qt::ControlModifier))
        return false;
    // One character outside 0 to 9 refuses the whole key text, a minus sign included. Pasted text
    // does not come this way; position() copes with it.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return true;
    return false;
}

bool TUpDown::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Returning true swallows the key, so the edit never sees a step key or a refused
        // character.
        if (stepKey(ke->key()) || typesNonDigit(ke)) return true;
    }
    return QWidget::eventFilter(watched, event);
}
