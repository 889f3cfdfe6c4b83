#include "core/service/ConnectionScheduler.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <memory>

namespace {

// Stores nothing and hands out nothing: each request carries the cookie text its sender set by hand.
class NoCookieJar : public QNetworkCookieJar {
  public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

QPointer<ConnectionScheduler> g_shared;

} // namespace

ConnectionScheduler::ConnectionScheduler(int groups, int perGroup, QObject *parent)
    : QObject(parent), m_perGroup(qMax(1, perGroup)), m_groups(size_t(qMax(1, groups))) {}

ConnectionScheduler::~ConnectionScheduler() = default;

ConnectionScheduler *ConnectionScheduler::shared() {
    if (!g_shared)
        g_shared = new ConnectionScheduler(DefaultGroups, ConnectionsPerGroup, QCoreApplication::instance());
    return g_shared;
}

int ConnectionScheduler::capacity() const {
    return int(m_groups.size()) * m_perGroup;
}

int ConnectionScheduler::running() const {
    return m_running;
}

int ConnectionScheduler::queued() const {
    return int(m_queue.size());
}

int ConnectionScheduler::groupsInUse() const {
    int n = 0;
    for (const Group &g : m_groups)
        n += g.nam != nullptr;
    return n;
}

void ConnectionScheduler::submit(QObject *context, Start start) {
    m_queue.push_back(Pending{context, std::move(start)});
    pump();
}

int ConnectionScheduler::freeGroup() const {
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].running < m_perGroup) return int(i);
    return -1;
}

QNetworkAccessManager *ConnectionScheduler::managerOf(int group) {
    Group &g = m_groups[size_t(group)];
    if (!g.nam) {
        g.nam = new QNetworkAccessManager(this);
        g.nam->setCookieJar(new NoCookieJar(g.nam));
    }
    return g.nam;
}

void ConnectionScheduler::launch(int group, Pending &p) {
    QNetworkReply *reply = p.start(managerOf(group));
    if (!reply) return;
    ++m_groups[size_t(group)].running;
    ++m_running;
    // The connection is free again when the reply ends, or goes without ending (destroyed unfinished).
    auto held = std::make_shared<bool>(true);
    auto free = [this, group, held] {
        if (!*held) return;
        *held = false;
        release(group);
    };
    connect(reply, &QNetworkReply::finished, this, free);
    connect(reply, &QObject::destroyed, this, free);
    if (reply->isFinished()) free();
}

void ConnectionScheduler::release(int group) {
    --m_groups[size_t(group)].running;
    --m_running;
    pump();
}

void ConnectionScheduler::pump() {
    // A start may end a reply at once, which pumps again: the outer loop goes on instead.
    if (m_pumping) return;
    m_pumping = true;
    while (!m_queue.empty()) {
        const int group = freeGroup();
        if (group < 0) break;
        Pending p = std::move(m_queue.front());
        m_queue.pop_front();
        if (p.context) launch(group, p);
    }
    m_pumping = false;
}
