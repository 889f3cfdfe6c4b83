#include "ui/codes/CodeMarks.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace qv::ui {
namespace {

// A token's marks end where the document ends (a text shown shortened).
bool select(const QPlainTextEdit *edit, qsizetype from, qsizetype length, QTextCursor *c) {
    const int end = edit->document()->characterCount() - 1;
    if (from < 0 || length <= 0 || from >= end) return false;
    *c = QTextCursor(edit->document());
    c->setPosition(int(from));
    c->setPosition(int(qMin<qsizetype>(from + length, end)), QTextCursor::KeepAnchor);
    return true;
}

// The glyph box of the character at position, when it lies on one line.
QRect glyphBox(const QPlainTextEdit *edit, int position) {
    QTextCursor c(edit->document());
    c.setPosition(position);
    const QRect a = edit->cursorRect(c);
    c.setPosition(position + 1);
    const QRect b = edit->cursorRect(c);
    if (a.top() != b.top() || b.left() <= a.left()) return {};
    return QRect(QPoint(a.left(), a.top()), QPoint(b.left() - 1, a.bottom()));
}

} // namespace

QList<QTextEdit::ExtraSelection> codeMarks(const QPlainTextEdit *edit, qsizetype offset,
                                           const QList<qv::codes::CodeToken> &tokens, TextSpan code,
                                           TextSpan keyword) {
    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat other;
    other.setUnderlineStyle(QTextCharFormat::DotLine);
    other.setUnderlineColor(QColor(0, 0, 200));
    // A text full of numbers gets a bounded number of underlines; the rest stay clickable all the same.
    constexpr int kMaxUnderlined = 64;
    int underlined = 0;
    for (const qv::codes::CodeToken &t : tokens) {
        if (code.length > 0 && t.start == code.start) continue;
        if (++underlined > kMaxUnderlined) break;
        QTextEdit::ExtraSelection s;
        if (!select(edit, offset + t.start, t.length, &s.cursor)) continue;
        s.format = other;
        marks << s;
    }
    if (keyword.length > 0) {
        QTextEdit::ExtraSelection s;
        if (select(edit, offset + keyword.start, keyword.length, &s.cursor)) {
            s.format.setFontWeight(QFont::Bold);
            s.format.setForeground(QColor(153, 76, 0));
            marks << s;
        }
    }
    if (code.length > 0) {
        QTextEdit::ExtraSelection s;
        if (select(edit, offset + code.start, code.length, &s.cursor)) {
            s.format.setFontWeight(QFont::Bold);
            s.format.setForeground(QColor(Qt::blue));
            marks << s;
        }
    }
    return marks;
}

qsizetype tokenAt(const QPlainTextEdit *edit, const QPoint &viewportPos, qsizetype offset,
                  const QList<qv::codes::CodeToken> &tokens) {
    const int p = edit->cursorForPosition(viewportPos).position();
    // The point lies on the character before or after the nearest cursor place, or on neither.
    int hit = -1;
    for (int c : {p - 1, p}) {
        if (c < 0 || c >= edit->document()->characterCount() - 1) continue;
        if (glyphBox(edit, c).contains(viewportPos)) hit = c;
    }
    if (hit < 0) return -1;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const qsizetype from = offset + tokens[i].start;
        if (hit >= from && hit < from + tokens[i].length) return i;
    }
    return -1;
}

QPoint charPoint(const QPlainTextEdit *edit, qsizetype position) {
    return glyphBox(edit, int(position)).center();
}

} // namespace qv::ui
