#pragma once
// TFmChangePwd: the user management page ("用户管理"): account figures, contact data, passwords, and the
// money moves (recharge, transfer, withdrawal, conversion of commission).
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// The user management page (Tag 6). It keeps no data of its own: it reads and updates the program-wide user
// record. The "个人信息" tab refreshes the figures from the service every time it comes into view.
class TFmChangePwd : public QWidget {
    Q_OBJECT
  public:
    static constexpr int Tag = 6;

    explicit TFmChangePwd(QWidget *parent = nullptr);

    QTabWidget *RzPageControl1 = nullptr;
    QWidget *tsUserInfo = nullptr;
    QWidget *tsChangePwd = nullptr;

    QLabel *lbUserType = nullptr;
    QLabel *lbUserMoney = nullptr;
    QLabel *lblMoney = nullptr;
    QLabel *lbVipLevel = nullptr;
    QLabel *lbVipJifeng = nullptr;
    QLabel *lbVip = nullptr;
    QPushButton *RzButton1 = nullptr; // 充值
    QPushButton *RzButton2 = nullptr; // 余额互转
    QPushButton *RzButton3 = nullptr; // 提现
    QPushButton *RzButton4 = nullptr; // 转到账户余额
    QLineEdit *rzdtUser = nullptr;
    QLineEdit *rzdtMob = nullptr;
    QLineEdit *rzdtQQ = nullptr;
    QLineEdit *rzdtEmail = nullptr;
    QLineEdit *rzdtUserState = nullptr;
    QLineEdit *rzdtSafePwd = nullptr;
    QPushButton *rzbtnChange = nullptr; // 修改信息

    QRadioButton *rzrdbtnbtnpwd = nullptr; // 登陆密码
    QRadioButton *rzrdbtnSafe = nullptr;   // 安全密码
    QLineEdit *edtOldPwd = nullptr;
    QLineEdit *edtPwd = nullptr;
    QLineEdit *edtRePwd = nullptr;
    QLabel *rzlbllbtip = nullptr;
    QPushButton *btnOk = nullptr; // 确认修改

  public slots:
    // The refresh: figures from the service into the user record, the labels and the edits.
    void tsUserInfoShow();
    void rzbtnChangeClick();
    void btnOkClick();
    void RzButton1Click();
    void RzButton2Click();
    void RzButton3Click();
    void RzButton4Click();

  signals:
    void freshUser();    // the main window redraws its panel
    void openRecharge(); // the main window opens "在线充值"
    void logOut();       // the main window's log-out

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void buildUi();
    QWidget *buildUserInfoTab();
    QWidget *buildChangePwdTab();
    void scheduleRefresh();
    void focusAndSelect(QLineEdit *e);
    // The end of a change at the service: its refusal, or the refresh and the success message (the message
    // first where the action shows it first).
    void finishChange(bool ok, const QString &error, const QString &doneText, bool messageFirst = false);
    // A gate's message (the commission below the limit, or no number at all); true when it stopped.
    bool stoppedByGate(const QString &message, const QString &fMoney);

    bool m_refreshQueued = false;
};
