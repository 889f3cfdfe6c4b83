/*
 * Converts between QString and GBK bytes with Qt's converters, falling back to the local 8-bit
 * encoding when Qt has none for GBK.
 */
#include "core/platform/GbkCodec.h"
#include <QStringDecoder>
#include <QStringEncoder>

namespace qv {

QByteArray toGbk(const QString &text) {
    QStringEncoder enc("GBK");
    if (!enc.isValid())
        return text.toLocal8Bit();
    return enc.encode(text);
}

QString fromGbk(const QByteArray &bytes) {
    QStringDecoder dec("GBK");
    if (!dec.isValid())
        return QString::fromLocal8Bit(bytes);
    return dec.decode(bytes);
}

} // namespace qv
