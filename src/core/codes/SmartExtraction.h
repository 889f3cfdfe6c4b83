#pragma once
// Smart extraction: the code of an SMS chosen among its code-like tokens by keyword, distance and context.
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace qv::codes {

// One code-like token of a text: where it stands (start and length in the text as given, separators of a
// split code included) and the code it stands for (full-width characters made plain, separators dropped).
struct CodeToken {
    qsizetype start = 0;
    qsizetype length = 0;
    QString code;
};

// What the extraction chose in one text, and why: the code with its place, the keyword that led to it, and
// every code-like token of the text (so that a window can mark them and let the user pick another one).
struct CodePick {
    QString code;             // empty when the text holds none
    qsizetype codeStart = -1; // the chosen token's place, -1 when none
    qsizetype codeLength = 0;
    qsizetype keywordStart = -1; // the keyword that decided, -1 when none
    qsizetype keywordLength = 0;
    QList<CodeToken> tokens; // the code-like tokens in text order (the chosen one among them)
};

// Only this much of a text is searched: a real SMS holds its code well within it, and a text of any length
// is searched in bounded time.
constexpr qsizetype kMaxSearched = 4096;

// The smart choice. userKeys (already split) come first, then commonKeywords(). codeType only widens what a
// plain run is; a token mixing letters and digits is a code whatever it is.
CodePick smartPick(const QString &text, const QStringList &userKeys, qint8 codeType);

// The code-like tokens of a text (the first kMaxSearched characters): runs of digits of 4 to 10, runs mixing
// letters and digits of 4 to 8, and digit groups split by one blank or dash; full-width forms count.
QList<CodeToken> codeTokens(const QString &text);

// The keywords smart extraction knows beyond the user's, strongest first.
QStringList commonKeywords();

} // namespace qv::codes
