#pragma once
// The marks that say why a code was chosen: in an SMS box, the code and its keyword, and the other code-like
// tokens a click can pick instead.
#include "core/codes/SmartExtraction.h"
#include <QList>
#include <QTextEdit>

class QPlainTextEdit;

namespace qv::ui {

// A stretch of one SMS text: start and length within that text; length 0 for none.
struct TextSpan {
    qsizetype start = 0;
    qsizetype length = 0;
};

// The marks for one SMS that stands at `offset` in the edit's text: the chosen code bold in blue, the
// keyword bold in brown, every other token of `tokens` underlined with dots. The text itself stays plain:
// the marks are formats laid over it, never markup read from it.
QList<QTextEdit::ExtraSelection> codeMarks(const QPlainTextEdit *edit, qsizetype offset,
                                           const QList<qv::codes::CodeToken> &tokens, TextSpan code,
                                           TextSpan keyword);

// The index in `tokens` (of the SMS at `offset`) of the token under a point of the edit's viewport; -1 when
// the point is on none of them.
qsizetype tokenAt(const QPlainTextEdit *edit, const QPoint &viewportPos, qsizetype offset,
                  const QList<qv::codes::CodeToken> &tokens);

// The place of a character of the edit's text in its viewport (the middle of its glyph); for tests and for
// scrolling a mark into view.
QPoint charPoint(const QPlainTextEdit *edit, qsizetype position);

} // namespace qv::ui
