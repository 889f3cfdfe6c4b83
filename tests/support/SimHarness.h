#pragma once
// The end-to-end tests' handle on quorvane-sim: where it listens (the port file named by QV_SIM_PORT_FILE)
// and its control requests under "/_sim/".
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>

class SimHarness {
  public:
    // Reads the port from the file named by QV_SIM_PORT_FILE; false, with errorString(), when there is none.
    bool open();
    QString errorString() const { return m_error; }

    int port() const { return m_port; }
    QString host() const;    // "127.0.0.1:<port>", as a host list names the service
    QString rootUrl() const; // "http://127.0.0.1:<port>/"

    // A control request, path relative to the root ("_sim/log"); the reply body. ok, when given, tells
    // whether the simulator answered with success in time.
    QByteArray control(const QByteArray &verb, const QString &path, const QByteArray &body = {},
                       bool *ok = nullptr);
    // Puts the simulator back into its start state; false when it did not say so.
    bool reset();

  private:
    QNetworkAccessManager m_nam;
    int m_port = 0;
    QString m_error;
};
