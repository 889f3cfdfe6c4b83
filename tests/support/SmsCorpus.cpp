#include "SmsCorpus.h"

#include <QFile>
#include <QStringList>

namespace qvtest {

QList<SmsSample> loadSmsCorpus(const QString &path) {
    QList<SmsSample> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList cols = line.split(QLatin1Char('\t'));
        if (cols.size() != 3) continue;
        QString text;
        const QString &esc = cols[2];
        for (qsizetype i = 0; i < esc.size(); ++i) {
            if (esc[i] == QLatin1Char('\\') && i + 1 < esc.size()) {
                const QChar n = esc[++i];
                text += n == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : n;
            } else {
                text += esc[i];
            }
        }
        out.append({cols[0].toInt(), cols[1] == QLatin1String("-") ? QString() : cols[1], text});
    }
    return out;
}

} // namespace qvtest
