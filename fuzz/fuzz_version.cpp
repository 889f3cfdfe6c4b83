// The version reply: its items and the package addresses it offers.
#include "FuzzSupport.h"
#include "core/service/ReplyText.h"
#include "core/update/UpdateCheck.h"

using fuzz::require;

namespace {
// An item, and so an offered address, never holds a blank or a backquote.
bool plainItem(const QString &s) {
    for (const QChar c : s)
        if (c.unicode() <= 0x20 || c == QLatin1Char('`')) return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString reply = qv::decodeReplyText(fuzz::bytes(data, size), "text/html; charset=utf-8");
    for (const QString &item : qv::update::replyItems(reply))
        require(plainItem(item));
    if (const auto info = qv::update::readUpInfo(reply)) {
        require(plainItem(info->DownUrl) && plainItem(info->UpUrl));
        qv::update::isFetchableUrl(info->DownUrl);
        qv::update::isFetchableUrl(info->UpUrl);
    }
    return 0;
}
