// The reply envelope and the readings of "d", as the service client, the poster and the code page read a
// body, in each charset a reply may declare.
#include "FuzzSupport.h"
#include "core/codes/CodePageLogic.h"
#include "core/service/ReplyInterpreter.h"
#include "core/service/ReplyText.h"
#include "core/service/ServiceClient.h"

using fuzz::require;

namespace {

void readEnvelope(const QString &text) {
    QString message;
    if (TGetRecord().Get(TGetRecord::SendEmails, text, message))
        require(!message.isEmpty() && !message.contains(QLatin1Char('/')) && !message.contains(QLatin1Char('\\')));
    qv::codepage::readInnerReply(text);
    qv::codepage::readMsgReply(text);

    QJsonObject reply;
    if (!codejson::parseObject(text, &reply)) return;
    const QJsonValue d = reply.value(QLatin1String("d"));
    const QString dText = codejson::textReading(d);
    codejson::intReading(d);
    codejson::cutDate(dText);
    QJsonObject inner;
    if (codejson::innerObject(reply, &inner)) {
        TCode::readUserInfo(inner);
        codejson::intReading(inner.value(QLatin1String("code")));
        codejson::textReading(inner.value(QLatin1String("data")));
    }
    // Whatever text a reply brings goes back to the service intact when a body carries it.
    if (fuzz::utf8Safe(dText)) {
        const QJsonObject echoed = codejson::parse(codejson::object({{"v", dText}})).toObject();
        require(echoed.value(QLatin1String("v")).toString() == dText);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray body = fuzz::bytes(data, size);
    for (const char *type : {"application/json; charset=utf-8", "text/html; charset=\"gb2312\"", "text/plain"})
        readEnvelope(qv::decodeReplyText(body, type));
    qv::firstSetCookie(body);
    return 0;
}
