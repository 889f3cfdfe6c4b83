/*
 * Draws the popups behind the C exports: a toast that times out, a guide balloon pointing at a
 * control, and a link panel laid over a control. The show functions build a window object and
 * leave it in one QPointer per kind, and the close, hide and delete functions work through that
 * pointer. The toast and the balloon delete themselves on close, which clears their pointers. The
 * functions that touch widgets must run on the GUI thread, so callers go through onGuiThread and
 * resolve their owner handle with findWidget inside the queued work.
 */
#include "PravikPopups.h"
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace pravik {
namespace {

// Callers pass 10 for a copy notice, 1000 for a result and 1500 for a sending result, in milliseconds.
// A toast is readable only after about a second, and one that stays longer than a few seconds gets in
// the way, so the time is kept between the two.
constexpr int kMinToastMs = 1200;
constexpr int kMaxToastMs = 3000;
// Comes on top of the toast's duration: a toast of 1200 ms is gone after about 1500 ms.
constexpr int kFadeMs = 300;
constexpr int kMaxTextWidth = 360;

constexpr Qt::WindowFlags kPopupFlags =
    Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

// WA_DeleteOnClose makes close() the way to destroy a popup, so one created with a bare new needs
// no other owner. The other two settings keep the keyboard focus where the user is typing.
void makeQuiet(QWidget *w) {
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setFocusPolicy(Qt::NoFocus);
}

// A rectangle whose centre lies on no screen, such as a window dragged mostly outside the desktop,
// falls back to the primary screen.
QScreen *screenOf(const QRect &r) {
    if (QScreen *s = QGuiApplication::screenAt(r.center())) return s;
    return QGuiApplication::primaryScreen();
}

// Shifts r without resizing it. With an area from 0 to 1919 and a width of 200, the largest left
// edge is 1919 - 200 + 1 = 1720. The qMax keeps the upper bound from dropping below the lower one
// when r is larger than the area; r then starts at the area's left or top edge.
QRect clampInto(QRect r, const QRect &area) {
    if (area.isEmpty()) return r;
    r.moveLeft(qBound(area.left(), r.left(), qMax(area.left(), area.right() - r.width() + 1)));
    r.moveTop(qBound(area.top(), r.top(), qMax(area.top(), area.bottom() - r.height() + 1)));
    return r;
}

class Toast final : public QFrame {
  public:
    Toast(const QString &text, int durationMs) : QFrame(nullptr, kPopupFlags) {
        setObjectName(QLatin1String(kToastName));
        makeQuiet(this);
        setProperty("pravikDurationMs", durationMs);
        setFrameShape(QFrame::Box);
        setStyleSheet(QStringLiteral("QFrame#pravikToast { background: #2b2b2b; border: 1px solid #5a5a5a; }"
                                     "QLabel#pravikToastText { color: #ffffff; background: transparent; }"));
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(kToastTextName));
        // Keeps markup in the caller's text from being interpreted; it is shown literally.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        QFont f = label->font();
        f.setPointSizeF(f.pointSizeF() + 1);
        label->setFont(f);
        label->setText(text);
        const QFontMetrics fm(f);
        int widest = 0;
        // horizontalAdvance measures a single line, so the text is split and the widest line
        // decides whether to wrap.
        for (const QString &line : text.split(QLatin1Char('\n')))
            widest = qMax(widest, fm.horizontalAdvance(line));
        if (widest > kMaxTextWidth) {
            label->setWordWrap(true);
            // A wrapping label has no natural width, so it is fixed here to let adjustSize() work
            // out the height. Shorter texts keep their own width.
            label->setFixedWidth(kMaxTextWidth);
        }
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(20, 12, 20, 12);
        box->addWidget(label);
        // The size must be final here, because showToast positions the toast from size() before
        // showing it.
        adjustSize();
        // With the toast as context object, the timer is dropped if a click or a newer toast has
        // already destroyed it.
        QTimer::singleShot(durationMs, this, [this] { fadeOut(); });
    }

  protected:
    void mousePressEvent(QMouseEvent *) override { close(); }

  private:
    void fadeOut() {
        auto *fade = new QPropertyAnimation(this, "windowOpacity", this);
        fade->setDuration(kFadeMs);
        fade->setStartValue(windowOpacity());
        fade->setEndValue(0.0);
        // Closing at the end of the fade also deletes the toast, through WA_DeleteOnClose.
        QObject::connect(fade, &QPropertyAnimation::finished, this, &QWidget::close);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
};

// A balloon with a pointer at its upper left, the tip at the point it explains.
class Balloon final : public QWidget {
  public:
    static constexpr int kArrowH = 9;
    static constexpr int kArrowX = 16;
    static constexpr int kPad = 9;

    explicit Balloon(const QString &text) : QWidget(nullptr, kPopupFlags), m_text(text) {
        setObjectName(QLatin1String(kGuideName));
        makeQuiet(this);
        setProperty("pravikText", text);
        const QFontMetrics fm(font());
        // The text wraps at 280 pixels; the 10000 is only headroom, so that the returned height is
        // what the text needs.
        m_textRect = fm.boundingRect(QRect(0, 0, 280, 10000), Qt::TextWordWrap, text);
        m_textRect.moveTo(kPad, kArrowH + kPad);
        // The minimum width of 2 * 16 + 8 = 40 leaves room for the arrow, which spans x 9 to 23,
        // even under a very short text. A text 16 pixels high gives a height of 16 + 18 + 9 = 43.
        resize(qMax(m_textRect.width() + 2 * kPad, 2 * kArrowX + 8),
               m_textRect.height() + 2 * kPad + kArrowH);
        // Cuts the window to the outline, so the strip beside the arrow is neither painted nor
        // clickable. The mask is computed once, which works because the size is set just before
        // and the class does not change it later.
        setMask(QRegion(shape().toFillPolygon().toPolygon()));
    }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0x9a, 0x8a, 0x3a));
        p.setBrush(QColor(0xff, 0xfb, 0xd6));
        p.drawPath(shape());
        p.setPen(Qt::black);
        p.drawText(m_textRect, Qt::TextWordWrap, m_text);
    }
    void mousePressEvent(QMouseEvent *) override { close(); }

  private:
    // Used for both the mask and the painting, so the two stay in step. The half-pixel offsets
    // centre the one-pixel pen on pixels, and the arrow's base reaches slightly into the body so
    // that united() yields one outline with no line between them.
    QPainterPath shape() const {
        QPainterPath body;
        body.addRoundedRect(QRectF(0.5, kArrowH + 0.5, width() - 1.0, height() - kArrowH - 1.0), 5, 5);
        QPainterPath arrow;
        arrow.moveTo(kArrowX - 7, kArrowH + 1);
        arrow.lineTo(kArrowX, 0.5);
        arrow.lineTo(kArrowX + 7, kArrowH + 1);
        arrow.closeSubpath();
        return body.united(arrow);
    }

    QString m_text;
    QRect m_textRect;
};

