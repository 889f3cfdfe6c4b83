#include "ui/projects/ProjectApplicationWindow.h"
#include "core/platform/Prompts.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "ui/widgets/Marks.h"
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Labels span 10 to 72 and fields 80 to 330, which leaves a gap of 8 pixels between them.
constexpr int kLabelLeft = 10;
constexpr int kLabelWidth = 62;
constexpr int kFieldLeft = 80;
constexpr int kFieldWidth = 250;
constexpr int kEditHeight = 23;
constexpr int kMemoHeight = 65;
// Five one-line rows start at 20, 52, 84, 116 and 148. The last ends at 171, just above
// kTypeRowsTop.
constexpr int kRowStep = 32;
// With memos 65 high this leaves 10 pixels between two of them.
constexpr int kMemoStep = 75;     // from one memo row to the next
constexpr int kTypeRowsTop = 180; // the first type-dependent row
constexpr int kTipTime = 1000;

// Shows a price as it is sent: one decimal for a whole tenth (0.1), two otherwise (0.35).
class PriceSpinBox : public QDoubleSpinBox {
  public:
    using QDoubleSpinBox::QDoubleSpinBox;
    QString textFromValue(double value) const override {
        const qint64 cents = std::llround(value * 100);
        return locale().toString(double(cents) / 100, 'f', cents % 10 == 0 ? 1 : 2);
    }
};

} // namespace

TFmAddPro::TFmAddPro(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FmAddPro"));
    setWindowTitle(QStringLiteral("添加项目"));
    setProperty("Tag", Tag);
    // Must come first: LayoutByType and syncTags use the widget pointers without a null test.
    buildUi();

    // FormCreate: name and address start invalid, without a mark; so does the SMS text, which the receiving
    // type asks for from the start.
    LayoutByType();
    syncTags();
}

