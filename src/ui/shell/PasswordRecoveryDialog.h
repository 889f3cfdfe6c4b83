#pragma once
// Tfrmforget: the password recovery dialog (the password sent by e-mail).
#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;

// The password recovery dialog: asks for the user name and the e-mail address; "确定" ends it with the result
// 99 (send) when both look right. Its close box cancels it.
class Tfrmforget : public QDialog {
    Q_OBJECT
  public:
    static constexpr int SendResult = 99;

    explicit Tfrmforget(QWidget *owner = nullptr);
    ~Tfrmforget() override;

    // The program-wide dialog; cleared when it is destroyed, so that the next request creates it again.
    static Tfrmforget *instance();

    QLineEdit *rzdt1 = nullptr; // user name
    QLineEdit *rzdt2 = nullptr; // e-mail address
    QPushButton *rzbtn1 = nullptr;

    void rzbtn1Click();

    // Shows the dialog modally, centred on the main window.
    int execCentred();
};
