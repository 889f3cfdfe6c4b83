#pragma once
// The corpus of verification SMS in tests/data: each text with the code a user would type.
#include <QList>
#include <QString>

namespace qvtest {

struct SmsSample {
    int codeType = 0; // the code type it is read with
    QString code;     // empty: the text holds no code
    QString text;
};

// tests/data/sms_corpus.tsv (lines: code type, TAB, code or "-", TAB, text with "\n" for a line break);
// empty when the file cannot be read.
QList<SmsSample> loadSmsCorpus(const QString &path);

} // namespace qvtest
