#include "core/codes/CodePageLogic.h"
#include "core/platform/TextUtil.h"
#include "core/service/ServiceClient.h"

#include <QJsonObject>

namespace qv::codepage {

using codejson::intReading;
using codejson::textReading;

namespace {

int hexValue(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Reads count hexadecimal digits at pos; -1 when one of them is not a digit.
int readHex(const QString &s, qsizetype pos, int count) {
    int v = 0;
    for (int k = 0; k < count; ++k) {
        const int h = hexValue(s.at(pos + k));
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

void appendCodePoint(QByteArray &out, char32_t cp) {
    const QString one = QString::fromUcs4(&cp, 1);
    out += one.toUtf8();
}

} // namespace

QString percentDecode(const QString &reply) {
    QByteArray bytes;
    bytes.reserve(reply.size());
    const qsizetype n = reply.size();
    char16_t pendingHigh = 0; // a "%u" high surrogate waiting for its low half
    auto flushHigh = [&] {
        if (pendingHigh) {
            appendCodePoint(bytes, 0xFFFD);
            pendingHigh = 0;
        }
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = reply.at(i);
        if (c == QLatin1Char('%')) {
            const bool wide =
                i + 1 < n && (reply.at(i + 1) == QLatin1Char('u') || reply.at(i + 1) == QLatin1Char('U'));
            const int len = wide ? 6 : 3;
            if (i + len > n) {
                // An escape cut off by the end of the text is kept as it stands rather than lost.
                flushHigh();
                bytes += reply.mid(i).toUtf8();
                break;
            }
            const int v = wide ? readHex(reply, i + 2, 4) : readHex(reply, i + 1, 2);
            i += len;
            if (v < 0) continue; // not hexadecimal: the escape gives nothing
            if (!wide) {
                flushHigh();
                bytes += char(v);
                continue;
            }
            const char16_t unit = char16_t(v);
            if (QChar::isHighSurrogate(unit)) {
                flushHigh();
                pendingHigh = unit;
            } else if (QChar::isLowSurrogate(unit)) {
                if (pendingHigh) {
                    appendCodePoint(bytes, QChar::surrogateToUcs4(pendingHigh, unit));
                    pendingHigh = 0;
                } else {
                    appendCodePoint(bytes, 0xFFFD);
                }
            } else {
                flushHigh();
                appendCodePoint(bytes, unit);
            }
            continue;
        }
        flushHigh();
        if (c.unicode() < 0x80) {
            bytes += char(c.unicode());
            ++i;
            continue;
        }
        // Unescaped non-ASCII text is kept whole instead of being cut to its low byte.
        qsizetype j = i + 1;
        while (j < n && reply.at(j).unicode() >= 0x80)
            ++j;
        bytes += reply.mid(i, j - i).toUtf8();
        i = j;
    }
    flushHigh();
    return QString::fromUtf8(bytes);
}

InnerReply readInnerReply(const QString &reply) {
    InnerReply r;
    QJsonObject outer, o;
    if (!codejson::parseObject(reply, &outer) || !codejson::innerObject(outer, &o)) return r;
    r.readable = true;
    r.code = intReading(o.value(QLatin1String("code")));
    r.data = textReading(o.value(QLatin1String("data")));
    return r;
}

InnerReply readMsgReply(const QString &reply) {
    if (reply.isEmpty()) return {};
    return readInnerReply(percentDecode(reply));
}

QString sendSmsBody(const QString &pid, const QString &mob, const QString &recvMob, const QString &msg) {
    return codejson::object({{"pid", pid}, {"mob", mob}, {"recvmob", recvMob}, {"msg", msg}});
}

QString sendStatBody(const QString &pid, const QString &mob) {
    return codejson::object({{"pid", pid}, {"mob", mob}});
}

QString getMsgBody(const QString &pid, const QString &mob) {
    return tGetMsgParam{QStringLiteral("1"), pid, mob}.toJson();
}

QString sendReplyNotice(int code) {
    switch (code) {
    case 0:
        return QStringLiteral("短信提交成功,正在检测发送状态！");
    case -2:
        return QStringLiteral("接收号码不存在于项目指定的号码列表中！");
    case -3:
        return QStringLiteral("任务不存在或已超时,请重新获取号码！");
    case -4:
        return QStringLiteral("余额不足！");
    case -5:
        return QStringLiteral("此项目不支持发送短信！");
    default:
        return QStringLiteral("短信发送失败！");
    }
}

QStringList splitRentedNumbers(const QString &retMob) {
    const QStringList items = splitDelimited(retMob, QLatin1Char(';'));
    if (items.size() <= 1) return retMob.isEmpty() ? QStringList() : QStringList{retMob};
    QStringList numbers;
    for (const QString &s : items)
        if (!s.isEmpty()) // a stray ";" must not become a frame without a number
            numbers << s;
    return numbers;
}

QStringList recvMobItems(const QString &recvMob) {
    if (recvMob.isEmpty()) return {};
    QString t = recvMob;
    t.replace(QLatin1Char(','), QLatin1Char('\r'));
    // Lines as a string list reads them: CR, LF or CR LF end a line; a final line break adds no empty line.
    QStringList lines;
    QString cur;
    const qsizetype n = t.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << cur;
            cur.clear();
            if (c == QLatin1Char('\r') && i + 1 < n && t.at(i + 1) == QLatin1Char('\n')) ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.isEmpty()) lines << cur;
    return lines;
}

QString clampCountText(const QString &text, int maximum) {
    const int v = parseInt(text, IntText::Trimmed).value_or(0);
    if (v > maximum) return QString::number(maximum);
    if (v <= 0) return QStringLiteral("1");
    return text;
}

QString projectInfoText(const QString &pid, const QString &pname, const QString &cost, const QString &info) {
    const QString sep = QStringLiteral("\n\r");
    return QStringLiteral("项目ID：") + pid + sep + QStringLiteral("项目名称 :") + pname + sep +
           QStringLiteral("项目单价 :") + cost + sep + QStringLiteral("项目说明 :") + info + sep;
}

QString pollCountText(int count) {
    return QStringLiteral("第%1次获取中").arg(count);
}

} // namespace qv::codepage