void TFmAddPro::buildUi() {
    resize(834, 538);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    RzPanel1 = new QWidget(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    outer->addWidget(RzPanel1);
    auto *panelLay = new QVBoxLayout(RzPanel1);
    panelLay->setContentsMargins(8, 8, 8, 8);

    gbAdd = new QGroupBox(QStringLiteral("添加新项目"), RzPanel1);
    gbAdd->setObjectName(QStringLiteral("gbAdd"));
    panelLay->addWidget(gbAdd);
    auto *gbLay = new QHBoxLayout(gbAdd);

    plLeft = new QWidget(gbAdd);
    plLeft->setObjectName(QStringLiteral("plLeft"));
    plLeft->setFixedWidth(kFieldLeft + kFieldWidth + 40);
    plLeft->setMinimumHeight(480);
    m_marks = qv::EntryMarks(plLeft);
    gbLay->addWidget(plLeft);

    auto label = [this](const QString &name, const QString &text) {
        auto *l = new QLabel(text, plLeft);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto placeRow = [](QLabel *l, QWidget *field, int top, int height) {
        l->setGeometry(kLabelLeft, top, kLabelWidth, kEditHeight);
        field->setGeometry(kFieldLeft, top, kFieldWidth, height);
        l->setBuddy(field);
    };

    lbname = label(QStringLiteral("lbname"), QStringLiteral("项目名称"));
    edtName = new QLineEdit(plLeft);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setPlaceholderText(QStringLiteral("请输入申请项目名称"));
    placeRow(lbname, edtName, 20, kEditHeight);

    lbweb = label(QStringLiteral("lbweb"), QStringLiteral("项目网址"));
    edtWeb = new QLineEdit(plLeft);
    edtWeb->setObjectName(QStringLiteral("edtWeb"));
    edtWeb->setPlaceholderText(QStringLiteral("发送验证码的网址或官网"));
    placeRow(lbweb, edtWeb, 20 + kRowStep, kEditHeight);

    lbNum = label(QStringLiteral("lbNum"), QStringLiteral("使用次数"));
    edtNum = new QSpinBox(plLeft);
    edtNum->setObjectName(QStringLiteral("edtNum"));
    edtNum->setRange(0, 999); // at most three digits; 0 is let in so that the check can say why it is wrong
    edtNum->setGroupSeparatorShown(true);
    edtNum->setValue(1);
    edtNum->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edtNum->setToolTip(QStringLiteral("一个手机号码能注册的次数"));
    if (QLineEdit *e = edtNum->findChild<QLineEdit *>())
        e->setPlaceholderText(QStringLiteral("一个手机号码能注册的次数"));
    placeRow(lbNum, edtNum, 20 + 2 * kRowStep, kEditHeight);

    lbPric = label(QStringLiteral("lbPric"), QStringLiteral("项目单价"));
    edtPric = new PriceSpinBox(plLeft);
    edtPric->setObjectName(QStringLiteral("edtPric"));
    // Cents: what the field shows is what is sent; a third decimal is refused as it is typed.
    edtPric->setDecimals(2);
    edtPric->setRange(0.0, 9999.99);
    edtPric->setSingleStep(0.1);
    edtPric->setValue(0.1);
    edtPric->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edtPric->setToolTip(QStringLiteral("每次所需的费用，仅参考，非审核后的实际费用"));
    placeRow(lbPric, edtPric, 20 + 3 * kRowStep, kEditHeight);

    lbType = label(QStringLiteral("lbType"), QStringLiteral("项目类型"));
    CbbType = new QComboBox(plLeft);
    CbbType->setObjectName(QStringLiteral("CbbType"));
    CbbType->addItems({QStringLiteral("收短信"), QStringLiteral("发短信"), QStringLiteral("收发短信")});
    CbbType->setCurrentIndex(0);
    placeRow(lbType, CbbType, 20 + 4 * kRowStep, kEditHeight);

    // The memos carry only a long hint (the status tip), no tooltip.
    auto memo = [this](const QString &name, const QString &longHint) {
        auto *m = new QPlainTextEdit(plLeft);
        m->setObjectName(name);
        m->setTabChangesFocus(true);
        m->setStatusTip(longHint);
        return m;
    };
    lbMob = label(QStringLiteral("lbMob"), QStringLiteral("接收号码"));
    mmMob = memo(QStringLiteral("mmMob"), QStringLiteral("发送短信的接收号码，如有多个号码则一行一个"));
    placeRow(lbMob, mmMob, kTypeRowsTop, kMemoHeight);
    lbCont = label(QStringLiteral("lbCont"), QStringLiteral("短信内容"));
    mmCont = memo(QStringLiteral("mmCont"),
                  QStringLiteral("注册帐号时收到的短信完整内容（此项填写不正确可能会收不到验证码短信）"));
    placeRow(lbCont, mmCont, kTypeRowsTop + kMemoStep, kMemoHeight);
    lbInfo = label(QStringLiteral("lbInfo"), QStringLiteral("项目说明"));
    mmInfo = new QPlainTextEdit(plLeft);
    mmInfo->setObjectName(QStringLiteral("mmInfo"));
    mmInfo->setTabChangesFocus(true);
    placeRow(lbInfo, mmInfo, kTypeRowsTop + 2 * kMemoStep, kMemoHeight);
    for (QLabel *l : {lbMob, lbCont, lbInfo})
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);

    btnAddPro = new QPushButton(QStringLiteral("添加项目"), plLeft);
    btnAddPro->setObjectName(QStringLiteral("btnAddPro"));
    btnAddPro->resize(90, 28);
    connect(btnAddPro, &QPushButton::clicked, this, &TFmAddPro::btnAddProClick);
    connect(CbbType, &QComboBox::activated, this, &TFmAddPro::CbbTypeChange);

    gpTip = new QGroupBox(QStringLiteral("提示信息"), gbAdd);
    gpTip->setObjectName(QStringLiteral("gpTip"));
    gbLay->addWidget(gpTip, 1);
    auto *tipLay = new QVBoxLayout(gpTip);
    tipLay->setSpacing(12);
    auto tip = [this, tipLay](const QString &name, const QString &text) {
        auto *l = new QLabel(text, gpTip);
        l->setObjectName(name);
        l->setWordWrap(true);
        tipLay->addWidget(l);
        return l;
    };
    RzLabel1 = tip(QStringLiteral("RzLabel1"),
                   QStringLiteral("1. 项目创建通过审核后不可修改\n\n"
                                  "2. 请认真填写网址及短信模板，24小时内会审核，如不符合要求将\n直接删除\n\n"
                                  "3. 没有网址的任意网站的地址，短信模板乱写的直接删除"));
    RzLabel2 = tip(QStringLiteral("RzLabel2"), QStringLiteral("一个手机号码能注册的次数"));
    RzLabel3 = tip(QStringLiteral("RzLabel3"), QStringLiteral("每次所需费用，仅参考，非审核后的实际费用"));
    RzLabel4 = tip(QStringLiteral("RzLabel4"), QStringLiteral("项目类型：收短信；发短信，收发短信"));
    lbMobTip = tip(QStringLiteral("lbMobTip"), QStringLiteral("发送短信的接收号码，如有多个则一行一个"));
    lbContTip = tip(QStringLiteral("lbContTip"),
                    QStringLiteral("注册帐号时收到的短信完整内容（此项填写不正确可能会收不到验证码短信）"));
    RzLabel6 = tip(QStringLiteral("RzLabel6"),
                   QStringLiteral("可不填，若是APP接收验证码，也可以再次说明，方便管理员测试"));
    tipLay->addStretch(1);

    for (QWidget *w :
         {static_cast<QWidget *>(edtName), static_cast<QWidget *>(edtWeb), static_cast<QWidget *>(edtNum),
          static_cast<QWidget *>(edtPric), static_cast<QWidget *>(mmMob), static_cast<QWidget *>(mmCont)})
        w->installEventFilter(this);

    setTabOrder(edtName, edtWeb);
    setTabOrder(edtWeb, edtNum);
    setTabOrder(edtNum, edtPric);
    setTabOrder(edtPric, CbbType);
    setTabOrder(CbbType, mmMob);
    setTabOrder(mmMob, mmCont);
    setTabOrder(mmCont, mmInfo);
    setTabOrder(mmInfo, btnAddPro);
}

// checkField searches this mapping backwards to find the field of a widget. syncTags uses the
// result untested, so each value below FieldCount needs a case here.
QWidget *TFmAddPro::fieldOf(TAddProForm::Field f) const {
    switch (f) {
    case TAddProForm::Name:
        return edtName;
    case TAddProForm::Web:
        return edtWeb;
    case TAddProForm::Num:
        return edtNum;
    case TAddProForm::Pric:
        return edtPric;
    case TAddProForm::Cont:
        return mmCont;
    case TAddProForm::Mob:
        return mmMob;
    default:
        return nullptr;
    }
}

void TFmAddPro::syncTags() {
    for (int f = 0; f < TAddProForm::FieldCount; ++f) {
        QWidget *w = fieldOf(TAddProForm::Field(f));
        // Only the property changes here and no mark is drawn, so a field can count as invalid
        // before the user has been to it.
        w->setProperty("Tag", m_form.tags[f]);
    }
}

void TFmAddPro::LayoutByType() {
    // Saved before layoutByType overwrites them. Picking the same type again then shows no change,
    // and the marks stay.
    const bool mobWas = m_form.mobVisible;
    const bool contWas = m_form.contVisible;
    m_form.layoutByType(CbbType->currentIndex());

    for (QWidget *w :
         {static_cast<QWidget *>(lbMob), static_cast<QWidget *>(mmMob), static_cast<QWidget *>(lbMobTip)})
        w->setVisible(m_form.mobVisible);
    for (QWidget *w :
         {static_cast<QWidget *>(lbCont), static_cast<QWidget *>(mmCont), static_cast<QWidget *>(lbContTip)})
        w->setVisible(m_form.contVisible);

    // A memo that comes or goes starts without a mark: its verdict is reset and it has not been left yet.
    if (mobWas != m_form.mobVisible) m_marks.hide(mmMob);
    if (contWas != m_form.contVisible) m_marks.hide(mmCont);

    // The rows move up into the places of the hidden ones.
    const int contTop = m_form.mobVisible ? kTypeRowsTop + kMemoStep : kTypeRowsTop;
    // A hidden content memo takes up no row. With both memos the tops are 255 for content, 330 for
    // info and 405 for the button; with only one of them info is at 255 and the button at 330.
    const int infoTop = (m_form.contVisible ? contTop : kTypeRowsTop) + kMemoStep;
    lbCont->move(lbCont->x(), contTop);
    mmCont->move(mmCont->x(), contTop);
    lbInfo->move(lbInfo->x(), infoTop);
    mmInfo->move(mmInfo->x(), infoTop);
    // Keeps the right edge of the button level with the fields: 80 + 250 - 90 gives x = 240.
    btnAddPro->move(kFieldLeft + kFieldWidth - btnAddPro->width(), infoTop + kMemoStep);
    // mmCont is the only checked field that moves, so only its mark has to be placed again.
    m_marks.follow(mmCont);

    syncTags();
}

void TFmAddPro::CbbTypeChange() {
    LayoutByType();
}

// The two numbers run in opposite directions: a valid field has Tag 0 but mark 1.
void TFmAddPro::SetMark(QWidget *field, bool valid) {
    field->setProperty("Tag", valid ? 0 : 1);
    m_marks.set(field, valid);
}

int TFmAddPro::markOf(const QWidget *field) const {
    return m_marks.markOf(field);
}

// Refills the whole form, not just the field being checked, so check and param work on what the
// widgets hold now. Text in a hidden memo is copied too.
void TFmAddPro::readEntries() {
    m_form.name = edtName->text();
    m_form.web = edtWeb->text();
    m_form.count = edtNum->value();
    m_form.price = edtPric->value();
    m_form.type = CbbType->currentIndex();
    m_form.mob = mmMob->toPlainText();
    m_form.cont = mmCont->toPlainText();
    m_form.info = mmInfo->toPlainText();
}

void TFmAddPro::checkField(QWidget *field) {
    // FieldCount doubles as "not found": a widget that fieldOf does not return leaves f unchanged
    // and is ignored.
    TAddProForm::Field f = TAddProForm::FieldCount;
    for (int i = 0; i < TAddProForm::FieldCount; ++i)
        if (fieldOf(TAddProForm::Field(i)) == field) f = TAddProForm::Field(i);
    if (f == TAddProForm::FieldCount) return;
    // A memo the chosen type does not use gets no tip and no new mark.
    if ((f == TAddProForm::Cont && !m_form.contVisible) || (f == TAddProForm::Mob && !m_form.mobVisible))
        return;
    // The filter sees the focus event before the spin box does, so typed text may not be a value
    // yet. Without this, readEntries could pick up the old number.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(field)) spin->interpretText();
    readEntries();
    // An empty text means the field passed; otherwise it is the reason shown to the user.
    const QString tip = m_form.check(f);
    if (!tip.isEmpty()) qv::prompts().showInfo(tip, true, kTipTime);
    SetMark(field, tip.isEmpty());
}

bool TFmAddPro::eventFilter(QObject *watched, QEvent *event) {
    auto *w = qobject_cast<QWidget *>(watched);
    // The memos are left out, so Enter still starts a new line there, which mmMob needs for its
    // one number per line.
    if (qv::isPlainEnter(event) && (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w))) {
        // Enter in a one-line field goes on to the next one, so that the field is checked.
        focusNextChild();
        return true;
    }
    // After a successful application the focus goes to the message box, and that must not start
    // another check. The event is passed on in either case, so the field still handles its own
    // loss of focus.
    if (w && !m_done && qv::isFieldLeave(event)) checkField(w);
    return QWidget::eventFilter(watched, event);
}

void TFmAddPro::btnAddProClick() {
    if (m_done) return;
    readEntries();
    const TAddProParam param = m_form.param();
    // Name and address start invalid, so pressing the button on an untouched form ends here
    // without a call to the service.
    if (m_form.anyInvalid()) {
        qv::prompts().plainBox(QStringLiteral("输入信息有误，请检查信息是否输入正确！"));
        return;
    }
    TCode *code = qv::app().code;
    // The window may be gone when AddPJ returns. The result and the error text are therefore kept
    // in locals, and no member is used until self has been tested.
    QPointer<TFmAddPro> self(this);
    // Without a service client the call counts as failed and the default error text is shown.
    const bool ok = code && code->AddPJ(param);
    const QString error = code ? code->CodeErrMsg : TCode::defaultErrText();
    if (!self) return;
    if (!ok) {
        qv::prompts().plainBox(error);
        return;
    }
    // Set before the box opens, so that neither a second click nor a lost focus is acted on while
    // it is up.
    m_done = true;
    qv::prompts().plainBox(QStringLiteral("申请新的项目成功，请等待申核！！"));
    // Freed only once this click has been handled to the end; the tab goes with the window.
    if (self) deleteLater();
}
