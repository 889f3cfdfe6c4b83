/*
 * Moves the dialog over the main window's outer frame before exec(); without a main window its
 * position stays.
 */
#include "ui/shell/DialogPlacement.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/WidgetHelpers.h"
#include <QDialog>

namespace qv {

int execCentredOnMain(QDialog *dialog) {
    if (TfmMain *m = TfmMain::instance()) centreIn(dialog, m->frameGeometry());
    return dialog->exec();
}

} // namespace qv
