#pragma once
// TGetHttp: the background poster of non-blocking requests.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class ConnectionScheduler;
class HttpExchange;

// Connection data handed to a poster.
struct TPostInfo {
    QString mHost;   // service root, "http://" + host + "/"
    QString uName;   // log-in mode only
    QString uPwd;    // log-in mode only
    QString cookies; // sent as the "Cookie" request header; empty for none
};

// The background poster: one non-blocking request whose completion handler runs on the UI thread.
//
// Everything runs asynchronously on the thread that creates the poster (the UI thread); there is no worker
// thread. Posters go through one ConnectionScheduler, so that polls reuse keep-alive connections and as many
// polls run at once as there are connections allowed; a poster waits in its queue for a free connection
// without a time limit, and its connect time-out starts only when it is on one. No cookie is stored: every
// poster sends exactly the cookie text it was given (or, in mode 2, the cookie of its own log-in) and
// nothing leaks from one poster to another.
//
// The handler always runs from the event loop, never inside the socket's signal that ended the transfer: it
// may open a modal box, free the poster's owner or end the program's scheduler.
//
// Life: the constructor arms the transfer for the next turn of the event loop (or after `isleep` ms), so a
// handler attached right after construction is always in time. When the request has ended — reply, HTTP
// error, time-out, refused connection — the handler runs once, then the poster deletes itself. Never delete a
// poster yourself; an owner that goes away before the end calls detach() (or simply dies: a handler attached
// with an owner is never called after that owner is destroyed). A poster is a child of its scheduler, so one
// still running when the program ends goes with the scheduler.
class TGetHttp : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<void(TGetHttp *)>;

    // From the moment the request is on a connection until it is sent; the wait for a connection is not
    // counted. The default of setConnectTimeoutMs().
    static constexpr int ConnectTimeoutMs = 5000;
    // Inactivity limit of a transfer. Connections are counted; a server that accepts a request and never
    // answers would otherwise hold one of them for good and in the end starve every other poller.
    static constexpr int ReadTimeoutMs = 30000;
    // No answer of the service comes near this; a longer reply counts as none. A call's own cap (CallPolicy)
    // may be smaller.
    static constexpr qint64 MaxReplyBytes = 1024 * 1024;

    // cmd: the service method ("GetMsg"). surl: in mode 0 the URL to GET, otherwise the JSON body.
    // pinfo: copied when given. isleep: delay in ms before the transfer. isPost: < 1 GET, 1 POST,
    // 2 POST logging in first (CheckLogin with uName/uPwd) when pinfo->cookies is empty.
    TGetHttp(const QString &cmd, const QString &surl, const TPostInfo *pinfo, int isleep, int isPost);
    ~TGetHttp() override;

    // Creates a poster with its handler attached; the usual way to start one.
    static TGetHttp *start(const QString &cmd, const QString &surl, const TPostInfo *pinfo, int isleep,
                           int isPost, QObject *owner, Handler handler);

    // Attaches the completion handler. With an owner, the handler is dropped when the owner is destroyed.
    void setHandler(QObject *owner, Handler handler);
    // A poster its owner keeps for one request after another (a task that polls): each starts at once with
    // post(), and no poster or exchange is made and freed for it. It is the owner's child and stays after its
    // requests; the handler runs at the end of each, never inside post(). An owner that goes or stops calls
    // release() in place of deleting it.
    static TGetHttp *kept(QObject *owner, Handler handler);
    // Starts a POST of body to cmd, as mode 1 does; false while the last one runs. readTimeoutMs 0 keeps
    // ReadTimeoutMs as the inactivity limit.
    bool post(const QString &cmd, const QString &body, const TPostInfo &info, int readTimeoutMs = 0);
    // A request is on its way; false again once its handler is called.
    bool running() const { return m_stage != Stage::Idle && m_stage != Stage::Done; }
    // The owner of a kept poster lets go: its handler is never called again, a request still running ends
    // unnoticed, and the poster then frees itself (as soon as it is idle). Safe inside its handler.
    void release();
    // The owner lets go: its handler will not be called; the poster ends and frees itself unnoticed.
    void detach();

    // A scheduler of its own in place of the shared one, set before the transfer starts (tests, benchmarks);
    // it then owns the poster, unless the poster is kept.
    void setScheduler(ConnectionScheduler *scheduler);
    // The inactivity limit of this poster's transfers; ReadTimeoutMs unless set before the transfer starts
    // (tests).
    // (tests).
    void setReadTimeoutMs(int ms) { m_readTimeoutMs = ms; }
    // The whole exchange's deadline, however the answer trickles in: the call's own (CallPolicy) unless set
    // shorter (tests).
    void setTotalTimeoutMs(int ms) { m_totalTimeoutMs = ms; }
    // The connect limit of this poster's transfers (ConnectTimeoutMs unless set; tests shorten it).
    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = qMax(1, ms); }

    // Read by the handler.
    QString APICMD;  // the command
    QString sRtn;    // reply text, decoded by its declared charset; empty when none arrived
    QString Cookies; // mode 2: the "Set-Cookie" value of the log-in reply
    // The last request went out (some of it at least): without a reply, the service may have acted on it.
    // False when the connection was never made, so the request surely never arrived.
    bool requestWritten() const { return m_written; }
    // As given to the constructor.
    QString _surl;
    int _isleep = 0;
    int Post = 1;
    TPostInfo myInfo;

  protected:
    void timerEvent(QTimerEvent *event) override;

  private:
    enum class Stage { Idle, Login, Command, Done };
    struct NoStartTimer {};
    TGetHttp(const QString &cmd, const QString &surl, const TPostInfo *pinfo, int isPost, NoStartTimer);
    void dispose();
    void run();
    // Queues the request at the scheduler; body null: GET.
    void send(const QString &url, const QByteArray *body, const QString &cookieHeader);
    void onReplyFinished();
    void takeReply();
    void finish();

    Stage m_stage = Stage::Idle;
    QPointer<ConnectionScheduler> m_scheduler;
    HttpExchange *m_exchange = nullptr; // a child: withdrawn when the poster goes
    int m_readTimeoutMs = ReadTimeoutMs;
    int m_connectTimeoutMs = ConnectTimeoutMs;
    int m_totalTimeoutMs = 0; // 0: the call's own
    int m_startTimer = 0;
    bool m_replyPending = false; // taken at the event loop's next turn, never inside the socket's signal
    QPointer<QObject> m_owner;
    bool m_hasOwner = false;
    bool m_kept = false;      // stays after its request, for the next one
    bool m_inHandler = false; // its handler is running
    bool m_written = false;
    Handler m_handler;
};
