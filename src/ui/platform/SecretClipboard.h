#pragma once
// SecretClipboard: puts what the client copies on the clipboard marked for clipboard managers to pass over.
#include <QObject>
#include <QString>
#include <QTimer>

class QMimeData;

namespace qv {

// Codes, numbers and SMS are copied with the hint password managers give (x-kde-passwordManagerHint:
// secret on X11 and Wayland; the history and cloud exclusion formats on Windows), so that clipboard managers
// do not keep them. With a clear time the clipboard is emptied after it, but only if it still holds what was
// put there: a text the user copied from elsewhere meanwhile stays.
class SecretClipboard : public QObject {
    Q_OBJECT
  public:
    static SecretClipboard &instance();

    // clearAfterMs 0: the text stays. A later copy replaces an earlier one's pending clear.
    void copy(const QString &text, int clearAfterMs = 0);
    bool clearPending() const { return m_clear.isActive(); }

    static QMimeData *secretMimeData(const QString &text);
    static bool isSecret(const QMimeData *data);
    static const char *const HintFormat; // "x-kde-passwordManagerHint"

  signals:
    // After a clear time ran out; cleared is false when the clipboard held something else by then.
    void clearDone(bool cleared);

  private:
    explicit SecretClipboard(QObject *parent = nullptr);
    void clearIfOurs();

    QTimer m_clear;
    QString m_text;
};

} // namespace qv
