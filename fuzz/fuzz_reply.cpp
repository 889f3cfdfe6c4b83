// The reply envelope and the readings of "d", as the service client, the poster and the code page read a
// body, in each charset a reply may declare.
#include "FuzzSupport.h"
#include "core/codes/CodePageLogic.h"
#include "core/service/ReplyInterpreter.h"
#include "core/service/ReplyText.h"
#include "core/service/ServiceClient.h"

using fuzz::require;

namespace {

// The lean reading of a reply, where it answers, is the general one's.
void compareReadings(const QString &text) {
    qv::codepage::InnerReply lean;
    if (!qv::codepage::readInnerReplyLean(text, &lean)) return;
    const qv::codepage::InnerReply general = qv::codepage::readInnerReplyGeneral(text);
    require(lean.readable && general.readable && lean.code == general.code && lean.data == general.data);
}

void readEnvelope(const QString &text) {
    QString message;
    if (TGetRecord().Get(TGetRecord::SendEmails, text, message))
        require(!message.isEmpty() && !message.contains(QLatin1Char('/')) && !message.contains(QLatin1Char('\\')));
    qv::codepage::readInnerReply(text);
    qv::codepage::readMsgReply(text);
    compareReadings(text);
    compareReadings(qv::codepage::percentDecode(text));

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
    // Surrogate halves, alone or paired, which no byte decoding leaves in a text but a caller may pass.
    QString odd = fuzz::utf8(data, size);
    for (QChar &c : odd) {
        if (c.unicode() == 1) c = QChar(0xD83D);
        if (c.unicode() == 2) c = QChar(0xDE00);
    }
    compareReadings(odd);
    return 0;
}
