#include "ui/codes/NumberTaskFrame.h"
#include "ui/widgets/ServiceText.h"

#include "core/codes/CodePageLogic.h"
#include "core/codes/ExtractionSettings.h"
#include "core/codes/NumberTask.h"
#include "core/platform/Notifier.h"
#include "core/platform/Prompts.h"
#include "core/service/ServiceClient.h"
#include "core/shell/AppGlobals.h"
#include "ui/platform/SecretClipboard.h"
#include "ui/widgets/WidgetHelpers.h"

#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kCopyNoticeTime = 10;
constexpr int kResultTime = 1000;

// The poll label, relabelled with every poll. A see-through label is repainted by painting first what lies
// under it, from the task area through the frame and its group box, and Qt walks every frame of the page to
// find that out. This one copies what lies under it once, outside painting, and then paints on its own.
class PollLabel : public QLabel {
  public:
    PollLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {
        setTextFormat(Qt::PlainText); // its texts are plain; no guess at rich text with every poll
    }

    void setPollText(const QString &text) {
        if (m_under.isNull() && isVisible()) grabUnder();
        setText(text);
    }

  protected:
    void paintEvent(QPaintEvent *event) override {
        if (m_grabbing) return; // what lies under it is being copied
        if (!m_under.isNull()) {
            QPainter p(this);
            p.drawPixmap(0, 0, m_under);
        }
        QLabel::paintEvent(event);
    }
    void moveEvent(QMoveEvent *event) override {
        forgetUnder();
        QLabel::moveEvent(event);
    }
    void resizeEvent(QResizeEvent *event) override {
        forgetUnder();
        QLabel::resizeEvent(event);
    }
    void changeEvent(QEvent *event) override {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) forgetUnder();
        QLabel::changeEvent(event);
    }

  private:
    void grabUnder() {
        // From the nearest ancestor that paints all its pixels, everything but this label.
        QWidget *base = parentWidget();
        while (!base->isWindow() && !base->testAttribute(Qt::WA_OpaquePaintEvent) &&
               !base->autoFillBackground())
            base = base->parentWidget();
        const qreal dpr = devicePixelRatioF();
        m_under = QPixmap(size() * dpr);
        m_under.setDevicePixelRatio(dpr);
        m_under.fill(Qt::transparent);
        m_grabbing = true;
        base->render(&m_under, QPoint(), QRegion(QRect(mapTo(base, QPoint()), size())));
        m_grabbing = false;
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    }
    void forgetUnder() {
        if (m_under.isNull()) return;
        m_under = QPixmap();
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

    QPixmap m_under;
    bool m_grabbing = false;
};

// Blue and underlined, grey when disabled; by palette and font, as a style sheet makes every repaint of the
// poll label (with each poll) dearer.
QLabel *makeLink(const QString &name, const QString &text, QWidget *parent, bool pollLabel = false) {
    QLabel *l = pollLabel ? new PollLabel(text, parent) : new QLabel(text, parent);
    l->setObjectName(name);
    l->setCursor(Qt::PointingHandCursor);
    QPalette p = l->palette();
    p.setColor(QPalette::Active, QPalette::WindowText, Qt::blue);
    p.setColor(QPalette::Inactive, QPalette::WindowText, Qt::blue);
    p.setColor(QPalette::Disabled, QPalette::WindowText, Qt::gray);
    l->setPalette(p);
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    return l;
}

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

