#pragma once
// TFmPay: the recharge page ("在线充值"), crediting a payment made outside the program by its order number.
#include "core/service/Records.h"
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The recharge page (Tag 4): shows the service's payee account of the chosen kind, takes the payment's order
// number and asks the service to credit it. On success the account figures and the main window's panel are
// refreshed. The main window calls GetPayInfos right after docking it.
class TFmPay : public QWidget {
    Q_OBJECT
  public:
    static constexpr int Tag = 4;

    explicit TFmPay(QWidget *parent = nullptr);

    tPayInfo payInfo; // the payee accounts; isGet false until fetched
    int payType = 0;  // 1 Alipay, 2 Tenpay, 0 until a kind is chosen

    QRadioButton *RzRadioButton1 = nullptr; // 支付宝充值
    QRadioButton *RzRadioButton2 = nullptr; // 财付通充值
    QLineEdit *RzEdit1 = nullptr;           // order number
    QLabel *lbTip1 = nullptr;
    QLabel *lbTip2 = nullptr;
    QLineEdit *edtPayCont = nullptr; // payee account, read-only; a click copies it
    QLabel *lbTip3 = nullptr;
    QPushButton *RzButton1 = nullptr; // 充值

  public slots:
    // Fetches the payee accounts; after a fetch the Alipay kind is chosen unless Tenpay asked for it.
    void GetPayInfos();
    void RzRadioButton1Click();
    void RzRadioButton2Click();
    void RzButton1Click();
    void edtPayContClick();

  signals:
    // The account figures changed: the main window redraws its panel.
    void freshUser();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void buildUi();
    void choose(int kind);
    bool m_fetching = false;
};
