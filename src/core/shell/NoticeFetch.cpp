#include "core/shell/NoticeFetch.h"
#include "core/service/HttpConnection.h"
#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>

namespace qv::notice {

namespace {

int portOf(const QUrl &u) {
    return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

QString charsetOf(const QString &text) {
    static const QRegularExpression re(QStringLiteral(R"(charset\s*=\s*["']?([A-Za-z0-9_.:-]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

} // namespace

bool sameOrigin(const QUrl &a, const QUrl &b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

QString decodeHtml(const QByteArray &body, const QString &contentType) {
    QString charset = charsetOf(contentType);
    // A <meta> must come early in the head; the first kilobyte is where browsers look too.
    if (charset.isEmpty()) charset = charsetOf(QString::fromLatin1(body.left(1024)));
    if (charset == QLatin1String("gb2312") || charset == QLatin1String("gbk") ||
        charset == QLatin1String("gb18030") || charset == QLatin1String("x-gbk")) {
        QStringDecoder gbk("GBK");
        if (gbk.isValid()) return gbk.decode(body);
    }
    if (charset == QLatin1String("iso-8859-1") || charset == QLatin1String("latin1"))
        return QString::fromLatin1(body);
    return QString::fromUtf8(body);
}

QString pageProblem(const QString &html) {
    constexpr int MaxTags = 1500;
    constexpr int MaxTableDepth = 4;
    constexpr int MaxTables = 64;
    constexpr int MaxDepth = 48; // of elements that enclose others
    constexpr int MaxColSpan = 16;
    constexpr int MaxRowSpan = 4;      // each row a cell spans is laid out again for it
    constexpr int MaxImageSide = 2000; // width, height of an image box
    constexpr int MaxWord = 1000;      // letters in a row that give no place to break a line
    constexpr int MaxImages = 32;
    static const QRegularExpression tagRe(QStringLiteral(R"(<\s*(/?)\s*([A-Za-z][A-Za-z0-9]*)([^>]*)>)"));
    static const QRegularExpression numberAttrRe(
        QStringLiteral(R"(\b(colspan|rowspan|width|height)\s*=\s*["']?\s*(\d+))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QSet<QString> enclosing{
        QStringLiteral("table"),  QStringLiteral("div"), QStringLiteral("span"),
        QStringLiteral("font"),   QStringLiteral("b"),   QStringLiteral("i"),
        QStringLiteral("u"),      QStringLiteral("s"),   QStringLiteral("em"),
        QStringLiteral("strong"), QStringLiteral("big"), QStringLiteral("small"),
        QStringLiteral("sub"),    QStringLiteral("sup"), QStringLiteral("a"),
        QStringLiteral("ul"),     QStringLiteral("ol"),  QStringLiteral("blockquote"),
        QStringLiteral("center"), QStringLiteral("pre"), QStringLiteral("code"),
        QStringLiteral("tt"),     QStringLiteral("h1"),  QStringLiteral("h2"),
        QStringLiteral("h3"),     QStringLiteral("h4"),  QStringLiteral("h5"),
        QStringLiteral("h6"),     QStringLiteral("dl"),  QStringLiteral("strike"),
        QStringLiteral("q"),      QStringLiteral("nobr")};

    int tags = 0, tables = 0, tableDepth = 0, depth = 0, images = 0;
    QHash<QString, int> open;
    qsizetype textFrom = 0;
    int word = 0;
    auto scanText = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k) {
            const QChar c = html.at(k);
            // Ideographs may break anywhere; spaces and punctuation end a word.
            if (c.isLetterOrNumber() && c.script() != QChar::Script_Han)
                ++word;
            else if (!c.isMark())
                word = 0;
            if (word > MaxWord) return false;
        }
        return true;
    };
    for (auto it = tagRe.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!scanText(textFrom, m.capturedStart())) return QStringLiteral("a word too long to break");
        textFrom = m.capturedEnd();
        if (++tags > MaxTags) return QStringLiteral("too many tags");
        const bool closing = !m.capturedView(1).isEmpty();
        const QString name = m.captured(2).toLower();
        if (!closing) {
            if (name == QLatin1String("img") && ++images > MaxImages)
                return QStringLiteral("too many images");
            for (auto a = numberAttrRe.globalMatch(m.capturedView(3)); a.hasNext();) {
                const QRegularExpressionMatch n = a.next();
                const QString attr = n.captured(1).toLower();
                const qint64 v = n.capturedView(2).size() > 6 ? 1000000 : n.capturedView(2).toLongLong();
                const int max = attr == QLatin1String("colspan")   ? MaxColSpan
                                : attr == QLatin1String("rowspan") ? MaxRowSpan
                                                                   : MaxImageSide;
                if (v > max) return QStringLiteral("a box too large");
            }
        }
        if (!enclosing.contains(name) || m.capturedView(3).trimmed().endsWith(QLatin1Char('/'))) continue;
        int &n = open[name];
        if (closing) {
            if (n == 0) continue;
            --n;
            --depth;
            if (name == QLatin1String("table")) --tableDepth;
            continue;
        }
        ++n;
        if (++depth > MaxDepth) return QStringLiteral("elements nested too deep");
        if (name == QLatin1String("table")) {
            if (++tables > MaxTables) return QStringLiteral("too many tables");
            if (++tableDepth > MaxTableDepth) return QStringLiteral("tables nested too deep");
        }
    }
    if (!scanText(textFrom, html.size())) return QStringLiteral("a word too long to break");
    return {};
}

void fetchNoticeResource(const QUrl &url, FetchLimits limits, QObject *context,
                         std::function<void(const FetchResult &)> done) {
    // A connection of its own for each fetch, on the client's own HTTP stack; no cookie is sent, and a
    // redirect is an answer that is not the page (the notice stays on the address it was asked for).
    auto *conn = new net::HttpConnection(url, context ? context : QCoreApplication::instance());
    auto *deadline = new QTimer(conn);
    deadline->setSingleShot(true);
    auto finish = [conn, done](const FetchResult &r) {
        if (conn->property("qvDone").toBool()) return;
        conn->setProperty("qvDone", true);
        conn->disconnect();
        // Never freed from inside its own signal; the caller hears from the event loop in every case.
        conn->deleteLater();
        QMetaObject::invokeMethod(
            conn->parent(), [done, r] { done(r); }, Qt::QueuedConnection);
    };
    QObject::connect(deadline, &QTimer::timeout, conn, [finish] { finish(FetchResult()); });
    QObject::connect(conn, &net::HttpConnection::finished, conn, [finish](const net::HttpReply &reply) {
        FetchResult r;
        if (reply.succeeded()) {
            r.ok = true;
            r.body = reply.body;
            r.contentType = QString::fromLatin1(reply.header("Content-Type"));
        }
        finish(r);
    });
    net::HttpRequest req;
    req.url = url;
    req.atMostOnce = false; // a pure query
    req.connectTimeoutMs = std::min(limits.deadlineMs, 5000);
    req.readTimeoutMs = limits.deadlineMs;
    req.maxBodyBytes = limits.maxBytes;
    deadline->start(limits.deadlineMs);
    conn->start(req);
}

} // namespace qv::notice
