#include "core/codes/CodePageLogic.h"
#include "core/platform/TextUtil.h"
#include "core/service/ServiceClient.h"

#include <QJsonObject>
#include <QStringBuilder>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <utility>

namespace qv::codepage {

using codejson::intReading;
using codejson::textReading;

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
    // Made with every poll: put together directly, as arg() reads its pattern each time.
    return QStringLiteral("第") % QString::number(count) % QStringLiteral("次获取中");
}

QString pollFailedText(int count) {
    return QStringLiteral("第%1次获取失败").arg(count);
}

bool lockedBeyondTasks(const QString &lockMoney, const QStringList &waitingTaskPrices) {
    // In cents, so that 0.1 + 0.2 is 0.3.
    auto cents = [](const QString &t) {
        bool ok = false;
        const double v = t.trimmed().toDouble(&ok);
        return ok ? qRound64(v * 100) : 0;
    };
    qint64 explained = 0;
    for (const QString &p : waitingTaskPrices)
        explained += cents(p);
    return cents(lockMoney) > explained;
}

} // namespace qv::codepage
