#pragma once
// ConnectionScheduler: hands requests to a few network managers (connection groups) so that every request
// it lets go has a connection of its own at once, up to a cap on the connections in use.
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

// Qt opens at most six connections per host and manager, and a request beyond them waits inside the manager
// with no way to tell; with a service tens of milliseconds away that caps polling near 6 ÷ (request time)
// per second. The scheduler keeps several managers, starts a request only where a connection is free and
// holds the rest in its own queue, first come first served. So a request handed to a manager is on a
// connection right away (its connect time-out measures the connection, not the wait), and a queued one
// waits for as long as it takes.
//
// Groups fill from the first: a light load stays on the first group's kept-alive connections, and the next
// group opens only when the ones before are all busy.
class ConnectionScheduler : public QObject {
    Q_OBJECT
  public:
    using Start = std::function<QNetworkReply *(QNetworkAccessManager *)>;

    static constexpr int ConnectionsPerGroup = 6; // what one manager opens to one host
    static constexpr int DefaultGroups = 8;       // 48 connections in all

    explicit ConnectionScheduler(int groups = DefaultGroups, int perGroup = ConnectionsPerGroup,
                                 QObject *parent = nullptr);
    ~ConnectionScheduler() override;

    // The scheduler of the background posters.
    static ConnectionScheduler *shared();

    // Calls start(manager) once a connection is free: now, or when a running request ends. The reply it
    // returns holds the connection until it finishes or is destroyed; a null reply holds nothing. A
    // request whose context is gone by then is dropped.
    void submit(QObject *context, Start start);

    int capacity() const;
    int running() const;
    int queued() const;
    // The groups whose manager has been made (they are made when first needed).
    int groupsInUse() const;

  private:
    struct Group {
        QNetworkAccessManager *nam = nullptr;
        int running = 0;
    };
    struct Pending {
        QPointer<QObject> context;
        Start start;
    };
    int freeGroup() const;
    QNetworkAccessManager *managerOf(int group);
    void launch(int group, Pending &p);
    void release(int group);
    void pump();

    int m_perGroup;
    std::vector<Group> m_groups;
    std::deque<Pending> m_queue;
    int m_running = 0;
    bool m_pumping = false;
};
