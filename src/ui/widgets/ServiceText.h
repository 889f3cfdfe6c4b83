#pragma once
// Showing a text of the service in a widget: always as plain text, and only as much as can be laid out at
// once (see core/shell/ServiceText.h).
#include "core/shell/ServiceText.h"
#include <QString>

class QLabel;
class QWidget;

namespace qv {

// Sets the label's text as plain text (never rich text, links or images), bounded to maxChars.
void setServiceText(QLabel *label, const QString &text, qsizetype maxChars = ServiceLineChars);
// A tooltip that shows the text as it is: bounded, and escaped so that no markup in it is read.
QString plainToolTip(const QString &text, qsizetype maxChars = ServiceTipChars);
// Sets that tooltip on the widget.
void setServiceToolTip(QWidget *w, const QString &text, qsizetype maxChars = ServiceTipChars);

} // namespace qv
