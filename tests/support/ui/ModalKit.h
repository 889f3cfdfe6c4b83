#pragma once
// Driving a modal dialog from a test. A dialog shown with exec() blocks the test until it ends, so the test's
// steps run from the dialog's own loop; whatever happens in them, the dialog is ended afterwards, so that a
// failing check never turns into a test blocked until its time-out.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace qvtest {

// Ends every modal dialog that comes up during the next waitMs: after a failure nothing is left to do so.
inline void endModalsOnSight(int waitMs = 30000) {
    auto *t = new QTimer(qApp);
    auto deadline = std::make_shared<QDeadlineTimer>(waitMs);
    QObject::connect(t, &QTimer::timeout, t, [t, deadline] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) d->done(QDialog::Rejected);
        if (deadline->hasExpired()) t->deleteLater();
    });
    t->start(50);
}

// Runs f on the modal dialog once its loop runs (the dialog shown next, within waitMs). f acts on the dialog
// and usually ends it; it should take what it wants to compare and leave the comparing until the dialog has
// ended. Should f return with the dialog still up (a check inside it failed, or the dialog refused to end),
// the dialog is ended here. A dialog that does not come up fails the test. Nothing here spins the event
// loop: the look-out is a timer, so code that runs events before its exec() is not held up.
inline void onModal(std::function<void(QDialog *)> f, int waitMs = 5000) {
    auto *look = new QTimer(qApp);
    auto deadline = std::make_shared<QDeadlineTimer>(waitMs);
    QObject::connect(look, &QTimer::timeout, look, [look, deadline, f = std::move(f)] {
        QPointer<QDialog> d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d) {
            if (!deadline->hasExpired()) return;
            look->deleteLater();
            look->stop();
            QTest::qFail("no modal dialog came up", __FILE__, __LINE__);
            endModalsOnSight();
            return;
        }
        look->stop();
        look->deleteLater();
        f(d);
        if (d && d->isVisible()) {
            qWarning("the dialog was still up after the test's steps; ended by the test");
            d->done(QDialog::Rejected);
        }
    });
    look->start(10);
}

} // namespace qvtest
