#include "ui/shell/DialogPlacement.h"
#include "ui/shell/MainWindow.h"
#include <QDialog>

namespace qv {

int execCentredOnMain(QDialog *dialog) {
    if (TfmMain *m = TfmMain::instance()) {
        const QRect g = m->frameGeometry();
        dialog->move(g.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
    return dialog->exec();
}

} // namespace qv