Tframemob::Tframemob(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Tframemob"));
    setAttribute(Qt::WA_StyledBackground, false);
    resize(633, 135);
    setFixedHeight(135);

    m_task = new TMobTask(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 0, 2, 2);
    gb = new QGroupBox(this);
    gb->setObjectName(QStringLiteral("gb"));
    outer->addWidget(gb);

    auto *main = new QHBoxLayout(gb);
    main->setContentsMargins(6, 2, 6, 4);
    main->setSpacing(8);
    auto *left = new QVBoxLayout;
    left->setSpacing(3);
    main->addLayout(left, 1);

    // Number row.
    auto *row1 = new QHBoxLayout;
    Label1 = makeLabel(QStringLiteral("Label1"), QStringLiteral("手机号："), gb);
    edtmob = new QLineEdit(gb);
    edtmob->setObjectName(QStringLiteral("edtmob"));
    edtmob->setReadOnly(true);
    edtmob->setCursor(Qt::PointingHandCursor);
    edtmob->setFixedWidth(110);
    edtmob->setToolTip(QStringLiteral("点击复制"));
    Label3 = makeLink(QStringLiteral("Label3"), QStringLiteral("释放号码"), gb);
    Label5 = makeLink(QStringLiteral("Label5"), QStringLiteral("加入黑名单"), gb);
    lblget = makeLink(QStringLiteral("lblget"), QStringLiteral("获取验证码"), gb, true);
    lblget->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Fixed in both directions: its text changes with every poll, and a label that may change size would
    // have the whole task area laid out again each time.
    lblget->setFixedSize(110, lblget->sizeHint().height());
    row1->addWidget(Label1);
    row1->addWidget(edtmob);
    row1->addSpacing(6);
    row1->addWidget(Label3);
    row1->addWidget(Label5);
    row1->addStretch(1);
    row1->addWidget(lblget);
    left->addLayout(row1);

    // Send row.
    auto *row2 = new QHBoxLayout;
    Label6 = makeLabel(QStringLiteral("Label6"), QStringLiteral("接收号码："), gb);
    cborecv = new QComboBox(gb);
    cborecv->setObjectName(QStringLiteral("cborecv"));
    {
        // Room for a whole 12-digit service number beside the box's arrow.
        QStyleOptionComboBox opt;
        opt.initFrom(cborecv);
        const int chrome = opt.rect.width() - cborecv->style()
                                                  ->subControlRect(QStyle::CC_ComboBox, &opt,
                                                                   QStyle::SC_ComboBoxEditField, cborecv)
                                                  .width();
        cborecv->setMinimumWidth(
            qMax(110, cborecv->fontMetrics().horizontalAdvance(QStringLiteral("000000000000")) + chrome + 2));
    }
    Label4 = makeLabel(QStringLiteral("Label4"), QStringLiteral("短信内容："), gb);
    edtsms = new QLineEdit(gb);
    edtsms->setObjectName(QStringLiteral("edtsms"));
    edtsms->setPlaceholderText(QStringLiteral("输入要发送的短信内容"));
    btnsend = new QPushButton(QStringLiteral("发送短信"), gb);
    btnsend->setObjectName(QStringLiteral("btnsend"));
    // Sized for its longest state text ("发送中(99)..."), for the same reason as the poll label.
    btnsend->setFixedSize(
        qMax(btnsend->sizeHint().width(),
             btnsend->fontMetrics().horizontalAdvance(QStringLiteral("发送中(999)...")) + 16),
        btnsend->sizeHint().height());
    row2->addWidget(Label6);
    row2->addWidget(cborecv);
    row2->addWidget(Label4);
    row2->addWidget(edtsms, 1);
    row2->addWidget(btnsend);
    left->addLayout(row2);
    // The code row keeps to the bottom of the frame, also when the send row is hidden.
    left->addStretch(1);

    // Code row.
    auto *row3 = new QHBoxLayout;
    Label2 = makeLabel(QStringLiteral("Label2"), QStringLiteral("验证码："), gb);
    pnlcode = new QFrame(gb);
    pnlcode->setObjectName(QStringLiteral("pnlcode"));
    pnlcode->setFrameShape(QFrame::NoFrame);
    pnlcode->setAutoFillBackground(true);
    {
        QPalette p = pnlcode->palette();
        p.setColor(QPalette::Window, Qt::white);
        pnlcode->setPalette(p);
    }
    pnlcode->setCursor(Qt::PointingHandCursor);
    pnlcode->setMinimumHeight(22);
    m_codeLayout = new QHBoxLayout(pnlcode);
    m_codeLayout->setContentsMargins(4, 0, 4, 0);
    m_codeLayout->setSpacing(0);
    lbltip = makeLabel(QStringLiteral("lbltip"), QString(), pnlcode);
    qv::setTextColour(lbltip, QColor(128, 0, 0));
    lbltip->setCursor(Qt::PointingHandCursor);
    m_codeLayout->addWidget(lbltip);
    m_codeLayout->addStretch(1);
    row3->addWidget(Label2);
    row3->addWidget(pnlcode, 1);
    left->addLayout(row3);

    Memo1 = new QPlainTextEdit(gb);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->viewport()->setCursor(Qt::PointingHandCursor);
    Memo1->setToolTip(QStringLiteral("点击复制"));
    // 230 px where there is room; narrower rather than pushing the send row out of a narrow task area.
    Memo1->setMinimumWidth(130);
    Memo1->setMaximumWidth(230);
    // The send row takes the room the layout leaves: the SMS entry first, then the receiving numbers.
    cborecv->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    cborecv->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cborecv->setMinimumContentsLength(11);
    edtsms->setMinimumWidth(edtsms->fontMetrics().horizontalAdvance(edtsms->placeholderText()) + 16);
    main->addWidget(Memo1);

    const TSysInfo *si = qv::app().sysInfo;
    lbltip->setText(si && !si->AutoGetCode
                        ? QStringLiteral("没有打开自动提取验证码，可在“参数设置”中进行设置")
                        : QStringLiteral("正在获取验证码，请稍后..."));

    for (QObject *o :
         {static_cast<QObject *>(edtmob), static_cast<QObject *>(Memo1->viewport()),
          static_cast<QObject *>(pnlcode), static_cast<QObject *>(lbltip), static_cast<QObject *>(Label3),
          static_cast<QObject *>(Label5), static_cast<QObject *>(lblget)})
        o->installEventFilter(this);
    connect(btnsend, &QPushButton::clicked, this, &Tframemob::btnsendClick);

    connect(m_task, &TMobTask::pollChanged, this, &Tframemob::showPoll);
    connect(m_task, &TMobTask::memoChanged, this, &Tframemob::showMemo);
    connect(m_task, &TMobTask::sendChanged, this, &Tframemob::showSend);
    connect(m_task, &TMobTask::codeFound, this, &Tframemob::AddCode);
    // After AddCode: an auto-copy marks the new label as copied.
    connect(m_task, &TMobTask::codeFound, this, &Tframemob::alertCode);
    connect(m_task, &TMobTask::smsArrived, this, &Tframemob::accountChanged);
    // An SMS without a code ends the wait all the same (when polling stops): the tip must not go on promising
    // one.
    connect(m_task, &TMobTask::smsArrived, this, [this] {
        const TSysInfo *si = qv::app().sysInfo;
        if (si && si->AutoGetCode && m_codeLabels.isEmpty() && !m_task->pollEnabled() && !m_task->ended())
            lbltip->setText(QStringLiteral("短信中没有找到验证码，请查看短信内容"));
    });
}

