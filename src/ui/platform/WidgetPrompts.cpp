#include "ui/platform/WidgetPrompts.h"
#include "core/shell/MainWindowLogic.h"
#include "core/shell/ShellHelpers.h"
#include "ui/widgets/ServiceText.h"
#include <QApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>

namespace qv {

namespace {

// A box as narrow as its text would cut its caption in the title bar ("Qu... .0"): room for the whole
// caption besides the bar's icon and buttons.
void fitCaption(QMessageBox &box) {
    constexpr int kTitleBarExtra = 160;
    const int need =
        QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box.windowTitle()) +
        kTitleBarExtra;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
}

} // namespace

int WidgetPrompts::topMsgBox(const QString &text, const QString &caption, int kind) {
    QMessageBox::Icon icon;
    switch (kind) {
    case 1:
        icon = QMessageBox::Information;
        break;
    case 2:
        icon = QMessageBox::Warning;
        break;
    case 3:
        icon = QMessageBox::Critical;
        break;
    case 4:
        icon = QMessageBox::Question;
        break;
    default:
        return 0;
    }
    // No owner, and above every other window.
    QMessageBox box(icon, caption, boundedText(text, ServiceTipChars),
                    kind == 4 ? (QMessageBox::Ok | QMessageBox::Cancel) : QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText); // the texts are often the service's: never read as markup
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setDefaultButton(QMessageBox::Ok);
    fitCaption(box);
    const int r = box.exec();
    if (kind != 4) return 0;
    return r == QMessageBox::Ok ? 1 : 2;
}

void WidgetPrompts::plainBox(const QString &text) {
    QMessageBox box(QMessageBox::NoIcon, shell::applicationTitle(), boundedText(text, ServiceTipChars),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    fitCaption(box);
    box.exec();
}

bool WidgetPrompts::question(const QString &text, const QString &caption) {
    QMessageBox box(QMessageBox::Question, caption, boundedText(text, ServiceTipChars),
                    QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setDefaultButton(QMessageBox::Yes);
    fitCaption(box);
    return box.exec() == QMessageBox::Yes;
}

QString WidgetPrompts::inputBox(const QString &caption, const QString &prompt, const QString &defaultText,
                                bool *accepted) {
    bool ok = false;
    const QString r = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal,
                                            defaultText, &ok);
    if (accepted) *accepted = ok;
    // Cancelling yields the default text, so a caller needs accepted to tell that from the default
    // being confirmed unchanged.
    return ok ? r : defaultText;
}

void WidgetPrompts::showInfo(const QString &text, bool centre, int time) {
    ::ShowInfo(text, centre, time);
}

WidgetPrompts &WidgetPrompts::instance() {
    static WidgetPrompts p;
    return p;
}

} // namespace qv
