#include "core/service/ReplyInterpreter.h"
#include "core/service/Records.h"

#include <QJsonObject>

bool TGetRecord::Get(GetCmd fCmd, const QString &retStr, QString &Error) const {
    Error = QStringLiteral("服务器忙或网络连接超时！");
    QJsonObject o;
    if (!codejson::parseObject(retStr, &o)) return false;
    const auto it = o.constFind(QLatin1String("d"));
    if (it == o.constEnd()) return false;

    switch (fCmd) {
    case SendEmails: {
        // The service answers with a string. Anything else (a number, null, an object) is no address, and
        // showing it as one would report a failure as success.
        if (!it->isString()) return false;
        const QString d = it->toString();
        if (d == QLatin1String("0")) {
            Error = QStringLiteral("用户名错误！");
            return false;
        }
        if (d == QLatin1String("1")) {
            Error = QStringLiteral("邮箱地址错误！");
            return false;
        }
        QString address = d;
        address.remove(QLatin1Char('\\'));
        address.remove(QLatin1Char('/'));
        if (address.isEmpty()) return false; // nothing left to show as the address
        Error = address;
        return true;
    }
    }
    return false;
}
