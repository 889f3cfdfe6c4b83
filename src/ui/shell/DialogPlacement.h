#pragma once
// Placement of the program's small modal dialogs: centred on the main window.
class QDialog;

namespace qv {

// Shows the dialog modally, centred on the main window when there is one (also while it is hidden); returns
// the dialog's result.
int execCentredOnMain(QDialog *dialog);

} // namespace qv
