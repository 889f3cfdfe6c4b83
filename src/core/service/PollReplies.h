#pragma once
// The readings of the number tasks' replies: the percent-decoding of an SMS poll reply and the inner object
// {"d": "<JSON object text>"} of the poll, send and delivery-state replies.
#include <QString>
#include <QStringView>

namespace qv::service {

// Decodes an SMS poll reply before it is parsed: "%XX" gives a byte, "%uXXXX" a UTF-16 unit written as UTF-8,
// an escape with non-hexadecimal digits gives nothing; the bytes are read as UTF-8. Characters outside ASCII
// that arrive unescaped are kept as they are, and a "%u" surrogate pair gives its one character.
QString percentDecode(const QString &reply);

// The inner object of a reply: {"d": "<JSON object text>"}.
struct InnerReply {
    bool readable = false; // false: empty reply, or not the JSON expected
    int code = 0;          // integer reading of "code" (missing: 0)
    QString data;          // text reading of "data"
};
InnerReply readInnerReply(const QString &reply);
// An SMS poll reply: percent-decoded first, then read as above.
InnerReply readMsgReply(const QString &reply);
// The two readings readInnerReply chooses from, open for the checks that compare them. The lean one knows
// only the usual shape ({"d":"{\"code\":<int>,\"data\":\"<text>\"}"}, other members plain values) and answers
// false for anything else; the general one parses with QJsonDocument. Where the lean one answers, both agree.
bool readInnerReplyLean(QStringView reply, InnerReply *out);
InnerReply readInnerReplyGeneral(const QString &reply);

} // namespace qv::service