Tframemob::~Tframemob() = default; // the task detaches from a request in flight when it goes

TaskTimer *Tframemob::trmget() const {
    return m_task->trmget;
}
TaskTimer *Tframemob::tmrsend() const {
    return m_task->tmrsend;
}

void Tframemob::HideSend(quint8 itype) {
    m_task->HideSend(itype);
    if (itype == 0) {
        for (QWidget *w :
             {static_cast<QWidget *>(Label4), static_cast<QWidget *>(edtsms), static_cast<QWidget *>(btnsend),
              static_cast<QWidget *>(Label6), static_cast<QWidget *>(cborecv)})
            w->hide();
        setFixedHeight(74);
    } else if (itype == 1) {
        for (QWidget *w : {static_cast<QWidget *>(Label2), static_cast<QWidget *>(pnlcode),
                           static_cast<QWidget *>(Memo1), static_cast<QWidget *>(lblget)})
            w->hide();
        setFixedHeight(104);
    } else {
        setFixedHeight(135);
    }
}

void Tframemob::SetRecvMob(const QString &sMob) {
    const QStringList items = qv::codepage::recvMobItems(sMob);
    if (items.isEmpty()) return;
    cborecv->addItems(qv::boundedTexts(items, qv::ServiceEntryChars));
    cborecv->setCurrentIndex(0);
}

void Tframemob::setNumber(const QString &number) {
    edtmob->setText(number);
    m_task->number = number;
}
QString Tframemob::number() const {
    return m_task->number;
}
QString Tframemob::sPid() const {
    return m_task->sPid;
}
void Tframemob::setSPid(const QString &pid) {
    m_task->sPid = pid;
}
bool Tframemob::block() const {
    return m_task->block;
}
void Tframemob::setBlock(bool b) {
    m_task->block = b;
}
void Tframemob::setProjectName(const QString &name) {
    gb->setTitle(qv::boundedText(name, qv::ServiceEntryChars));
}
int Tframemob::Tag() const {
    return m_task->Tag;
}
void Tframemob::Stop() {
    m_task->Stop();
}

