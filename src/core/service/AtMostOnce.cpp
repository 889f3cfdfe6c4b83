#include "core/service/AtMostOnce.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// A body that can be read once: rewinding it fails once a byte has gone out, which is what stops the
// resend inside Qt Network.
class OneShotBody : public QIODevice {
  public:
    explicit OneShotBody(const QByteArray &data) : m_data(data) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override {
        if (m_pos > 0) return false;
        return QIODevice::reset();
    }
    qint64 bytesAvailable() const override { return m_data.size() - m_pos + QIODevice::bytesAvailable(); }
    qint64 size() const override { return m_data.size(); }

  protected:
    qint64 readData(char *out, qint64 max) override {
        const qint64 n = qMin(max, qint64(m_data.size()) - m_pos);
        if (n <= 0) return m_pos >= m_data.size() ? -1 : 0;
        memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

  private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

} // namespace

namespace qv::net {

QNetworkReply *post(QNetworkAccessManager *nam, QNetworkRequest req, const QByteArray &body,
                    bool atMostOnce) {
    // HTTP/2 replays requests of a connection the server has gone away from; these calls stay on HTTP/1.1.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (!atMostOnce) return nam->post(req, body);
    req.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    // Buffered upload data could be replayed from the buffer; the body must stream from the one-shot device.
    req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto *device = new OneShotBody(body);
    QNetworkReply *reply = nam->post(req, device);
    device->setParent(reply);
    return reply;
}

} // namespace qv::net
