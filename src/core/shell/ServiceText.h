#pragma once
// ServiceText: how much of a text the service sent a window lays out.
#include <QString>
#include <QStringList>

namespace qv {

// Laying out text costs time by its length, and the service's texts have no length of their own: a
// 900 000-character SMS or a 15 MiB project name would stop the window for seconds. A window shows the
// start of such a text; the whole stays where it came from (copied by a click, exported, sent back).
inline constexpr qsizetype ServiceEntryChars = 100; // a name or figure in a narrow place: a choice, a title
inline constexpr qsizetype ServiceLineChars = 512;  // a label, a list cell
inline constexpr qsizetype ServiceTipChars = 2000;  // a tooltip
inline constexpr qsizetype ServiceBoxChars = 10000; // a text box

// The text itself when it has at most maxChars characters; otherwise its start and "…", maxChars in all
// (never cutting a character of two UTF-16 units in half).
QString boundedText(const QString &text, qsizetype maxChars = ServiceLineChars);
// Each of the texts bounded so.
QStringList boundedTexts(const QStringList &texts, qsizetype maxChars = ServiceLineChars);

} // namespace qv