void Tframemob::showPoll() {
    // Each poll changes the label; repainting it costs the page a walk over all its frames, also for a frame
    // nobody can see. Out of view the label waits until the frame is scrolled back (syncPoll).
    if (isVisible() && !inView()) {
        m_pollStale = true;
        return;
    }
    applyPoll();
}

void Tframemob::syncPoll() {
    if (m_pollStale && inView()) applyPoll();
}

bool Tframemob::inView() const {
    QRect r = rect();
    for (const QWidget *w = this; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        r = r.translated(w->pos()) & w->parentWidget()->rect();
        if (r.isEmpty()) return false;
    }
    return true;
}

void Tframemob::applyPoll() {
    m_pollStale = false;
    static_cast<PollLabel *>(lblget)->setPollText(m_task->pollText());
    lblget->setEnabled(m_task->pollEnabled());
    // The tip must not go on promising a code once the task has ended.
    if (m_task->ended() && m_codeLabels.isEmpty()) lbltip->setText(QStringLiteral("任务已结束"));
}

void Tframemob::showMemo() {
    const QString text = m_task->memoText();
    Memo1->setPlainText(qv::boundedText(text, qv::ServiceBoxChars));
    Memo1->setToolTip(text.isEmpty() ? QStringLiteral("点击复制") : qv::plainToolTip(text));
    // The newest SMS shows from its start, where the code usually stands: scroll to the end, then back up
    // to the SMS's first line.
    QScrollBar *bar = Memo1->verticalScrollBar();
    bar->setValue(bar->maximum());
    const QTextBlock line =
        Memo1->document()->findBlockByNumber(m_task->smsTexts().isEmpty() ? 0 : m_task->lastSmsLine());
    QTextCursor c(line.isValid() ? line : Memo1->document()->lastBlock()); // a bounded memo may end before it
    Memo1->setTextCursor(c);
    Memo1->ensureCursorVisible();
    syncMarks();
    markMemo();
}

namespace {

// An SMS as the box shows it: a CR LF or a lone CR is one line break. `at` maps each place of the SMS (and
// its end) to its place there.
QString shownText(const QString &text, QList<qsizetype> *at) {
    QString shown;
    shown.reserve(text.size());
    at->resize(text.size() + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        (*at)[i] = shown.size();
        if (text[i] != QLatin1Char('\r')) {
            shown += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) (*at)[++i] = shown.size();
        shown += QLatin1Char('\n');
    }
    (*at)[text.size()] = shown.size();
    return shown;
}

qv::ui::TextSpan shownSpan(const QList<qsizetype> &at, qsizetype start, qsizetype length) {
    if (length <= 0 || start < 0 || start + length >= at.size()) return {};
    return {at[start], at[start + length] - at[start]};
}

} // namespace

void Tframemob::syncMarks() {
    const QStringList texts = m_task->smsTexts();
    const TSysInfo *si = qv::app().sysInfo;
    for (qsizetype i = m_marks.size(); i < texts.size(); ++i) {
        SmsMarks m;
        QList<qsizetype> at;
        m.text = shownText(texts[i], &at);
        if (si) {
            // The same choice the task makes for this SMS right after it is shown (same settings).
            const qv::codes::CodePick pick = si->pickCode(texts[i]);
            for (qv::codes::CodeToken t : pick.tokens) {
                const qv::ui::TextSpan span = shownSpan(at, t.start, t.length);
                t.start = span.start;
                t.length = span.length;
                m.tokens << t;
            }
            if (si->AutoGetCode && !pick.code.isEmpty()) {
                m.code = shownSpan(at, pick.codeStart, pick.codeLength);
                m.keyword = shownSpan(at, pick.keywordStart, pick.keywordLength);
                m.codeText = pick.code;
            }
        }
        m_marks << m;
    }
    // Where each SMS stands in the box: in order, the end lines maybe between them.
    const QString memo = Memo1->toPlainText();
    qsizetype from = 0;
    for (SmsMarks &m : m_marks) {
        qsizetype at = memo.indexOf(m.text, from);
        qsizetype len = m.text.size();
        if (at < 0) { // shown shortened: its start is what is marked
            len = qMin<qsizetype>(m.text.size(), 256);
            at = memo.indexOf(QStringView(m.text).left(len), from);
        }
        m.memoStart = at;
        if (at >= 0) from = at + len;
    }
}

