#pragma once
// Tfmlogin: the login window.
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TGetHttp;
class TfmMain;

// The login window: the first window the user sees. A successful login fills the user record, saves
// client.cfg and hands over to the main window; closing the window ends the program.
class Tfmlogin : public QWidget {
    Q_OBJECT
  public:
    explicit Tfmlogin(TfmMain *owner);
    ~Tfmlogin() override;

    QLineEdit *edtusers = nullptr;
    QLineEdit *edtpwd = nullptr;
    QCheckBox *chkpwd = nullptr;  // 记住密码
    QCheckBox *chkauto = nullptr; // 自动登陆
    QPushButton *btnlogin = nullptr;
    QPushButton *btnreg = nullptr;
    QPushButton *btnFindPwd = nullptr;

    // "http://mail." + the part of the e-mail address after its first "@".
    QString EmailAddr;

    void btnloginClick();
    void btnregClick();
    void btnFindPwdClick();

    // The registration window's pause before its automatic login, in milliseconds (a blocking pause).
    static int regLoginPauseMs;

  protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

  private:
    bool CheckInput();
    void FindPwdDone(TGetHttp *poster);
    void showFindPwdResult(const QString &reply);

    QPointer<TfmMain> m_main;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
};
