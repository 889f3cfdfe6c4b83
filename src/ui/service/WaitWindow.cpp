/*
 * Draws the wait window and serves two uses of it: TfmwaitStep runs it modally during a service
 * call, and the shell shows the same window without modality. Both share g_waitWindow, which is
 * filled on first use and empties when the window is destroyed. The label, Escape, the completion
 * notice and endWait() finish a modal wait through done() with a result code. The indicator's
 * timer runs from show event to hide event.
 */
#include "ui/service/WaitWindow.h"
#include "core/service/ServiceClient.h"
#include "ui/widgets/WidgetHelpers.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <cmath>

TBusyIndicator::TBusyIndicator(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this)) {
    m_timer->setInterval(IntervalMs);
    // Twelve frames of 100 ms make a full turn in 1.2 seconds; after frame 11 the count returns to
    // 0.
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % FrameCount;
        update();
    });
}

void TBusyIndicator::showEvent(QShowEvent *) {
    m_timer->start();
}

void TBusyIndicator::hideEvent(QHideEvent *) {
    m_timer->stop();
}

bool TBusyIndicator::isAnimating() const {
    return m_timer->isActive();
}

void TBusyIndicator::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    static const QColor colours[] = {QColor(0x2e, 0x86, 0xde), QColor(0x10, 0xac, 0x84),
                                     QColor(0xfe, 0xca, 0x57), QColor(0xff, 0x6b, 0x6b)};
    // The floating-point centre keeps the half pixel: a width of 97 gives 48.5, so the ring does
    // not sit off to one side.
    const QPointF centre = QRectF(rect()).center();
    const double radius = std::min(width(), height()) * 0.36;
    // In the 97 by 71 indicator the radius is 71 * 0.36 = 25.56 and a full dot's radius 5.6; the
    // floor of 2 keeps dots visible in a tiny widget.
    const double dot = std::max(2.0, radius * 0.22);
    for (int i = 0; i < FrameCount; ++i) {
        // The dot at the head of the turn is the largest and most opaque; the tail fades.
        const int age = (m_frame - i + FrameCount) % FrameCount;
        // The quarter turn taken off puts dot 0 at the top. Since y grows downwards, rising angles
        // run clockwise: dot 3 stands at the right.
        const double angle = 2 * M_PI * i / FrameCount - M_PI / 2;
        QColor c = colours[i % 4];
        // The age runs from 0 to 11, so the opacity falls from 1.0 to 0.23 and never goes
        // negative.
        c.setAlphaF(1.0 - 0.07 * age);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const double r = dot * (1.0 - 0.04 * age);
        p.drawEllipse(QPointF(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle)),
                      r, r);
    }
}

namespace {
QPointer<Tfmwait> g_waitWindow;
}

Tfmwait::Tfmwait(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("fmwait"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    setFixedSize(321, 130);
    setWindowOpacity(Alpha / 255.0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 321, 130);

    Image1 = new TBusyIndicator(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(112, 16, 97, 71);

    Label1 = new QLabel(QStringLiteral("[取消]"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(144, 93);
    QFont lf = Label1->font();
    lf.setUnderline(true);
    Label1->setFont(lf);
    qv::setTextColour(Label1, Qt::blue);
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->adjustSize();
    // A QLabel has no click signal, so its mouse events are caught in eventFilter().
    Label1->installEventFilter(this);

    // Centred on the desktop when made; the main window moves it over itself when it shows it.
    qv::centreOnScreen(this);
}

Tfmwait::~Tfmwait() {
    // The comparison matters when another Tfmwait is destroyed: the shared reference then stays.
    if (g_waitWindow == this) g_waitWindow = nullptr;
}

void Tfmwait::notifyDone() {
    done(WaitStep::Completed);
}

void Tfmwait::Label1Click() {
    done(WaitStep::Cancelled);
}

// The base version would end the dialog with Rejected, which is 0 and not the code for a cancel.
void Tfmwait::reject() {
    done(WaitStep::Cancelled);
}

bool Tfmwait::eventFilter(QObject *obj, QEvent *ev) {
    if (obj == Label1 && ev->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(ev)->button() == Qt::LeftButton) {
        Label1Click();
        return true;
    }
    return QDialog::eventFilter(obj, ev);
}

Tfmwait *waitWindow() {
    if (!g_waitWindow) g_waitWindow = new Tfmwait(nullptr);
    return g_waitWindow;
}

Tfmwait *currentWaitWindow() {
    return g_waitWindow;
}

bool TfmwaitStep::busy() const {
    // Reads the reference itself, so that asking does not create the window.
    return isWaiting() || (g_waitWindow && g_waitWindow->isVisible());
}

int TfmwaitStep::exec() {
    // Only the modal loop ends the wait; a window destroyed meanwhile counts as a cancel.
    QPointer<Tfmwait> w = waitWindow();
    return w->exec();
}

void TfmwaitStep::endWait(int code) {
    if (g_waitWindow) g_waitWindow->done(code);
}

WaitStep *modalWaitStep() {
    static TfmwaitStep step;
    return &step;
}

namespace qv::WaitWindow {

void install(TCode *code) {
    if (code) code->setWaitStep(modalWaitStep());
}

void uninstall(TCode *code) {
    // A wait step set by someone else stays in place.
    if (code && code->waitStep() == modalWaitStep()) code->setWaitStep(nullptr);
}

void showOver(const QRect &frame) {
    Tfmwait *w = waitWindow();
    // Moved before it is shown, so that it does not appear elsewhere first and jump.
    qv::centreIn(w, frame);
    w->show();
}

void hide() {
    if (Tfmwait *w = currentWaitWindow()) w->hide();
}

bool isShown() {
    Tfmwait *w = currentWaitWindow();
    // exec() makes the dialog modal while it runs, so a waiting service call does not count here.
    return w && w->isVisible() && !w->isModal();
}

} // namespace qv::WaitWindow
