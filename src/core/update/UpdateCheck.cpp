#include "core/update/UpdateCheck.h"
#include "core/platform/AppSettings.h"
#include "core/service/ReplyText.h"
#include "core/service/ServiceGet.h"
#include "core/shell/ShellHelpers.h"
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace qv::update {

QStringList replyItems(const QString &reply) {
    // Items end at a backquote or a blank; blanks around a backquote belong to no item, two backquotes in
    // a row enclose an empty item, and a backquote at the very end is followed by one.
    const auto blank = [](QChar c) { return c.unicode() <= 0x20; };
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = reply.size();
    while (i < n && blank(reply.at(i)))
        ++i;
    // Each round starts on a character that is not blank and takes an item or a backquote, so it
    // moves on. "a``b" gives "a", "", "b"; "a ` b" gives "a", "b"; "a`" gives "a", "".
    while (i < n) {
        const qsizetype start = i;
        while (i < n && !blank(reply.at(i)) && reply.at(i) != QLatin1Char('`'))
            ++i;
        items << reply.mid(start, i - start);
        while (i < n && blank(reply.at(i)))
            ++i;
        if (i < n && reply.at(i) == QLatin1Char('`')) {
            if (i + 1 == n) items << QString();
            ++i;
            while (i < n && blank(reply.at(i)))
                ++i;
        }
    }
    return items;
}

namespace {
bool holdsAddress(const QString &item) {
    return item.contains(QLatin1String("http://"), Qt::CaseInsensitive) ||
           item.contains(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString valueOf(const QStringList &items, const QString &name) {
    for (const QString &item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        if (item.left(eq).compare(name, Qt::CaseInsensitive) == 0) return item.mid(eq + 1);
    }
    return {};
}
} // namespace

std::optional<TGetUpInfo> readUpInfo(const QString &reply) {
    if (reply.trimmed().isEmpty()) return std::nullopt;
    const QStringList items = replyItems(reply);
    if (items.size() < 2) return std::nullopt;
    TGetUpInfo info;
    if (holdsAddress(items.at(0))) info.DownUrl = valueOf(items, QStringLiteral("client"));
    if (holdsAddress(items.at(1))) info.UpUrl = valueOf(items, QStringLiteral("update"));
    // Both addresses may be empty here: "0`0" has two items but no address, and still counts as a
    // result.
    return info;
}

QString versionQueryAddress(const QString &rootUrl, const QString &stype, const QString &ver) {
    return QStringLiteral("%1version.aspx?sign=%2,%3").arg(rootUrl, stype, ver);
}

QString updaterFileName() {
#ifdef Q_OS_WIN
    return QStringLiteral("update.exe");
#else
    return QStringLiteral("update");
#endif
}

QString GetUpdaterVer(const QString &appDir) {
    const QString path = QDir(appDir).filePath(updaterFileName());
    if (!QFileInfo(path).isFile()) return {};
    return ReadFileVer(path);
}

QString signatureUrl(const QString &packageUrl) {
    QUrl u(packageUrl);
    if (!u.isValid()) return packageUrl + QStringLiteral(".minisig");
    u.setPath(u.path(QUrl::FullyEncoded) + QStringLiteral(".minisig"), QUrl::TolerantMode);
    return u.toString(QUrl::FullyEncoded);
}

bool isFetchableUrl(const QString &url) {
    const QString l = url.toLower();
    // With TLS demanded of every connection, a package never comes over plain HTTP either.
    if (qv::AppSettings::instance().requireTls) return l.startsWith(QLatin1String("https://"));
    return l.startsWith(QLatin1String("http://")) || l.startsWith(QLatin1String("https://"));
}

} // namespace qv::update

TUpdateThread::TUpdateThread(const QString &rootUrl, const QString &ver, const QString &stype,
                             const QString &appDir, QObject *parent)
    : QObject(parent), host(qv::update::versionQueryAddress(rootUrl, stype, ver)), m_appDir(appDir) {
    m_next = new QTimer(this);
    m_next->setSingleShot(true);
    connect(m_next, &QTimer::timeout, this, &TUpdateThread::checkNow);
    QTimer::singleShot(0, this, &TUpdateThread::checkNow);
}

TUpdateThread::~TUpdateThread() {
    if (m_conn) {
        m_conn->disconnect(this);
        delete m_conn.data(); // aborts its socket
    }
}

void TUpdateThread::checkNow() {
    if (m_conn) return;
    m_next->stop();
    const QString address = host + QStringLiteral("|update,") + qv::update::GetUpdaterVer(m_appDir);
    const QUrl url(address);
    if (!url.isValid() || !qv::update::isFetchableUrl(address)) {
        scheduleNext();
        return;
    }
    // An https service root goes over TLS with the program's certificate set-up (its private CA too).
    qv::net::HttpConnection *conn =
        qv::net::startServiceGet(url, qv::net::callPolicy(QByteArrayView("version.aspx")), this);
    m_conn = conn;
    connect(conn, &qv::net::HttpConnection::finished, this,
            [this, conn](const qv::net::HttpReply &reply) { onFinished(conn, reply); });
}

void TUpdateThread::onFinished(qv::net::HttpConnection *conn, const qv::net::HttpReply &reply) {
    conn->disconnect(this);
    conn->deleteLater(); // inside its own signal
    if (conn != m_conn) return;
    m_conn = nullptr;
    // A reply past the cap, cut off or too slow ended already as a failure, never held whole.
    std::optional<TGetUpInfo> info;
    if (reply.succeeded())
        info = qv::update::readUpInfo(qv::decodeReplyText(reply.body, reply.header("Content-Type")));
    scheduleNext();
    if (info) emit upInfo(*info);
    emit checked();
}

void TUpdateThread::scheduleNext() {
    m_next->start(m_intervalMs);
}