// A panel laid over the whole owner control, following its size.
class WebPanel final : public QFrame {
  public:
    WebPanel(QWidget *owner, const QString &url) : QFrame(owner) {
        setObjectName(QLatin1String(kWebPanelName));
        setFrameShape(QFrame::StyledPanel);
        setAutoFillBackground(true);
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(kWebLinkName));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        const QUrl u(url, QUrl::StrictMode);
        // Only web addresses become links: a text from outside must not open local files or programs.
        if (u.isValid() && (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https"))) {
            label->setTextFormat(Qt::RichText);
            // The address is percent-encoded for the href, while the visible part keeps the
            // caller's spelling. Both are HTML-escaped, since quotes or angle brackets would
            // otherwise break out of the markup.
            label->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                               .arg(u.toString(QUrl::FullyEncoded).toHtmlEscaped(), url.toHtmlEscaped()));
            label->setOpenExternalLinks(true);
        } else {
            label->setTextFormat(Qt::PlainText);
            label->setText(url);
        }
        label->setProperty("pravikUrl", url);
        auto *box = new QVBoxLayout(this);
        box->addWidget(label);
        // The panel is not in a layout of the owner, so it learns of size changes by watching the
        // owner's events.
        owner->installEventFilter(this);
        setGeometry(owner->rect());
        raise();
        show();
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (watched == parent() && e->type() == QEvent::Resize)
            setGeometry(static_cast<QWidget *>(watched)->rect());
        // Returning false lets the owner handle its own resize as usual.
        return false;
    }
};

