#pragma once
// Small helpers shared by the windows: text colour and centring.
#include <QColor>
#include <QRect>

class QWidget;

namespace qv {

// Colours the widget's text: the colour of its foreground role (window text for labels and check boxes, text
// for edits, button text for buttons).
void setTextColour(QWidget *w, const QColor &colour);

// Moves a window so that it stands in the middle of the area; odd halves truncate towards zero.
void centreIn(QWidget *w, const QRect &area);
// The same over the available area of the primary screen; nothing without a screen.
void centreOnScreen(QWidget *w);

} // namespace qv
