#pragma once
// TfmToUser: the transfer dialog ("余额互转"), moving account balance to another user.
#include "ui/funds/SafePasswordDialog.h"

class QDoubleSpinBox;

// The transfer dialog: one instance for the whole run, created hidden at start-up and owned by the program.
// "提交" closes it with the result 4388 once the safe password and the receiving user are given. The user
// and the amount stay between uses; the safe password does not (takeSafePwd).
class TfmToUser : public SafePasswordDialog {
    Q_OBJECT
  public:
    explicit TfmToUser(QWidget *owner = nullptr);
    ~TfmToUser() override;

    // The program-wide dialog, or null before it is created or after it is gone.
    static TfmToUser *instance();

    QLabel *rzlblMoney = nullptr;            // the current balance
    QLineEdit *rzdtUser = nullptr;           // receiving user
    QDoubleSpinBox *rznmrcdtMoney = nullptr; // amount, 1 to 99999
    QLineEdit *rzdtPwd = nullptr;            // safe password
    QLabel *rzlbl6 = nullptr;
    QPushButton *rzbtn1 = nullptr; // 提交

  public slots:
    void rzbtn1Click();
};
