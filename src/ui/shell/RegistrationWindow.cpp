#include "ui/shell/RegistrationWindow.h"
#include "core/platform/Prompts.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "core/shell/MainWindowLogic.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/Marks.h"
#include "ui/widgets/PasswordEdit.h"
#include "ui/widgets/ServiceText.h"
#include "ui/widgets/WidgetHelpers.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kEditLeft = 115;
constexpr int kEditWidth = 171;
constexpr int kFirstRowTop = 27;
constexpr int kRowStep = 32;
constexpr int rowTop(int row) {
    return kFirstRowTop + row * kRowStep;
}
} // namespace

TfmReg::TfmReg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmReg"));
    setWindowTitle(QStringLiteral("注册用户"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(334, 387);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    RzPanel1 = new QWidget(this);
    m_marks = qv::EntryMarks(RzPanel1);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    lay->addWidget(RzPanel1);

    // Rows at one step; the second confirmation says which password it repeats.
    edtuser = addField(QStringLiteral("用户名:"), QStringLiteral("edtuser"), rowTop(0), false);
    edtPwd = addField(QStringLiteral("密码:"), QStringLiteral("edtPwd"), rowTop(1), true);
    edtrePwd = addField(QStringLiteral("确认密码:"), QStringLiteral("edtrePwd"), rowTop(2), true);
    edtSePwd = addField(QStringLiteral("安全密码:"), QStringLiteral("edtSePwd"), rowTop(3), true);
    edtreSePwd = addField(QStringLiteral("确认安全密码:"), QStringLiteral("edtreSePwd"), rowTop(4), true);
    edtQQnum = addField(QStringLiteral("QQ号码:"), QStringLiteral("edtQQnum"), rowTop(5), false);
    edtMob = addField(QStringLiteral("手机号码:"), QStringLiteral("edtMob"), rowTop(6), false);
    edtEmail = addField(QStringLiteral("E-Mail:"), QStringLiteral("edtEmail"), rowTop(7), false);

    btnOk = new QPushButton(QStringLiteral("提交注册"), RzPanel1);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(220, 289, 75, 27);
    connect(btnOk, &QPushButton::clicked, this, &TfmReg::btnOkClick);

    lbTip = new QLabel(RzPanel1);
    lbTip->setObjectName(QStringLiteral("lbTip"));
    lbTip->setWordWrap(true);
    lbTip->setGeometry(48, 324, 247, 27);
    lbTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    qv::setTextColour(lbTip, QColor(255, 0, 0));

    CbbType = new QComboBox(RzPanel1);
    CbbType->setObjectName(QStringLiteral("CbbType"));
    CbbType->addItems({QStringLiteral("普通用户"), QStringLiteral("码        商")});
    CbbType->setCurrentIndex(0);
    CbbType->hide();
    edtCode = new QLineEdit(RzPanel1);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->hide();

    setTabOrder(edtuser, edtPwd);
    setTabOrder(edtPwd, edtrePwd);
    setTabOrder(edtrePwd, edtSePwd);
    setTabOrder(edtSePwd, edtreSePwd);
    setTabOrder(edtreSePwd, edtQQnum);
    setTabOrder(edtQQnum, edtMob);
    setTabOrder(edtMob, edtEmail);
    setTabOrder(edtEmail, btnOk);

    if (TfmMain *m = TfmMain::instance()) qv::centreIn(this, m->frameGeometry());
}

QLineEdit *TfmReg::addField(const QString &label, const QString &name, int top, bool password) {
    auto *l = new QLabel(label, RzPanel1);
    l->setGeometry(10, top + 2, kEditLeft - 16, 21);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *e = new QLineEdit(RzPanel1);
    e->setObjectName(name);
    e->setGeometry(kEditLeft, top, kEditWidth, 23);
    if (password) qv::setPasswordMask(e);
    e->setProperty("Tag", 0);
    e->installEventFilter(this);
    l->setBuddy(e);
    return e;
}

// Sees the events of the fields made by addField before they do. Enter is consumed here, which
// keeps it from reaching the dialog and pressing a default button. Leaving a field runs its check,
// but the event is passed on, because the line edit needs it for its own focus handling.
bool TfmReg::eventFilter(QObject *watched, QEvent *event) {
    if (qv::isPlainEnter(event) && qobject_cast<QLineEdit *>(watched)) {
        // Enter in a field goes on to the next one, so that the field is checked; only Enter on
        // "提交注册" itself submits.
        focusNextChild();
        return true;
    }
    if (qv::isFieldLeave(event))
        if (auto *e = qobject_cast<QLineEdit *>(watched)) checkField(e);
    return QDialog::eventFilter(watched, event);
}

// A field without the property reads as 0 and so counts as not valid.
bool TfmReg::isValid(const QLineEdit *field) {
    return field->property("Tag").toInt() == 1;
}

int TfmReg::markOf(const QLineEdit *field) const {
    return m_marks.markOf(field);
}

void TfmReg::SetMark(QLineEdit *field, bool valid) {
    field->setProperty("Tag", valid ? 1 : 0);
    m_marks.set(field, valid);
    // The field the red tip spoke of is right now: the tip goes with its fault.
    if (valid && m_tipField == field) {
        lbTip->clear();
        m_tipField = nullptr;
    }
}

void TfmReg::fail(QLineEdit *field, const QString &tip) {
    qv::setServiceText(lbTip, tip);
    m_tipField = field;
    SetMark(field, false);
}

void TfmReg::checkField(QLineEdit *field) {
    namespace s = qv::shell;
    QString tip;
    if (field == edtuser) {
        tip = s::regUserLengthTip(field->text());
        if (tip.isEmpty()) {
            TCode *code = qv::app().code;
            // The service checks the name exactly as it will be registered.
            if (!code) {
                tip = TCode::defaultErrText();
            } else if (!code->CheckNames(field->text())) {
                tip = code->failureText();
                if (tip.isEmpty()) return; // the user cancelled the check: no verdict, nothing to say
            }
        }
    } else if (field == edtPwd || field == edtSePwd) {
        tip = s::regPasswordTip(field->text());
    } else if (field == edtrePwd) {
        tip = s::regConfirmTip(field->text(), edtPwd->text());
    } else if (field == edtreSePwd) {
        tip = s::regConfirmTip(field->text(), edtSePwd->text());
    } else if (field == edtQQnum) {
        tip = s::regQQTip(field->text());
    } else if (field == edtMob) {
        tip = s::regMobileTip(field->text());
    } else if (field == edtEmail) {
        tip = s::regEmailTip(field->text());
    } else {
        return;
    }
    if (tip.isEmpty())
        SetMark(field, true);
    else
        fail(field, tip);
}

void TfmReg::btnOkClick() {
    const QList<QPair<QLineEdit *, QString>> order = {
        {edtuser, QStringLiteral("用户名格式错误")},        {edtPwd, QStringLiteral("密码格式错误")},
        {edtrePwd, QStringLiteral("二次密码不正确")},       {edtSePwd, QStringLiteral("安全密码格式错误")},
        {edtreSePwd, QStringLiteral("二次安全密码不正确")}, {edtEmail, QStringLiteral("邮箱格式不正确")},
    };
    for (const auto &[field, text] : order) {
        if (!isValid(field)) {
            lbTip->setText(text);
            m_tipField = field;
            field->setFocus();
            return;
        }
    }

    tRegInfo info;
    info.username = edtuser->text();
    info.pwd = edtPwd->text();
    info.safepwd = edtSePwd->text();
    info.usertype = CbbType->currentIndex();
    info.email = edtEmail->text();
    info.qq = edtQQnum->text();
    info.phone = edtMob->text();
    info.regcode = edtCode->text();

    TCode *code = qv::app().code;
    if (code && code->RegUser(info)) {
        qv::prompts().showInfo(QStringLiteral("恭喜您，注册用户成功！"), true, 1000);
        done(RegisteredResult);
        return;
    }
    const QString msg = code ? code->failureText() : TCode::defaultErrText();
    if (!msg.isEmpty()) qv::prompts().showInfo(msg, true, 1000);
}
