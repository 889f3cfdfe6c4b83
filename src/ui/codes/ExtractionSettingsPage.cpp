#include "ui/codes/ExtractionSettingsPage.h"
#include "core/codes/ExtractionSettings.h"
#include "core/platform/Prompts.h"
#include "core/platform/TextUtil.h"
#include "core/shell/AppGlobals.h"
#include "core/shell/ClientConfig.h"
#include "ui/codes/ExtractionTestDialog.h"
#include "ui/widgets/UpDown.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kKeyMissing = QStringLiteral("关键词不能为空！");
// lbltitle shows one of these two; rbnumClick and rbnzClick keep it matched to the chosen radio
// button.
const QString kTitleDigits = QStringLiteral("提取以下关键词附近的数字");
const QString kTitleDigitsLetters = QStringLiteral("提取以下关键词附近的数字或字母");

} // namespace

Tfmpara::Tfmpara(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fmpara"));
    setWindowTitle(QStringLiteral("参数设置"));
    setProperty("Tag", Tag);
    setAttribute(Qt::WA_DeleteOnClose);

    GroupBox1 = new QGroupBox(QStringLiteral("参数设置"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Label1 = new QLabel(QStringLiteral("自动获取验证码间隔时间："), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    edttime = new QLineEdit(GroupBox1);
    edttime->setObjectName(QStringLiteral("edttime"));
    edttime->setMaxLength(2);
    edttime->setFixedWidth(36);
    // The value is kept between 1 and 99 when it is read: "0" saves as 1.
    UpDown1 = new TUpDown(edttime, GroupBox1);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setRange(1, 99);
    UpDown1->setPosition(1);
    Label4 = new QLabel(QStringLiteral("(秒)"), GroupBox1);
    Label4->setObjectName(QStringLiteral("Label4"));
    auto *g1 = new QHBoxLayout(GroupBox1);
    g1->addWidget(Label1);
    g1->addWidget(edttime);
    g1->addWidget(UpDown1);
    g1->addWidget(Label4);
    g1->addStretch(1);

    GroupBox2 = new QGroupBox(QStringLiteral("提取验证码设置"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    chkcode = new QCheckBox(QStringLiteral("自动提取验证码"), GroupBox2);
    chkcode->setObjectName(QStringLiteral("chkcode"));
    Label2 = new QLabel(QStringLiteral("验证码类型："), GroupBox2);
    Label2->setObjectName(QStringLiteral("Label2"));
    rbnum = new QRadioButton(QStringLiteral("仅数字"), GroupBox2);
    rbnum->setObjectName(QStringLiteral("rbnum"));
    rbnum->setChecked(true);
    rbnz = new QRadioButton(QStringLiteral("数字或字母"), GroupBox2);
    rbnz->setObjectName(QStringLiteral("rbnz"));
    auto *kinds = new QButtonGroup(this);
    kinds->addButton(rbnum);
    kinds->addButton(rbnz);
    lbltitle = new QLabel(kTitleDigits, GroupBox2);
    lbltitle->setObjectName(QStringLiteral("lbltitle"));
    Label3 = new QLabel(QStringLiteral("提示：多个关键字之间用英文逗号“,”隔开"), GroupBox2);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    edtselkey = new QLineEdit(GroupBox2);
    edtselkey->setObjectName(QStringLiteral("edtselkey"));
    edtselkey->setPlaceholderText(QStringLiteral("请输入提取关键词"));
    Button3 = new QPushButton(QStringLiteral("测试设置"), GroupBox2);
    Button3->setObjectName(QStringLiteral("Button3"));
    chksmart = new QCheckBox(QStringLiteral("智能识别（忽略短信签名，识别常见关键词）"), GroupBox2);
    chksmart->setObjectName(QStringLiteral("chksmart"));
    chksmart->setToolTip(
        QStringLiteral("短信开头或结尾的签名（如“【铁路12306】”）中的数字不会被当作验证码；"
                       "“校验码”“动态码”“确认码”“verification code”“code”等常见关键词也会识别。"
                       "可先用“测试设置”试一试。"));
    auto *g2 = new QGridLayout(GroupBox2);
    g2->addWidget(chkcode, 0, 0, 1, 3);
    g2->addWidget(Label2, 1, 0);
    g2->addWidget(rbnum, 1, 1);
    g2->addWidget(rbnz, 1, 2);
    g2->addWidget(lbltitle, 2, 0, 1, 3);
    g2->addWidget(Label3, 3, 0, 1, 3);
    g2->addWidget(edtselkey, 4, 0, 1, 2);
    g2->addWidget(Button3, 4, 2);
    g2->addWidget(chksmart, 5, 0, 1, 3);

    GroupBox3 = new QGroupBox(QStringLiteral("收到验证码时"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    chknotify = new QCheckBox(QStringLiteral("桌面通知"), GroupBox3);
    chknotify->setObjectName(QStringLiteral("chknotify"));
    chksound = new QCheckBox(QStringLiteral("提示音"), GroupBox3);
    chksound->setObjectName(QStringLiteral("chksound"));
    chkcopy = new QCheckBox(QStringLiteral("自动复制验证码"), GroupBox3);
    chkcopy->setObjectName(QStringLiteral("chkcopy"));
    chkcopy->setToolTip(QStringLiteral("新收到的验证码立即复制到剪贴板；多个号码时以最新的为准"));
    chkclearcopy = new QCheckBox(QStringLiteral("复制后自动清除"), GroupBox3);
    chkclearcopy->setObjectName(QStringLiteral("chkclearcopy"));
    chkclearcopy->setToolTip(
        QStringLiteral("复制的验证码、号码和短信在 30 秒后从剪贴板清除（除非已复制了别的内容）"));
    auto *g3 = new QHBoxLayout;
    g3->addWidget(chknotify);
    g3->addWidget(chksound);
    g3->addWidget(chkcopy);
    g3->addStretch(1);
    // The clipboard's switch on a line of its own, so that the page keeps its width.
    auto *g3rows = new QVBoxLayout(GroupBox3);
    g3rows->addLayout(g3);
    g3rows->addWidget(chkclearcopy);
    // The defaults until the settings are shown (a page without a settings object keeps them).
    chknotify->setChecked(TSysInfo::DefaultNotifyCode);
    chksound->setChecked(TSysInfo::DefaultCodeSound);
    chkcopy->setChecked(TSysInfo::DefaultAutoCopyCode);
    chkclearcopy->setChecked(TSysInfo::DefaultClearCopy);
    chksmart->setChecked(TSysInfo::DefaultSmartCodeNewInstall);

    Button1 = new QPushButton(QStringLiteral("保  存"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("关  闭"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Enter on a focused button presses that button; elsewhere Enter and Escape press "关  闭".
    for (QPushButton *b : {Button1, Button2, Button3})
        b->setAutoDefault(true);
    Button2->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->addWidget(GroupBox1);
    column->addWidget(GroupBox2);
    column->addWidget(GroupBox3);
    column->addLayout(buttons);
    content->setFixedWidth(351);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
    outer->addStretch(1);

    connect(rbnum, &QRadioButton::clicked, this, &Tfmpara::rbnumClick);
    connect(rbnz, &QRadioButton::clicked, this, &Tfmpara::rbnzClick);
    connect(Button1, &QPushButton::clicked, this, &Tfmpara::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tfmpara::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &Tfmpara::Button3Click);

    showSettings();
}

void Tfmpara::showSettings() {
    const TSysInfo *sys = qv::app().sysInfo;
    if (!sys) return;
    UpDown1->setPosition(sys->GetCodeTime()); // the control keeps it between 1 and 99
    chkcode->setChecked(sys->AutoGetCode);
    if (sys->CodeType == 0) {
        rbnum->setChecked(true);
        rbnumClick();
    } else {
        rbnz->setChecked(true);
        rbnzClick();
    }
    edtselkey->setText(sys->GetKey());
    chksmart->setChecked(sys->SmartCode);
    chknotify->setChecked(sys->NotifyCode);
    chksound->setChecked(sys->CodeSound);
    chkcopy->setChecked(sys->AutoCopyCode);
    chkclearcopy->setChecked(sys->ClearCopy);
}

// The page is a plain QWidget, so QDialog's own handling of Enter and Escape is not available and
// is supplied here. A key arrives only if the focused child did not accept it. A line edit passes
// Enter on, so Enter in edtselkey closes the page and drops unsaved edits.
void Tfmpara::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        Button2->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void Tfmpara::rbnumClick() {
    lbltitle->setText(kTitleDigits);
}

void Tfmpara::rbnzClick() {
    lbltitle->setText(kTitleDigitsLetters);
}

void Tfmpara::Button1Click() {
    if (chkcode->isChecked() && qv::trimBlanks(edtselkey->text()).isEmpty()) {
        qv::prompts().showInfo(kKeyMissing, true, 1000);
        edtselkey->setFocus();
        return;
    }
    TSysInfo *sys = qv::app().sysInfo;
    if (sys) {
        sys->setGetCodeTime(UpDown1->position());
        sys->AutoGetCode = chkcode->isChecked();
        sys->CodeType = rbnum->isChecked() ? 0 : 1;
        sys->setGetKey(edtselkey->text());
        sys->SmartCode = chksmart->isChecked();
        sys->NotifyCode = chknotify->isChecked();
        sys->CodeSound = chksound->isChecked();
        sys->AutoCopyCode = chkcopy->isChecked();
        sys->ClearCopy = chkclearcopy->isChecked();
        // Open test dialogs now put back the saved settings, not the ones from before the save.
        for (Tfmsmstest *t : findChildren<Tfmsmstest *>())
            t->setRestoreSettings(sys->GetKey(), quint8(sys->CodeType), sys->SmartCode);
        const QString error = qv::config::SaveSysInfo(*sys);
        if (!error.isEmpty()) {
            qv::prompts().topMsgBox(error, QStringLiteral("提示"), 3);
            return;
        }
    }
    close();
}

void Tfmpara::Button2Click() {
    close();
}

// Unlike a save, a test needs keywords even when chkcode is cleared. The dialog is shown without
// blocking, so the page stays usable and several tests can be open together.
void Tfmpara::Button3Click() {
    const QString keys = qv::trimBlanks(edtselkey->text());
    if (keys.isEmpty()) {
        qv::prompts().showInfo(kKeyMissing, true, 1000);
        edtselkey->setFocus();
        return;
    }
    // The constructor records the settings in effect as the ones to restore, and during another
    // dialog's test those are trial values. Example: "A" is saved and a first dialog is trying
    // "B". The new dialog records "B", and closing it last would leave "B" in effect; the loop
    // below replaces it with the "A" the first dialog holds.
    auto *test = new Tfmsmstest(this);
    // While another test dialog's test is in effect, the settings to put back are the ones it keeps.
    for (Tfmsmstest *other : findChildren<Tfmsmstest *>()) {
        // findChildren also returns the dialog just created and those whose test is not in effect;
        // neither can supply the values needed here.
        if (other != test && other->testInEffect()) {
            test->setRestoreSettings(other->restoreKeyStr(), other->restoreKeyType(), other->restoreSmart());
            break;
        }
    }
    // These are copies: later edits on the page do not reach this dialog, and trying them takes
    // another press of Button3.
    test->KeyStr = keys;
    test->KeyType = rbnum->isChecked() ? 0 : 1;
    test->KeySmart = chksmart->isChecked();
    test->show();
}
