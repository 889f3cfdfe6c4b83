// The main window's keyboard habits and its remembered place: a part of TfmMain kept apart from its form.
#include "core/shell/WindowPlacement.h"
#include "ui/shell/MainWindow.h"
#include <QShortcut>
#include <QTabWidget>
#include <QWindow>

void TfmMain::installHabits() {
    // Page keys as in browsers and editors; they act on the page control whatever has the focus.
    auto add = [this](const QKeySequence &keys, auto slot) {
        auto *s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_W), [this] {
        if (RzPageControl1->count() > 0) closeTab(RzPageControl1->currentIndex());
    });
    auto step = [this](int by) {
        const int n = RzPageControl1->count();
        if (n > 1) RzPageControl1->setCurrentIndex((RzPageControl1->currentIndex() + by + n) % n);
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_Tab), [step] { step(1); });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), [step] { step(-1); });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), [step] { step(-1); });

    // The place of the last run, checked against today's screens by restoreGeometry.
    const QByteArray g = qv::shell::loadWindowGeometry();
    if (!g.isEmpty()) restoreGeometry(g);
}

void TfmMain::savePlacement() {
    // Only a window that has been on screen has a place worth keeping (not one that never got past login).
    if (windowHandle()) qv::shell::saveWindowGeometry(saveGeometry());
}
