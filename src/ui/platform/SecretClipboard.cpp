#include "ui/platform/SecretClipboard.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace qv {

const char *const SecretClipboard::HintFormat = "x-kde-passwordManagerHint";

SecretClipboard &SecretClipboard::instance() {
    static SecretClipboard *one = new SecretClipboard(QCoreApplication::instance());
    return *one;
}

SecretClipboard::SecretClipboard(QObject *parent) : QObject(parent) {
    m_clear.setSingleShot(true);
    connect(&m_clear, &QTimer::timeout, this, &SecretClipboard::clearIfOurs);
}

QMimeData *SecretClipboard::secretMimeData(const QString &text) {
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(QString::fromLatin1(HintFormat), QByteArrayLiteral("secret"));
#ifdef Q_OS_WIN
    // Windows keeps clipboard history and syncs it to the cloud unless these formats say otherwise.
    const QByteArray no(4, '\0'); // DWORD 0
    data->setData(QStringLiteral(
                      "application/x-qt-windows-mime;value=\"ExcludeClipboardContentFromMonitorProcessing\""),
                  no);
    data->setData(QStringLiteral("application/x-qt-windows-mime;value=\"CanIncludeInClipboardHistory\""), no);
    data->setData(QStringLiteral("application/x-qt-windows-mime;value=\"CanUploadToCloudClipboard\""), no);
#endif
    return data;
}

bool SecretClipboard::isSecret(const QMimeData *data) {
    return data && data->data(QString::fromLatin1(HintFormat)) == "secret";
}

void SecretClipboard::copy(const QString &text, int clearAfterMs) {
    QGuiApplication::clipboard()->setMimeData(secretMimeData(text));
    m_text = text;
    if (clearAfterMs > 0)
        m_clear.start(clearAfterMs);
    else
        m_clear.stop();
}

void SecretClipboard::clearIfOurs() {
    QClipboard *board = QGuiApplication::clipboard();
    const QMimeData *now = board->mimeData();
    // Ours only while it holds our text with our mark: the same text copied from elsewhere has no mark.
    const bool ours = now && isSecret(now) && now->text() == m_text;
    if (ours) board->clear();
    m_text.clear();
    emit clearDone(ours);
}

} // namespace qv
