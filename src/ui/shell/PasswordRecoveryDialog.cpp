/*
 * Asks for a user name and an e-mail address and checks them, but sends nothing itself. The click
 * handler ends the dialog with SendResult only when the check passes; done() hides it without
 * clearing the fields, so both texts can still be read afterwards. A file-level pointer remembers
 * the dialog built last.
 */
#include "ui/shell/PasswordRecoveryDialog.h"
#include "ui/shell/DialogPlacement.h"
#include "core/platform/Prompts.h"
#include "core/shell/MainWindowLogic.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
QPointer<Tfrmforget> g_frmforget;
}

Tfrmforget::Tfrmforget(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmforget"));
    setWindowTitle(QStringLiteral("找回密码"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(247, 217);

    auto *l1 = new QLabel(QStringLiteral("用户名："), this);
    l1->setGeometry(24, 40, 60, 21);
    rzdt1 = new QLineEdit(this);
    rzdt1->setObjectName(QStringLiteral("rzdt1"));
    rzdt1->setGeometry(86, 40, 137, 23);
    auto *l2 = new QLabel(QStringLiteral("邮    箱："), this);
    l2->setGeometry(24, 90, 60, 21);
    rzdt2 = new QLineEdit(this);
    rzdt2->setObjectName(QStringLiteral("rzdt2"));
    rzdt2->setGeometry(86, 90, 137, 23);
    rzbtn1 = new QPushButton(QStringLiteral("确定"), this);
    rzbtn1->setObjectName(QStringLiteral("rzbtn1"));
    rzbtn1->setGeometry(86, 150, 75, 27);
    rzbtn1->setDefault(true);
    connect(rzbtn1, &QPushButton::clicked, this, &Tfrmforget::rzbtn1Click);

    g_frmforget = this;
}

Tfrmforget::~Tfrmforget() {
    // A dialog built later takes over the pointer, so only the one it still names may clear it.
    // Without the test, destroying an older dialog would make instance() return null while the
    // newer one lives.
    if (g_frmforget == this) g_frmforget = nullptr;
}

Tfrmforget *Tfrmforget::instance() {
    return g_frmforget;
}

void Tfrmforget::rzbtn1Click() {
    const auto verdict = qv::shell::checkForgetInput(rzdt1->text(), rzdt2->text());
    switch (verdict) {
    case qv::shell::ForgetVerdict::Send:
        done(SendResult);
        return;
    // A failed check keeps the dialog open with its texts and puts the focus on the field to
    // correct.
    case qv::shell::ForgetVerdict::BadUser:
        qv::prompts().plainBox(qv::shell::forgetVerdictText(verdict));
        rzdt1->setFocus();
        return;
    case qv::shell::ForgetVerdict::BadEmail:
        qv::prompts().plainBox(qv::shell::forgetVerdictText(verdict));
        rzdt2->setFocus();
        return;
    }
}

int Tfrmforget::execCentred() {
    return qv::execCentredOnMain(this);
}