void Tframemob::markMemo() {
    QList<QTextEdit::ExtraSelection> marks;
    for (const SmsMarks &m : m_marks)
        if (m.memoStart >= 0) marks << qv::ui::codeMarks(Memo1, m.memoStart, m.tokens, m.code, m.keyword);
    Memo1->setExtraSelections(marks);
}

bool Tframemob::memoTokenClick(const QPoint &viewportPos) {
    for (SmsMarks &m : m_marks) {
        if (m.memoStart < 0) continue;
        const qsizetype i = qv::ui::tokenAt(Memo1, viewportPos, m.memoStart, m.tokens);
        if (i < 0) continue;
        // The token becomes this SMS's code: its label shows it (a new one when the SMS had no code), and
        // it is copied as a click on the label copies.
        const qv::codes::CodeToken t = m.tokens[i];
        if (m.code.length == 0 || m.code.start != t.start) {
            m.code = {t.start, t.length};
            m.keyword = {};
            m.codeText = t.code;
        }
        if (!m.label) {
            m.label = makeCodeLabel(t.code);
        } else {
            qv::setServiceText(m.label, t.code + QStringLiteral("  "));
        }
        markMemo();
        codeLabelClick(m.label);
        return true;
    }
    return false;
}

void Tframemob::showSend() {
    btnsend->setText(m_task->sendText());
    btnsend->setEnabled(m_task->sendEnabled());
}

void Tframemob::AddCode(const QString &code) {
    QLabel *l = makeCodeLabel(code);
    // The label of the newest SMS whose marked code this is.
    for (qsizetype i = m_marks.size() - 1; i >= 0; --i) {
        if (m_marks[i].label) break;
        if (m_marks[i].codeText == code) {
            m_marks[i].label = l;
            break;
        }
    }
}

QLabel *Tframemob::makeCodeLabel(const QString &code) {
    if (!lbltip->isHidden()) lbltip->hide();
    auto *l = new QLabel(pnlcode);
    qv::setServiceText(l, code + QStringLiteral("  "));
    l->setObjectName(QStringLiteral("lblcode%1").arg(m_codeLabels.size() + 1));
    l->setToolTip(QStringLiteral("点击复制"));
    l->setCursor(Qt::PointingHandCursor);
    qv::setTextColour(l, Qt::blue);
    l->installEventFilter(this);
    // Codes line up left to right in the order they arrive, before the trailing stretch.
    m_codeLayout->insertWidget(m_codeLayout->count() - 1, l);
    m_codeLabels << l;
    return l;
}

void Tframemob::alertCode(const QString &code) {
    const TSysInfo *si = qv::app().sysInfo;
    if (!si || m_task->smsTexts().isEmpty() || m_codeLabels.isEmpty()) return;
    const CodeAlerts::Alert a = m_alerts.take(*si, gb->title(), number(), m_task->smsTexts().last(), code);
    // Copied as a click on the label copies it, notice included; of several frames the newest code wins.
    if (a.copy) codeLabelClick(m_codeLabels.last());
    if (a.notify) {
        QPointer<Tframemob> self(this);
        // One notification per frame on the desktop: a later code replaces the earlier one.
        qv::Notification n{a.title, a.body, QStringLiteral("frame:") + number(),
                           [self] {
                               if (self) emit self->showRequested();
                           },
                           [code] { copySecret(code); }};
        qv::notifier().notify(n);
    }
    if (a.sound) qv::notifier().playSound();
}

bool Tframemob::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::MouseButtonRelease) return QFrame::eventFilter(watched, event);
    auto *me = static_cast<QMouseEvent *>(event);
    if (me->button() != Qt::LeftButton) return QFrame::eventFilter(watched, event);
    auto *w = qobject_cast<QWidget *>(watched);
    if (w && !w->rect().contains(me->position().toPoint())) return QFrame::eventFilter(watched, event);
    // Each click is handled once, by the innermost clickable part (a code label inside pnlcode).
    if (watched == edtmob)
        edtmobClick();
    else if (watched == Memo1->viewport()) {
        // A click on a code-like token picks it; anywhere else it copies the whole text.
        if (!memoTokenClick(me->position().toPoint())) Memo1Click();
    } else if (watched == pnlcode || watched == lbltip)
        pnlcodeClick();
    else if (watched == Label3)
        Label3Click();
    else if (watched == Label5)
        Label5Click();
    else if (watched == lblget)
        lblgetClick();
    else if (auto *l = qobject_cast<QLabel *>(watched); l && m_codeLabels.contains(l))
        codeLabelClick(l);
    else
        return QFrame::eventFilter(watched, event);
    return true;
}

