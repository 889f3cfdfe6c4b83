#pragma once
// TCheckHost: the start-up probe that settles the service host.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace qv::net {
class HttpConnection;
struct HttpReply;
} // namespace qv::net

// The start-up probe: tries the candidate hosts in order with a GET of "<root>/check.txt" and settles on the
// first whose reply's first line is exactly "OK". A candidate is "host[:port]" (plain HTTP) or
// "https://host[:port]" (TLS only, certificate checked). When none answers, the last candidate tried is kept,
// so the service calls that follow report their own errors. With the program setting requireTls a plain host
// is refused without being asked (refusals() says so) and never kept; with no candidate left, UseHost and
// rootUrl() stay empty.
//
// It runs asynchronously on the thread that created it (no worker thread) and begins on the next turn of the
// event loop, so the creator can connect finished() first. finished() is emitted exactly once, on that
// thread, unless the probe is destroyed before it ends.
//
// Time limits per candidate: the connection must be made within connectTimeoutMs (default 5000 ms), and the
// whole request, connection included, may take at most requestTimeoutMs (default 15000 ms); a host that
// accepts the connection but never answers, or trickles, therefore costs at most 15 s. A reply longer than
// the check's cap (a few KiB, announced or arriving) ends at once as no answer, without being held whole.
class TCheckHost : public QObject {
    Q_OBJECT
  public:
    // hosts: host names (a port may follow after a colon) separated by "|"; blanks around a name and empty
    // names are dropped.
    explicit TCheckHost(const QString &hosts, QObject *parent = nullptr);
    ~TCheckHost() override;

    QStringList SLHost; // the candidates, in order
    QStringList SLData; // lines of the last check reply
    QString UseHost;    // the candidate tried last; once finished, the chosen host
    // The service root of UseHost: "http://host/" or "https://host:port/"; empty while UseHost is.
    QString rootUrl() const { return UseHost.isEmpty() ? QString() : m_root; }
    // The candidates refused for want of TLS, one text each for the user.
    const QStringList &refusals() const { return m_refusals; }
    static QString plainRefusedText(const QString &host);

    bool isFinished() const { return m_finished; }
    bool hostAnswered() const { return m_answered; } // finished with an "OK" from UseHost

    // Both limits may be changed before the probe begins (tests shorten them).
    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms; }
    void setRequestTimeoutMs(int ms) { m_requestTimeoutMs = ms; }

  signals:
    void finished();

  private:
    void tryNext();
    void onReplyFinished(qv::net::HttpConnection *conn, const qv::net::HttpReply &reply);
    void finish(bool answered);

    QPointer<qv::net::HttpConnection> m_conn; // the current candidate's request
    int m_next = 0;
    int m_connectTimeoutMs = 0; // the check's call policy until set
    int m_requestTimeoutMs = 0;
    bool m_finished = false;
    bool m_answered = false;
    bool m_requireTls = false;
    QString m_root;
    QStringList m_refusals;
};
