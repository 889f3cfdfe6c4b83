#include "ui/widgets/PasswordEdit.h"

#include <QLineEdit>

namespace qv {

void setPasswordMask(QLineEdit *edit) {
    edit->setEchoMode(QLineEdit::Password);
    // 42 is "*"; the style sheet names the mask character by its code.
    edit->setStyleSheet(edit->styleSheet() +
                        QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

} // namespace qv