void Tframemob::lblgetClick() {
    if (!lblget->isEnabled()) return;
    m_task->AskMsg();
}

void Tframemob::copySecret(const QString &text) {
    const TSysInfo *si = qv::app().sysInfo;
    qv::SecretClipboard::instance().copy(text, si && si->ClearCopy ? TSysInfo::ClearCopyMs : 0);
}

void Tframemob::codeLabelClick(QLabel *label) {
    const QString code = label->text().trimmed();
    copySecret(code);
    qv::setTextColour(label, Qt::red);
    qv::prompts().showInfo(code + QStringLiteral(" 验证码已复制"), true, kCopyNoticeTime);
}

void Tframemob::pnlcodeClick() {
    qv::prompts().showInfo(QStringLiteral("暂无验证码可复制"), true, kCopyNoticeTime);
}

void Tframemob::edtmobClick() {
    copySecret(edtmob->text());
    qv::setTextColour(edtmob, Qt::red);
    qv::prompts().showInfo(edtmob->text() + QStringLiteral(" 号码已复制"), true, kCopyNoticeTime);
}

void Tframemob::Memo1Click() {
    const QString text = m_task->memoText(); // the whole text, not the start the box shows
    if (text.trimmed().isEmpty()) {
        qv::prompts().showInfo(QStringLiteral("还没有短信内容，无法复制"), true, kResultTime);
        return;
    }
    copySecret(text);
    qv::prompts().showInfo(QStringLiteral("短信内容已复制"), true, kCopyNoticeTime);
}

void Tframemob::Label3Click() {
    TCode *code = qv::app().code;
    if (!code) return;
    QPointer<Tframemob> self(this);
    const tUserInfo r = code->RelaseMob(number());
    if (!self) return;
    if (!r.IsDispoe) {
        // Without a session the main window asks for a log-in; the release goes again once it is back.
        if (code->sessionGone()) m_releaseAfterRenewal = true;
        if (code->lastEnd() == TCode::CallEnd::Answered && code->releaseNotHeld()) {
            // The service no longer counts the number as this user's (an earlier release whose reply was
            // lost): nothing is left to release, and the frame goes.
            qv::prompts().showInfo(QStringLiteral("该号码已不在您的帐户中，已移除！"), true, kResultTime);
            emit accountChanged();
            askRemoval();
            return;
        }
        if (const QString msg = code->failureText(); !msg.isEmpty())
            qv::prompts().showInfo(msg, true, kResultTime);
        return;
    }
    qv::prompts().showInfo(QStringLiteral("释放号码成功！"), true, kResultTime);
    if (tUserInfo *u = qv::app().user) {
        u->Money = r.Money;
        u->LockMoney = r.LockMoney;
    }
    emit userChanged();
    emit accountChanged();
    askRemoval();
}

void Tframemob::Label5Click() {
    TCode *code = qv::app().code;
    if (!code) return;
    QPointer<Tframemob> self(this);
    const bool ok = code->AddBlack(sPid(), number());
    if (!self) return;
    if (!ok) {
        if (const QString msg = code->failureText(); !msg.isEmpty())
            qv::prompts().showInfo(msg, true, kResultTime);
        return;
    }
    qv::prompts().showInfo(QStringLiteral("拉黑成功！"), true, kResultTime);
    emit accountChanged();
    askRemoval();
}

void Tframemob::sessionRenewed() {
    if (!m_releaseAfterRenewal) return;
    m_releaseAfterRenewal = false;
    // From the event loop: the log-in that renewed the session is still on the stack.
    QTimer::singleShot(0, this, &Tframemob::Label3Click);
}

void Tframemob::askRemoval() {
    // The page takes the frame out of its task area at once and frees it only after this click has been
    // handled.
    emit removeRequested(objectName());
}

void Tframemob::btnsendClick() {
    m_task->btnsendClick(cborecv->currentText(), edtsms->text());
}
