#include "WaitWindow.h"
#include "service/CodeUntil.h"
#include "service/frmwait.h"

namespace qv::WaitWindow {

void install(TCode *code) {
    if (code) code->setWaitStep(modalWaitStep());
}

void uninstall(TCode *code) {
    if (code && code->waitStep() == modalWaitStep()) code->setWaitStep(nullptr);
}

void showOver(const QRect &frame) {
    Tfmwait *w = waitWindow();
    // Halves truncate towards zero, as integer division does.
    const int left = frame.left() + (frame.width() - w->width()) / 2;
    const int top = frame.top() + (frame.height() - w->height()) / 2;
    w->move(left, top);
    w->show();
}

void hide() {
    if (Tfmwait *w = currentWaitWindow()) w->hide();
}

bool isShown() {
    Tfmwait *w = currentWaitWindow();
    return w && w->isVisible() && !w->isModal();
}

} // namespace qv::WaitWindow
