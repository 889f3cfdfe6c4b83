#include "ui/widgets/ServiceText.h"
#include <QLabel>
#include <QTextDocument>

namespace qv {

void setServiceText(QLabel *label, const QString &text, qsizetype maxChars) {
    label->setTextFormat(Qt::PlainText);
    label->setText(boundedText(text, maxChars));
}

QString plainToolTip(const QString &text, qsizetype maxChars) {
    // A tooltip is read as rich text whenever its text looks like markup; escaped inside a paragraph it is
    // always shown as written.
    if (text.isEmpty()) return text;
    return Qt::convertFromPlainText(boundedText(text, maxChars), Qt::WhiteSpaceNormal);
}

void setServiceToolTip(QWidget *w, const QString &text, qsizetype maxChars) {
    w->setToolTip(plainToolTip(text, maxChars));
}

} // namespace qv