// These become null when the widget is destroyed, whether by a click, a finished fade or the death
// of the owner, so a null test is enough before use.
QPointer<Toast> g_toast;
QPointer<Balloon> g_guide;
QPointer<WebPanel> g_web;

// The window a centred toast sits on: the owner while it is shown, else the window the user is working
// in (the owner may be hidden behind a log-in window), else the screen.
QRect anchorRect(QWidget *owner) {
    // The owner may be any control inside a window; its top-level window is what counts.
    QWidget *w = owner ? owner->window() : nullptr;
    if (!w || !w->isVisible()) w = QApplication::activeWindow();
    if (w && w->isVisible()) return w->frameGeometry();
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 800, 600);
}

} // namespace

// Null gives an empty string. Whether "GBK" is available depends on how Qt was built, so the
// system's 8-bit encoding serves as fallback.
QString fromGbk(const char *text) {
    if (!text) return {};
    const QByteArray bytes(text);
    QStringDecoder dec("GBK");
    if (!dec.isValid()) return QString::fromLocal8Bit(bytes);
    return dec.decode(bytes);
}

QWidget *findWidget(std::uintptr_t handle) {
    if (!handle) return nullptr;
    if (QWidget *w = QWidget::find(WId(handle))) return w;
    // Compared, never dereferenced, so that a stale or made-up value is harmless.
    const auto all = QApplication::allWidgets();
    for (QWidget *w : all)
        if (reinterpret_cast<std::uintptr_t>(w) == handle) return w;
    return nullptr;
}

// On the GUI thread fn has finished when this returns; from another thread it is only queued, so
// fn must own what it uses and not refer to the caller's locals.
void onGuiThread(std::function<void()> fn) {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app) return;
    if (QThread::currentThread() == app->thread())
        fn();
    else
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

int toastDuration(int itime) {
    // For example, 10 becomes 1200, 1500 stays and 5000 becomes 3000.
    return qBound(kMinToastMs, itime, kMaxToastMs);
}

void showToast(const QString &text, bool center, QWidget *owner, int itime) {
    if (g_toast) g_toast->close(); // one toast at a time: quick successive notices replace each other
    auto *t = new Toast(text, toastDuration(itime));
    g_toast = t;
    const QRect anchor = anchorRect(owner);
    const QRect area = screenOf(anchor)->availableGeometry();
    QRect r(QPoint(0, 0), t->size());
    if (center)
        r.moveCenter(anchor.center());
    else
        r.moveBottomRight(area.bottomRight() - QPoint(16, 16));
    // An owner near a screen edge could push a centred toast partly off the screen, so the
    // position is clamped before the move.
    t->move(clampInto(r, area).topLeft());
    t->show();
}

void showGuide(QWidget *control, const QString &text) {
    // Comes before the null test, so an unknown control still removes the previous balloon.
    closeGuide();
    if (!control) return;
    auto *b = new Balloon(text);
    g_guide = b;
    // The tip touches the control's bottom edge, 16 pixels in or at the middle if that is nearer:
    // x is 16 for a width of 100 and 10 for a width of 20. Moving the balloon left by kArrowX puts
    // its arrow exactly there.
    const QPoint tip =
        control->mapToGlobal(QPoint(qMin(Balloon::kArrowX, control->width() / 2), control->height()));
    b->move(tip - QPoint(Balloon::kArrowX, 0));
    // The balloon is a top-level window and not a child of the control, so it needs this
    // connection to go away with it.
    QObject::connect(control, &QObject::destroyed, b, &QWidget::close);
    b->show();
}

void closeGuide() {
    if (g_guide) g_guide->close();
}

void showWebPanel(QWidget *owner, const QString &url) {
    deleteWebPanel();
    if (owner) g_web = new WebPanel(owner, url);
}

void hideWebPanel(bool hide) {
    if (g_web) g_web->setVisible(!hide);
}

void deleteWebPanel() {
    // Deletion waits for the event loop, as the call may come from within one of the panel's own
    // events. The pointer is cleared at once, so later calls no longer reach the old panel.
    if (g_web) g_web->deleteLater();
    g_web = nullptr;
}

} // namespace pravik
