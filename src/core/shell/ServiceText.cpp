#include "core/shell/ServiceText.h"

namespace qv {

QString boundedText(const QString &text, qsizetype maxChars) {
    if (text.size() <= maxChars) return text;
    if (maxChars <= 1) return QStringLiteral("…").left(maxChars);
    qsizetype keep = maxChars - 1;
    if (text.at(keep - 1).isHighSurrogate()) --keep;
    return text.left(keep) + QStringLiteral("…");
}

QStringList boundedTexts(const QStringList &texts, qsizetype maxChars) {
    QStringList out;
    out.reserve(texts.size());
    for (const QString &t : texts)
        out << boundedText(t, maxChars);
    return out;
}

} // namespace qv
