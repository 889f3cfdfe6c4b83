#include "ui/codes/ExtractionTestDialog.h"
#include "core/codes/ExtractionSettings.h"
#include "core/platform/TextUtil.h"
#include "core/shell/AppGlobals.h"
#include "ui/codes/CodeMarks.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

Tfmsmstest::Tfmsmstest(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("fmsmstest"));
    setWindowTitle(QStringLiteral("验证码提取测试"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label1 = new QLabel(QStringLiteral("短信内容："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setPlainText(
        QStringLiteral("【测试短信】336054（注册验证码），请在20分钟内\n完成注册。如非本人操作，请忽略。"));
    btnok = new QPushButton(QStringLiteral("测试设置"), this);
    btnok->setObjectName(QStringLiteral("btnok"));
    Label2 = new QLabel(QStringLiteral("提取结果：未知"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label2->setTextFormat(Qt::PlainText);
    btnexit = new QPushButton(QStringLiteral("关    闭"), this);
    btnexit->setObjectName(QStringLiteral("btnexit"));
    btnexit->setDefault(true);
    btnexit->setVisible(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, Qt::AlignTop);
    grid->addWidget(Memo1, 0, 1, 1, 2);
    auto *row = new QHBoxLayout;
    row->addWidget(btnok);
    row->addWidget(Label2, 1);
    row->addWidget(btnexit);
    grid->addLayout(row, 1, 1, 1, 2);
    resize(322, 180);

    connect(btnok, &QPushButton::clicked, this, &Tfmsmstest::btnokClick);
    // Marks belong to the text they were made for.
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { Memo1->setExtraSelections({}); });
    connect(btnexit, &QPushButton::clicked, this, &QDialog::close);

    if (TSysInfo *sys = qv::app().sysInfo) {
        _TMPKeyStr = sys->GetKey();
        _TmpKeyType = quint8(sys->CodeType);
        _TmpSmart = sys->SmartCode;
    }
}

// After a normal close done() has already cleared m_applied, so destroying the dialog later does
// not overwrite settings changed since.
Tfmsmstest::~Tfmsmstest() {
    // Freed with its page while a test is still in effect: the tried settings must not outlive it.
    if (m_applied) restore();
}

// Changes only what a later restore() writes; the settings in effect and m_applied stay as they
// are.
void Tfmsmstest::setRestoreSettings(const QString &keyStr, quint8 keyType, bool smart) {
    _TMPKeyStr = keyStr;
    _TmpKeyType = keyType;
    _TmpSmart = smart;
}

void Tfmsmstest::btnokClick() {
    TSysInfo *sys = qv::app().sysInfo;
    if (!sys) return;
    KeyStr.replace(QChar(0xFF0C), QLatin1Char(','));
    sys->setGetKey(KeyStr);
    sys->CodeType = qint8(KeyType);
    sys->SmartCode = KeySmart;
    m_applied = true;
    const QString whole = Memo1->toPlainText();
    const QString text = qv::trimBlanks(whole);
    const qv::codes::CodePick pick = sys->pickCode(text);
    Label2->setText(QStringLiteral("提取结果：") + pick.code);
    // The same marks as in a number's SMS box: the code, its keyword and the other code-like tokens.
    qsizetype offset = 0;
    while (offset < whole.size() && whole[offset].unicode() <= 0x20)
        ++offset;
    qv::ui::TextSpan code, keyword;
    if (!pick.code.isEmpty()) {
        code = {pick.codeStart, pick.codeLength};
        keyword = {pick.keywordStart, pick.keywordLength};
    }
    Memo1->setExtraSelections(qv::ui::codeMarks(Memo1, offset, pick.tokens, code, keyword));
}

void Tfmsmstest::restore() {
    m_applied = false;
    if (TSysInfo *sys = qv::app().sysInfo) {
        sys->setGetKey(_TMPKeyStr);
        sys->CodeType = qint8(_TmpKeyType);
        sys->SmartCode = _TmpSmart;
    }
}

// QDialog::done() emits finished(), so restoring first lets connected slots see the settings
// already put back.
void Tfmsmstest::done(int r) {
    // The title bar's close box and Escape both end here.
    restore();
    QDialog::done(r);
}
