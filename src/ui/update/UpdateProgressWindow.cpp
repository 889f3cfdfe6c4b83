/*
 * Builds a fixed-size dialog with a label and a progress bar that starts at 0; nothing here moves
 * the bar, so its value comes from whoever holds pro1. The close event and Escape are both
 * ignored, while hide() passes through neither handler and still takes the window down.
 */
#include "ui/update/UpdateProgressWindow.h"
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

Tfmupwin::Tfmupwin(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("fmupwin"));
    setWindowTitle(QStringLiteral("程序正在升级..."));
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("正在升级中，请稍后..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    pro1 = new QProgressBar(this);
    pro1->setObjectName(QStringLiteral("pro1"));
    pro1->setRange(0, 100);
    pro1->setValue(0);
    layout->addWidget(Label1);
    layout->addWidget(pro1);
    setFixedSize(360, 90);
}

void Tfmupwin::closeEvent(QCloseEvent *e) {
    e->ignore();
}

void Tfmupwin::keyPressEvent(QKeyEvent *e) {
    // Escape would reject the dialog: the window stays until the update ends.
    if (e->key() == Qt::Key_Escape) {
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

void Tfmupwin::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        // Runs at each show. In an available area of 1920 × 1040 at the origin, center() is (959,
        // 519), so the 360 × 90 window goes to (779, 474).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}
