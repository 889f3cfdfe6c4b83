#pragma once
// TfmGetMoney: the withdrawal dialog ("提现申请"), asking for a payout of the commission balance.
#include "ui/funds/SafePasswordDialog.h"

class QSpinBox;

// The withdrawal dialog: created at its first use and kept until the program ends. "提交申请" closes it with
// the result 2342 once the safe password and the Alipay account are given. The account and the amount stay
// between uses; the safe password does not (takeSafePwd).
class TfmGetMoney : public SafePasswordDialog {
    Q_OBJECT
  public:
    explicit TfmGetMoney(QWidget *owner = nullptr);
    ~TfmGetMoney() override;

    // The program-wide dialog, or null before its first use.
    static TfmGetMoney *instance();

    QLabel *rzlblUser = nullptr; // stays blank
    QLineEdit *rzdtAlipay = nullptr;
    QLineEdit *rzdtSafePwd = nullptr;
    QSpinBox *rznmrcdtMoney = nullptr; // whole amount, 100 to 99999
    QPushButton *rzbtn1 = nullptr;     // 提交申请

  public slots:
    void rzbtn1Click();
};
