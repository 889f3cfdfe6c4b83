#include "ui/widgets/GroupBar.h"
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

GroupBarGroup::GroupBarGroup(const QString &caption, QWidget *parent) : QWidget(parent) {
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 4, 8, 4);
    lay->setSpacing(0);
    m_caption = new QToolButton(this);
    m_caption->setText(caption);
    m_caption->setCheckable(true);
    m_caption->setChecked(true);
    m_caption->setArrowType(Qt::DownArrow);
    m_caption->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_caption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_caption->setAutoRaise(true);
    lay->addWidget(m_caption);
    m_body = new QWidget(this);
    m_body->setAutoFillBackground(true);
    m_body->setBackgroundRole(QPalette::Base);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(10, 4, 4, 6);
    m_bodyLayout->setSpacing(2);
    lay->addWidget(m_body);
    connect(m_caption, &QToolButton::toggled, this, [this](bool on) {
        // A click has already unchecked the caption when this runs. Checking it again emits
        // toggled(true), which re-enters this handler and passes the test, so the body stays
        // visible.
        if (!m_foldable && !on) {
            m_caption->setChecked(true);
            return;
        }
        m_body->setVisible(on);
        m_caption->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    });
}

QPushButton *GroupBarGroup::addItem(const QString &text, const QString &name) {
    auto *b = new QPushButton(text, m_body);
    b->setObjectName(name.isEmpty() ? objectName() + QStringLiteral("Items") + QString::number(m_items.size())
                                    : name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    // The item with the keyboard focus looks as the one under the mouse does.
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 3px 6px; }"
                                    "QPushButton:hover, QPushButton:focus { color: #1a56c8; "
                                    "text-decoration: underline; }"));
    b->installEventFilter(this);
    m_bodyLayout->addWidget(b);
    m_items.append(b);
    return b;
}

void GroupBarGroup::setContent(QWidget *w) {
    // The body becomes the parent and so owns the widget; the margins meant for items are dropped
    // to let it fill the body.
    w->setParent(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->addWidget(w);
}

QString GroupBarGroup::caption() const {
    return m_caption->text();
}

void GroupBarGroup::setFoldable(bool on) {
    m_foldable = on;
    if (!on) {
        setOpen(true);
        // Comes after setOpen(), since opening a folded group runs the toggled handler, which sets
        // a down arrow.
        m_caption->setArrowType(Qt::NoArrow);
    }
}

void GroupBarGroup::setCaptionStyle(const QColor &colour, bool bold) {
    QFont f = m_caption->font();
    f.setBold(bold);
    m_caption->setFont(f);
    // An invalid colour leaves the caption's present colour alone; the weight is set either way.
    if (colour.isValid()) {
        QPalette p = m_caption->palette();
        p.setColor(QPalette::ButtonText, colour);
        m_caption->setPalette(p);
    }
}

void GroupBarGroup::setSideMargins(int px) {
    QMargins m = layout()->contentsMargins();
    m.setLeft(px);
    m.setRight(px);
    layout()->setContentsMargins(m);
}

bool GroupBarGroup::isOpen() const {
    // Asks about the body relative to the group, so an open group still counts as open while the
    // window is hidden.
    return m_body->isVisibleTo(const_cast<GroupBarGroup *>(this));
}
void GroupBarGroup::setOpen(bool open) {
    m_caption->setChecked(open);
}

bool GroupBarGroup::eventFilter(QObject *watched, QEvent *event) {
    auto *item = qobject_cast<QPushButton *>(watched);
    if (!item || event->type() != QEvent::KeyPress || !m_items.contains(item))
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier) return QWidget::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        item->click();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        auto *bar = qobject_cast<GroupBar *>(parentWidget());
        const QList<QPushButton *> items = bar ? bar->reachableItems() : m_items;
        const qsizetype at = items.indexOf(item);
        const qsizetype next = at + (key->key() == Qt::Key_Down ? 1 : -1);
        if (at >= 0 && next >= 0 && next < items.size()) items[next]->setFocus(Qt::TabFocusReason);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

GroupBar::GroupBar(QWidget *parent) : QWidget(parent) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 4, 0, 4);
    m_layout->setSpacing(6);
    // This stretch stays the last layout entry and takes the spare height, keeping the groups at
    // the top.
    m_layout->addStretch(1);
}

GroupBarGroup *GroupBar::addGroup(const QString &objectName, const QString &caption) {
    auto *g = new GroupBarGroup(caption, this);
    g->setObjectName(objectName);
    // Inserts just before the stretch: with the stretch alone count() is 1 and the group goes to
    // index 0, the next one to index 1.
    m_layout->insertWidget(m_layout->count() - 1, g);
    m_groups.append(g);
    return g;
}

QList<QPushButton *> GroupBar::reachableItems() const {
    QList<QPushButton *> out;
    for (GroupBarGroup *g : m_groups)
        for (int i = 0; i < g->itemCount(); ++i)
            if (QPushButton *b = g->item(i); b->isVisibleTo(window()) && b->isEnabled()) out << b;
    return out;
}

void GroupBar::paintEvent(QPaintEvent *) {
    // From the button face at the top to the button shadow at the bottom.
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, palette().color(QPalette::Button));
    g.setColorAt(1, palette().color(QPalette::Mid));
    p.fillRect(rect(), g);
}

} // namespace qv
