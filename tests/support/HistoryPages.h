#pragma once
// History list replies for the tests of the records lists: numbered records of each kind and the page
// replies that hold them, as the service sends them.
#include "ScriptedServer.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace qvtest {

// Record number i (from 1) of a kind, dated 2015-06-01 plus i minutes and 250 ms. Texts that CSV must
// quote (a comma, a quote, a line break) turn up now and then.
inline QJsonObject historyRecord(int kind, int i) {
    const QString date = QStringLiteral("/Date(%1)/").arg(1433116800000LL + i * 60000LL + 250);
    const QString n = QString::number(i);
    switch (kind) {
    case 0:
        return {{"SID", n},
                {"Mob", QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'))},
                {"SMS", i % 10 == 1
                            ? QStringLiteral("【云购商城】验证码%1,请勿\"泄露\"\r\n第二行").arg(1000 + i)
                            : QStringLiteral("【云购商城】验证码%1").arg(1000 + i)},
                {"ProName", QStringLiteral("云购商城")},
                {"PID", "1001"},
                {"AddTime", date}};
    case 1:
        return {{"SID", n},
                {"PName", QStringLiteral("快付钱包")},
                {"Price", "0.47"},
                {"AddTime", date},
                {"Info", QStringLiteral("接收短信扣费")}};
    case 2:
        return {{"SID", n},
                {"OrderNo", QStringLiteral("2015060100040011100430018%1").arg(i, 6, 10, QLatin1Char('0'))},
                {"Name", "demo001"},
                {"Money", "50"},
                {"AddDate", date}};
    case 3:
        return {{"SID", n},
                {"PName", QStringLiteral("云购商城")},
                {"Credit", "5"},
                {"AddTime", date},
                {"Mob", "13801101002"}};
    case 4:
        return {{"SID", n},
                {"Money", "100"},
                {"CreateDate", date},
                {"AlipayName", "a@alipay.example"},
                {"Type", i % 3},
                {"ExamDate", i % 3 == 0 ? QString() : date},
                {"Info", i % 3 == 2 ? QStringLiteral("账户信息不符") : QString()}};
    default:
        return {{"SID", n}, {"Credit", "12"}, {"Name", "demo002"}, {"CreateDate", date}};
    }
}

// The reply to one page: "total" and the records first..first+count-1.
inline ScriptedResponse historyPage(int kind, int total, int first, int count) {
    QJsonArray data;
    for (int i = first; i < first + count; ++i)
        data.append(historyRecord(kind, i));
    const QJsonObject inner{{"total", total}, {"data", data}};
    return ScriptedResponse::d(QString::fromUtf8(QJsonDocument(inner).toJson(QJsonDocument::Compact)));
}

// Page `page` (from 1) of `total` records, 30 to a page.
inline ScriptedResponse historyPageOf(int kind, int total, int page) {
    const int first = (page - 1) * 30 + 1;
    const int count = qMax(0, qMin(30, total - first + 1));
    return historyPage(kind, total, first, count);
}

inline QByteArray historyPath(int kind) {
    static const char *methods[] = {"GetMsgRecord", "MySpend", "Deposit", "CarPer", "WithDraw", "GetMyPer"};
    return QByteArray("/webservice.asmx/") + methods[kind];
}

} // namespace qvtest
