#pragma once
// The number task frame: one rented number on the code page, its SMS texts and codes, and sending one SMS.
// The life of the task itself (polling, end, sending) is TMobTask; this frame shows it and takes the clicks.
#include "core/codes/CodeAlerts.h"
#include "core/platform/TaskTimer.h"
#include "ui/codes/CodeMarks.h"
#include <QFrame>
#include <QString>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TMobTask;

class Tframemob : public QFrame {
    Q_OBJECT
  public:
    explicit Tframemob(QWidget *parent = nullptr);
    ~Tframemob() override;

    // Project type: 0 receive only (height 74), 1 send only (no polling, height 104), else both (height 135).
    void HideSend(quint8 itype);
    // The project's receiving numbers, "," separated; the first one is chosen.
    void SetRecvMob(const QString &sMob);

    // Set by the page right after creation.
    void setNumber(const QString &number); // the text of edtmob
    QString number() const;
    QString sPid() const;
    void setSPid(const QString &pid);
    bool block() const;
    void setBlock(bool b);
    void setProjectName(const QString &name); // the caption of gb
    // The price of the project the number was rented for (what it locks until its first SMS).
    QString cost;

    // The page sets the tag to 1 and stops the frame just before it removes it.
    int Tag() const;
    void Stop();

    TMobTask *task() const { return m_task; }
    TaskTimer *trmget() const;
    TaskTimer *tmrsend() const;
    QList<QLabel *> codeLabels() const { return m_codeLabels; }
    // Shows the poll state held back while the frame was scrolled out of view, once it is in view again.
    void syncPoll();

    // Components (object names as the page and tests find them).
    QGroupBox *gb = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *edtmob = nullptr;
    QLabel *Label3 = nullptr; // "释放号码"
    QLabel *Label5 = nullptr; // "加入黑名单"
    QLabel *lblget = nullptr;
    QLabel *Label6 = nullptr;
    QComboBox *cborecv = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *edtsms = nullptr;
    QPushButton *btnsend = nullptr;
    QLabel *Label2 = nullptr;
    QFrame *pnlcode = nullptr;
    QLabel *lbltip = nullptr;
    QPlainTextEdit *Memo1 = nullptr;

  signals:
    // The number was released or blacklisted: the page removes the frame (after this click has been handled).
    void removeRequested(const QString &frameName);
    // The account figures in the user record changed (release): the main window redraws its user panel.
    void userChanged();
    // The account figures changed at the service (an SMS charged, a release, a blacklisting): ask for them.
    void accountChanged();
    // The user clicked this frame's code notification: the page brings the frame into view.
    void showRequested();

  public slots:
    void lblgetClick();
    void edtmobClick();
    void Memo1Click();
    void pnlcodeClick();
    void Label3Click();
    void Label5Click();
    void btnsendClick();
    void codeLabelClick(QLabel *label);
    // The session is back after a log-in again: a release that failed for want of it goes now.
    void sessionRenewed();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // Codes, numbers and SMS go to the clipboard marked secret, cleared after a while if the settings say so.
    static void copySecret(const QString &text);
    void AddCode(const QString &code);
    QLabel *makeCodeLabel(const QString &code);
    // The SMS box's marks: why each SMS's code was chosen, and the tokens a click can pick instead.
    void syncMarks();
    void markMemo();
    bool memoTokenClick(const QPoint &viewportPos);
    // Notification, sound and auto-copy for a code just shown, as the settings say; once per SMS.
    void alertCode(const QString &code);
    void showPoll();
    void applyPoll();
    bool inView() const;
    void showMemo();
    void showSend();
    void askRemoval();

    TMobTask *m_task = nullptr;
    QHBoxLayout *m_codeLayout = nullptr;
    QList<QLabel *> m_codeLabels;
    CodeAlerts m_alerts;
    bool m_pollStale = false;           // a poll state not yet shown: the frame was out of view
    bool m_releaseAfterRenewal = false; // the release met a lost session
    // One for each SMS shown, in order: where it stands in the SMS box, its tokens, the code marked in it
    // with its keyword (places in the SMS as the box shows it), and the code label that shows that code
    // (none yet: nullptr).
    struct SmsMarks {
        QString text; // as shown
        qsizetype memoStart = -1;
        QList<qv::codes::CodeToken> tokens;
        qv::ui::TextSpan code;
        qv::ui::TextSpan keyword;
        QString codeText;
        QLabel *label = nullptr;
    };
    QList<SmsMarks> m_marks;
};
