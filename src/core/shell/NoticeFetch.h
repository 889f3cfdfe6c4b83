#pragma once
// fetchNoticeResource: one GET of the notice page or of one of its images, with a size cap and a deadline.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class QObject;

namespace qv::notice {

// What the notice popup may take from the service. The page is a few kilobytes of HTML; the caps keep a
// hostile or broken service from filling memory or holding the window.
struct FetchLimits {
    qint64 maxBytes = 0; // the body; a longer one (announced or arriving) ends the request as a failure
    int deadlineMs = 0;  // the whole request, connect to last byte
};
inline constexpr FetchLimits PageLimits{32 * 1024, 15000};
inline constexpr FetchLimits ImageLimits{512 * 1024, 10000};

struct FetchResult {
    bool ok = false; // a 2xx reply, whole and within the cap
    QByteArray body;
    QString contentType; // the reply's Content-Type, as sent
};

// Starts a GET of url and calls done once, on this thread, from the event loop (never from inside this
// call). A pure query: it may be sent again, but never is. No cookie is sent or kept; a redirect counts as a
// failure (the page must be at its address). context ending first cancels the request and done is not called.
void fetchNoticeResource(const QUrl &url, FetchLimits limits, QObject *context,
                         std::function<void(const FetchResult &)> done);

// The same origin (scheme, host, port): the popup takes nothing from anywhere else.
bool sameOrigin(const QUrl &a, const QUrl &b);

// The text of an HTML body, by the charset of its Content-Type or of its <meta>, GBK included; UTF-8 when
// neither says.
QString decodeHtml(const QByteArray &body, const QString &contentType);

// Why Qt's rich-text layout would take too long over this page, or nothing when it may be shown. The layout
// runs on the window's thread, and some shapes cost it far more than their size: tables nested in tables
// (each level multiplies the work), huge column and row spans, huge image boxes, elements nested hundreds
// deep, a word of thousands of letters that no line can break. A real notice has none of them; a page with
// one is not shown at all.
QString pageProblem(const QString &html);

} // namespace qv::notice
