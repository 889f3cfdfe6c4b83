#include "ui/codes/CodePage.h"
#include "ui/widgets/ServiceText.h"

#include "core/codes/CodePageLogic.h"
#include "core/codes/ExtractionSettings.h"
#include "core/codes/NumberTask.h"
#include "core/platform/Clock.h"
#include "core/platform/Memory.h"
#include "core/platform/Platform.h"
#include "core/platform/Prompts.h"
#include "core/platform/TextUtil.h"
#include "core/shell/AppGlobals.h"
#include "core/shell/MainWindowLogic.h"
#include "core/shell/PluginLoader.h"
#include "ui/codes/NumberTaskFrame.h"
#include "ui/codes/SingleNumberDialog.h"
#include "ui/shell/LoginWindow.h" // FrmMain.h returns its login window through a QPointer
#include "ui/shell/MainWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace {

// The white behind the frames, painted here rather than by a palette: a palette set on the task area would be
// passed on to every frame as a palette of its own, and the style caches scroll bar images per palette, so
// each frame ever shown would leave its images behind.
class TaskHost : public QWidget {
  public:
    TaskHost() { setAttribute(Qt::WA_OpaquePaintEvent); }

  protected:
    void paintEvent(QPaintEvent *event) override { QPainter(this).fillRect(event->rect(), Qt::white); }
};

tfrmcode *g_codePage = nullptr;

constexpr int kTipTime = 1000;
const QString kCaption = QStringLiteral("提示");
const QString kNoProject = QStringLiteral("还没有选择项目，请选择项目后再继续操作！");
const QString kStaleProject = QStringLiteral("项目不存在，请重新选择！");
const QString kAny = QStringLiteral("不限");
const QString kReleaseQuestion = QStringLiteral("释放号码会同时停止任务，是否释放所有号码？");
constexpr qint64 kAddRunGapMs = 1000; // frames added closer together than this count as added together
int g_lockRetryMs = 5000;             // a failed reading of the account after an unknown rent is asked again

// Checks the project selection of a project box whose line 0 is the summary line.
bool checkProjectIndex(int i, int listed) {
    if (i < 0) {
        qv::prompts().showInfo(kNoProject, true, kTipTime);
        return false;
    }
    if (i >= listed) {
        qv::prompts().showInfo(kStaleProject, true, kTipTime);
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

tfrmcode *tfrmcode::instance() {
    return g_codePage;
}

tfrmcode::tfrmcode(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmcode"));
    setWindowTitle(QStringLiteral("获取验证码"));
    setProperty("Tag", Tag);
    iMaxID = 0;
    buildUi();
    g_codePage = this;
    m_lockRetry = new QTimer(this);
    m_lockRetry->setSingleShot(true);
    connect(m_lockRetry, &QTimer::timeout, this, [this] {
        if (m_lockCheckArmed) emit refreshUser();
    });

    // The main window redraws its panel and opens its pages on the page's requests.
    if (TfmMain *m = TfmMain::instance()) {
        connect(this, &tfrmcode::freshUser, m, &TfmMain::FreshUser);
        connect(this, &tfrmcode::openRecharge, m, [m] { m->OpenPage(TfmMain::Recharge); });
        connect(this, &tfrmcode::openAddProject, m, [m] { m->OpenPage(TfmMain::AddProject); });
        connect(this, &tfrmcode::refreshUser, m, &TfmMain::RefreshUser);
        connect(this, &tfrmcode::showRequested, m, [m, this] { m->showPage(this); });
        connect(this, &tfrmcode::sessionLost, m, &TfmMain::pollsLostSession, Qt::QueuedConnection);
    }
    // A cancelled rent whose end nobody saw: its numbers may be rented without a frame.
    if (TCode *code = qv::app().code) {
        connect(code, &TCode::rentOutcomeUnknown, this, &tfrmcode::checkUnaccountedRentals,
                Qt::QueuedConnection);
        // A cancelled rent's numbers that came after all are in the journal until their release answers.
        connect(code, &TCode::lateRentArrived, this, &tfrmcode::journalLateRent);
        // From the event loop: the reading ends inside its reply's signal, and a warning is a modal box.
        connect(code, &TCode::userInfoArrived, this, &tfrmcode::accountReading, Qt::QueuedConnection);
        connect(code, &TCode::lateRentReleased, this,
                [this](const QStringList &numbers, const QString &, const QString &) { unjournal(numbers); });
    }
}

tfrmcode::~tfrmcode() {
    // Frames go with the page (their polling stops); the numbers stay rented with the service.
    for (const QPointer<Tframemob> &f : std::as_const(m_frames))
        if (f) f->Stop();
    if (g_codePage == this) g_codePage = nullptr;
}

void tfrmcode::buildUi() {
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Top panel.
    t = new QFrame(this);
    t->setObjectName(QStringLiteral("t"));
    t->setFixedHeight(105);
    auto *top = new QVBoxLayout(t);
    top->setContentsMargins(8, 6, 8, 6);
    top->setSpacing(6);

    auto *row1 = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("项目："), t);
    Label1->setObjectName(QStringLiteral("Label1"));
    cbopro = new QComboBox(t);
    cbopro->setObjectName(QStringLiteral("cbopro"));
    cbopro->setMinimumWidth(240);
    edtkey = new QLineEdit(t);
    edtkey->setObjectName(QStringLiteral("edtkey"));
    edtkey->setPlaceholderText(QStringLiteral("搜索项目关键词"));
    edtkey->setFixedWidth(150);
    btnsearch = new QPushButton(QStringLiteral("搜   索"), t);
    btnsearch->setObjectName(QStringLiteral("btnsearch"));
    imglink = new QLabel(t);
    imglink->setObjectName(QStringLiteral("imglink"));
    imglink->setPixmap(style()->standardIcon(QStyle::SP_FileLinkIcon).pixmap(16, 16));
    imglink->setCursor(Qt::PointingHandCursor);
    linklbl = new QLabel(QStringLiteral("打开注册页面"), t);
    linklbl->setObjectName(QStringLiteral("linklbl"));
    linklbl->setCursor(Qt::PointingHandCursor);
    linklbl->setStyleSheet(QStringLiteral("QLabel { color: blue; text-decoration: underline; }"));
    imglink->hide();
    linklbl->hide();
    row1->addWidget(Label1);
    row1->addWidget(cbopro);
    row1->addWidget(edtkey);
    row1->addWidget(btnsearch);
    row1->addSpacing(8);
    row1->addWidget(imglink);
    row1->addWidget(linklbl);
    row1->addStretch(1);
    top->addLayout(row1);

    auto *row2 = new QHBoxLayout;
    lbl1 = new QLabel(QStringLiteral("选定地区："), t);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    cbb1 = new QComboBox(t);
    cbb1->setObjectName(QStringLiteral("cbb1"));
    cbb1->addItem(kAny);
    cbb1->setMinimumWidth(100);
    cbb2 = new QComboBox(t);
    cbb2->setObjectName(QStringLiteral("cbb2"));
    cbb2->addItem(kAny);
    cbb2->setMinimumWidth(100);
    cbb3 = new QComboBox(t);
    cbb3->setObjectName(QStringLiteral("cbb3"));
    cbb3->addItems({QStringLiteral("指定选定的地区"), QStringLiteral("排除选定的地区")});
    cbb3->setCurrentIndex(0);
    chklock = new QCheckBox(QStringLiteral("同一项目同一号码接收多条短信"), t);
    chklock->setObjectName(QStringLiteral("chklock"));
    chklock->setChecked(false);
    row2->addWidget(lbl1);
    row2->addWidget(cbb1);
    row2->addWidget(cbb2);
    row2->addWidget(cbb3);
    row2->addSpacing(8);
    row2->addWidget(chklock);
    row2->addStretch(1);
    top->addLayout(row2);

    auto *row3 = new QHBoxLayout;
    Label2 = new QLabel(QStringLiteral("获取数量："), t);
    Label2->setObjectName(QStringLiteral("Label2"));
    edtnum = new QLineEdit(QStringLiteral("1"), t);
    edtnum->setObjectName(QStringLiteral("edtnum"));
    edtnum->setMaxLength(2);
    edtnum->setPlaceholderText(QStringLiteral("数量"));
    edtnum->setFixedWidth(36);
    upnum = new TUpDown(edtnum, t);
    upnum->setObjectName(QStringLiteral("upnum"));
    upnum->setMinimum(1);
    upnum->setMaximum(10);
    upnum->setPosition(1);
    Label3 = new QLabel(QStringLiteral("运营商："), t);
    Label3->setObjectName(QStringLiteral("Label3"));
    cbocr = new QComboBox(t);
    cbocr->setObjectName(QStringLiteral("cbocr"));
    cbocr->addItems({kAny, QStringLiteral("电信"), QStringLiteral("移动"), QStringLiteral("联通"),
                     QStringLiteral("170虚拟运营商")});
    cbocr->setCurrentIndex(0);
    btnget = new QPushButton(QStringLiteral("获取号码"), t);
    btnget->setObjectName(QStringLiteral("btnget"));
    btnfree = new QPushButton(QStringLiteral("释放所有"), t);
    btnfree->setObjectName(QStringLiteral("btnfree"));
    btngetone = new QPushButton(QStringLiteral("指定号码"), t);
    btngetone->setObjectName(QStringLiteral("btngetone"));
    row3->addWidget(Label2);
    row3->addWidget(edtnum);
    row3->addWidget(upnum);
    row3->addSpacing(8);
    row3->addWidget(Label3);
    row3->addWidget(cbocr);
    row3->addSpacing(8);
    row3->addWidget(btnget);
    row3->addWidget(btnfree);
    row3->addWidget(btngetone);
    row3->addStretch(1);
    top->addLayout(row3);
    root->addWidget(t);

    // Task area and project panel.
    pnltask = new QFrame(this);
    pnltask->setObjectName(QStringLiteral("pnltask"));
    auto *bottom = new QHBoxLayout(pnltask);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(4);
    sbbox = new QScrollArea(pnltask);
    sbbox->setObjectName(QStringLiteral("sbbox"));
    sbbox->setFrameShape(QFrame::NoFrame);
    sbbox->setWidgetResizable(true);
    sbbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_taskHost = new TaskHost;
    m_taskHost->setObjectName(QStringLiteral("sbboxContents"));
    m_taskLayout = new QVBoxLayout(m_taskHost);
    m_taskLayout->setContentsMargins(0, 0, 0, 0);
    m_taskLayout->setSpacing(0);
    m_taskLayout->addStretch(1);
    sbbox->setWidget(m_taskHost);
    sbbox->verticalScrollBar()->setSingleStep(20);
    // Frames out of view hold their poll state back; what comes into view shows it.
    connect(sbbox->verticalScrollBar(), &QScrollBar::valueChanged, this, &tfrmcode::syncFramesInView);
    connect(sbbox->verticalScrollBar(), &QScrollBar::rangeChanged, this, &tfrmcode::syncFramesInView);
    bottom->addWidget(sbbox, 1);

    auto *right = new QWidget(pnltask);
    right->setFixedWidth(185);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 4, 4);
    GroupBox1 = new QGroupBox(QStringLiteral("项目提示"), right);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *gl = new QVBoxLayout(GroupBox1);
    lblinfo = new QLabel(GroupBox1);
    lblinfo->setObjectName(QStringLiteral("lblinfo"));
    lblinfo->setWordWrap(true);
    lblinfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblinfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    gl->addWidget(lblinfo);
    rl->addWidget(GroupBox1);
    bottom->addWidget(right);
    root->addWidget(pnltask, 1);

    connect(cbopro, qOverload<int>(&QComboBox::activated), this, &tfrmcode::cboproChange);
    connect(btnsearch, &QPushButton::clicked, this, &tfrmcode::btnsearchClick);
    connect(edtkey, &QLineEdit::returnPressed, btnsearch, &QPushButton::click);
    connect(cbb1, qOverload<int>(&QComboBox::activated), this, &tfrmcode::cbb1Change);
    connect(btnget, &QPushButton::clicked, this, &tfrmcode::btngetClick);
    connect(btngetone, &QPushButton::clicked, this, &tfrmcode::btngetoneClick);
    connect(btnfree, &QPushButton::clicked, this, &tfrmcode::btnfreeClick);
    edtnum->installEventFilter(this);
    // The wheel over the task area goes through the page too: one line per notch, not the scroll area's own
    // three.
    sbbox->viewport()->installEventFilter(this);
    linklbl->installEventFilter(this);
    imglink->installEventFilter(this);
}

// ---------------------------------------------------------------------------------------------------------

void tfrmcode::SetMaxMobNum(int maximum) {
    upnum->setMaximum(qBound(1, maximum, 10));
    edtnumExit();
}

TFrmGetOne *tfrmcode::getOneDialog() const {
    return m_getOne;
}

void tfrmcode::GetFavProlist(int itype, const QString &keystr) {
    Q_UNUSED(itype) // the search text alone decides the request
    tFavParam p;
    p.Pno = QStringLiteral("1");
    p.size = QStringLiteral("200");
    p.pname = keystr;
    QPointer<tfrmcode> self(this);
    TCode *code = qv::app().code;
    tListRecord r;
    if (code) r = code->GetFavList(p);
    if (!self) return;
    if (code && r.Count < 0) {
        // No list came, which says nothing about the projects: the box keeps them and the user's choice.
        tellFailure(code);
        return;
    }
    pubData = r;
    // A copy: another window's project list call refills the client's list, and the box must keep matching
    // the projects it shows.
    proList.clear();
    if (pubData.Count > 0)
        if (const tProListPtr l = pubData.proList()) proList = *l;

    cbopro->clear();
    if (pubData.Count > 0) {
        for (const tProRecord &pr : std::as_const(proList))
            cbopro->addItem(qv::boundedText(pr.PName, qv::ServiceEntryChars));
        cbopro->insertItem(0, QStringLiteral("共有%1个项目").arg(pubData.Count));
    } else {
        cbopro->addItem(QStringLiteral("暂无记录"));
        if (!edtkey->text().trimmed().isEmpty() &&
            qv::prompts().topMsgBox(QStringLiteral("没有相关的项目，是否立即添加一个项目？"), kCaption, 4) ==
                1)
            emit openAddProject();
    }
    cbopro->setCurrentIndex(0);
}

void tfrmcode::tellFailure(const TCode *code) {
    // A lost session is asked about by the main window; a cancel is the user's own doing.
    if (code->sessionGone()) return;
    if (const QString msg = code->failureText(); !msg.isEmpty()) qv::prompts().topMsgBox(msg, kCaption, 1);
}

void tfrmcode::btnsearchClick() {
    const QString key = edtkey->text().trimmed();
    if (!key.isEmpty())
        GetFavProlist(1, key);
    else
        GetFavProlist(0, QString());
}

void tfrmcode::cboproChange() {
    const int i = cbopro->currentIndex() - 1;
    if (i < 0 || i >= proList.size()) {
        lblinfo->clear();
        linklbl->hide();
        imglink->hide();
        return;
    }
    cuProinfo.Clear();
    cuProinfo = proList.at(i);
    qv::setServiceText(
        lblinfo,
        qv::codepage::projectInfoText(qv::boundedText(cuProinfo.PID), qv::boundedText(cuProinfo.PName),
                                      qv::boundedText(cuProinfo.Cost), qv::boundedText(cuProinfo.Info)),
        qv::ServiceTipChars);
    linklbl->show();
    imglink->show();
    qv::setServiceToolTip(linklbl, cuProinfo.PUrl);
}

void tfrmcode::linklblClick() {
    const QString addr = linklbl->toolTip().trimmed();
    if (addr.isEmpty()) return;
    // The address comes from the service: only a web address is opened, never a file or a program.
    QUrl url = QUrl::fromUserInput(addr);
    if (!addr.contains(QLatin1String("://"))) url = QUrl(QStringLiteral("http://") + addr);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qv::prompts().showInfo(QStringLiteral("项目网址不正确！"), true, kTipTime);
        return;
    }
    qv::platform().openUrl(url.toString());
}

void tfrmcode::GetArea(int apno, int atype) {
    QPointer<tfrmcode> self(this);
    TCode *code = qv::app().code;
    tListRecord r;
    if (code) r = code->GetArea(QString::number(apno), atype);
    if (!self) return;
    if (code && r.Count < 0) {
        tellFailure(code);
        return;
    }
    TAreaList list;
    if (r.Count > 0)
        if (const TAreaListPtr l = r.areaList()) list = l->mid(0, qMin<qsizetype>(r.Count, l->size()));
    QComboBox *box = atype != 0 ? cbb2 : cbb1;
    if (atype != 0) {
        cities = list;
    } else {
        AreaData = r;
        provinces = list;
    }
    box->clear();
    for (const TAreaRecord &a : std::as_const(list))
        box->addItem(qv::boundedText(a.InfoName, qv::ServiceEntryChars));
    box->insertItem(0, kAny);
    box->setCurrentIndex(0);
}

void tfrmcode::cbb1Change() {
    const int i = cbb1->currentIndex() - 1;
    if (i < 0 || i >= provinces.size()) return; // "不限" again: the cities stay as they are
    if (const std::optional<int> id = qv::parseInt(provinces.at(i).ID, qv::IntText::Trimmed)) GetArea(*id, 1);
}

void tfrmcode::edtnumExit() {
    edtnum->setText(qv::codepage::clampCountText(edtnum->text(), upnum->maximum()));
}

// ---------------------------------------------------------------------------------------------------------

void tfrmcode::FetchMobs(const QString &number) {
    const QString block = chklock->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    const int i = cbopro->currentIndex() - 1;
    if (!checkProjectIndex(i, qMin<qsizetype>(pubData.Count, proList.size()))) return;
    const QString cr = QString::number(cbocr->currentIndex());
    QString pr = QStringLiteral("0");
    if (const int k = cbb1->currentIndex() - 1; k >= 0 && k < provinces.size()) pr = provinces.at(k).ID;
    QString cy = QStringLiteral("0");
    if (const int k = cbb2->currentIndex() - 1; k >= 0 && k < cities.size()) cy = cities.at(k).ID;
    int size = qv::parseInt(edtnum->text(), qv::IntText::Trimmed).value_or(0);
    if (size < 1) size = 1;
    if (!number.trimmed().isEmpty()) size = 1;

    tGetMobParam p;
    p.o = QStringLiteral("0");
    p.pid = proList.at(i).PID;
    p.block = block;
    p.mobienum = number;
    p.cr = cr;
    p.pr = pr;
    p.cy = cy;
    p.way = QString::number(cbb3->currentIndex());
    p.size = QString::number(size);

    TCode *code = qv::app().code;
    if (!code) return;
    m_lastRent = rentalFor(QString(), chklock->isChecked());
    QPointer<tfrmcode> self(this);
    const tUserInfo r = code->GetMobNum(p);
    if (!self) return;
    if (r.RetMob == QLatin1String("-1")) {
        switch (code->lastEnd()) {
        case TCode::CallEnd::Cancelled:
            return; // the user's own choice; numbers of a late reply are released by the client
        case TCode::CallEnd::NoReply:
            // The service may have rented numbers all the same: the account tells.
            qv::prompts().topMsgBox(code->failureText(), kCaption, 1);
            checkUnaccountedRentals();
            return;
        case TCode::CallEnd::Answered:
            break;
        }
        const QString msg = code->CodeErrMsg;
        qv::prompts().topMsgBox(msg, kCaption, 1);
        if (msg.contains(QStringLiteral("充值"))) emit openRecharge();
        return;
    }
    const bool keep = chklock->isChecked();
    // Every number is in the journal before its frame shows: a crash from here on hides none of them.
    QList<RentalEntry> rented;
    for (const QString &n : qv::codepage::splitRentedNumbers(r.RetMob))
        rented << rentalFor(n, keep);
    if (RentalJournal *j = qv::app().journal) j->add(rented);
    for (const RentalEntry &e : std::as_const(rented)) {
        addFrameFor(e);
        if (!self) return;
    }
    if (tUserInfo *u = qv::app().user) {
        u->Money = r.Money;
        u->LockMoney = r.LockMoney;
    }
    emit freshUser();
    emit refreshUser();
    // The service may hand out fewer numbers than asked for (a thin pool): say so, or the user waits for
    // more.
    if (self && rented.size() < size)
        qv::prompts().topMsgBox(
            QStringLiteral("本次只获取到%1个号码（要求%2个），号码暂时不足，可稍后再获取。")
                .arg(rented.size())
                .arg(size),
            kCaption, 1);
}

void tfrmcode::setLockRetryMs(int ms) {
    g_lockRetryMs = qMax(1, ms);
}

void tfrmcode::checkUnaccountedRentals() {
    TCode *code = qv::app().code;
    if (!code) return;
    m_lockCheckArmed = true;
    QPointer<tfrmcode> self(this);
    const tUserInfo info = code->GetUserInfos();
    if (!self) return;
    if (code->lastEnd() != TCode::CallEnd::Answered || info.LockMoney.isEmpty()) {
        // No reading: the question stays open, and the account is asked again.
        m_lockRetry->start(g_lockRetryMs);
        return;
    }
    if (tUserInfo *u = qv::app().user) qv::shell::takeAccountFigures(*u, info);
    emit freshUser();
    checkLockedMoney(info.LockMoney);
}

void tfrmcode::accountReading(const tUserInfo &info, bool ok) {
    if (!m_lockCheckArmed) return;
    if (!ok || info.LockMoney.isEmpty()) {
        if (!m_lockRetry->isActive()) m_lockRetry->start(g_lockRetryMs);
        return;
    }
    checkLockedMoney(info.LockMoney);
}

void tfrmcode::checkLockedMoney(const QString &lockMoney) {
    m_lockRetry->stop();
    // A frame explains its price while its number may still be charged: before its first SMS, or any time
    // with "block" (more SMS may come).
    QStringList explained;
    for (Tframemob *f : frames())
        if (!f->task()->firstSmsShown() || f->task()->block) explained << f->cost;
    if (!qv::codepage::lockedBeyondTasks(lockMoney, explained)) {
        m_lockCheckArmed = false;
        m_lockWarnedFor.clear();
        return;
    }
    // Each amount once: the readings after every SMS and release would otherwise repeat the same box.
    if (lockMoney == m_lockWarnedFor) return;
    m_lockWarnedFor = lockMoney;
    qv::prompts().topMsgBox(QStringLiteral("没有收到获取号码的结果，帐户中可能有已租用但没有显示在这里的号码"
                                           "（锁定金额 %1 元）。点击“释放所有”可释放帐户的全部号码。")
                                .arg(lockMoney),
                            kCaption, 2);
}

RentalEntry tfrmcode::rentalFor(const QString &number, bool block) const {
    RentalEntry e;
    if (const tUserInfo *u = qv::app().user) e.user = u->UserName;
    e.host = RentalJournal::hostOf(qv::app().rootUrl);
    e.pid = cuProinfo.PID;
    e.project = cuProinfo.PName;
    e.protype = cuProinfo.Protype;
    e.recvMob = cuProinfo.RecvMob;
    e.cost = cuProinfo.Cost;
    e.number = number;
    e.block = block;
    e.rentedUtc = qv::clock().now().toUTC();
    return e;
}

void tfrmcode::journalLateRent(const QStringList &numbers) {
    RentalJournal *j = qv::app().journal;
    if (!j) return;
    QList<RentalEntry> list;
    for (const QString &n : numbers) {
        RentalEntry e = m_lastRent;
        e.number = n;
        e.rentedUtc = qv::clock().now().toUTC();
        list << e;
    }
    j->add(list);
}

void tfrmcode::unjournal(const QStringList &numbers) {
    RentalJournal *j = qv::app().journal;
    const tUserInfo *u = qv::app().user;
    if (!j || !u) return;
    const QString host = RentalJournal::hostOf(qv::app().rootUrl);
    for (const QString &n : numbers)
        j->remove(u->UserName, host, n);
}

Tframemob *tfrmcode::AddFrame(const QString &number, bool block) {
    const RentalEntry e = rentalFor(number, block);
    if (RentalJournal *j = qv::app().journal) j->add(e);
    return addFrameFor(e);
}

void tfrmcode::restoreFrames(const QList<RentalEntry> &rentals) {
    QPointer<tfrmcode> self(this);
    for (const RentalEntry &e : rentals) {
        bool shown = false;
        for (Tframemob *f : frames())
            if (f->number() == e.number) shown = true;
        if (shown) continue;
        Tframemob *f = addFrameFor(e);
        if (!self) return;
        f->task()->resumeFrom(e.rentedUtc);
    }
}

void tfrmcode::sessionRenewed() {
    for (Tframemob *f : frames())
        f->sessionRenewed();
    if (!m_releaseAfterRenewal) return;
    m_releaseAfterRenewal = false;
    // From the event loop: the log-in that renewed the session is still on the stack.
    QTimer::singleShot(0, this, [this] { releaseAll(true); });
}

Tframemob *tfrmcode::addFrameFor(const RentalEntry &e) {
    hideWebUrl(false);
    ++iMaxID;
    auto *f = new Tframemob(m_taskHost);
    const int type = qv::parseInt(e.protype, qv::IntText::Trimmed).value_or(0);
    f->HideSend(quint8(type));
    if (type > 0) f->SetRecvMob(e.recvMob);
    // Newest on top.
    m_taskLayout->insertWidget(0, f);
    f->setNumber(e.number);
    f->setSPid(e.pid);
    f->setProjectName(e.project);
    f->setBlock(e.block);
    f->cost = e.cost;
    f->setObjectName(QStringLiteral("task%1").arg(iMaxID));
    connect(f->task(), &TMobTask::sessionLost, this, &tfrmcode::sessionLost);
    connect(f, &Tframemob::removeRequested, this, &tfrmcode::DelFrame);
    connect(f, &Tframemob::userChanged, this, &tfrmcode::freshUser);
    connect(f, &Tframemob::accountChanged, this, &tfrmcode::refreshUser);
    connect(f, &Tframemob::showRequested, this, [this, f] { showFrame(f); });
    m_frames.append(f);
    // Frames added together would poll in the same instant for as long as they live, and their requests and
    // replies would hold up the window in bursts; each one after the first of a run starts a little later.
    const qint64 now = qv::clock().tickCount();
    const bool inRun = m_lastAddTick >= 0 && now - m_lastAddTick < kAddRunGapMs;
    m_addRun = inRun ? m_addRun + 1 : 0;
    m_lastAddTick = now;
    if (m_addRun > 0)
        if (const TSysInfo *si = qv::app().sysInfo)
            f->task()->delayFirstPoll(firstPollStagger(m_addRun, qMax(1, si->GetCodeTime()) * 1000));
    f->show();
    // Draw each frame at once, without taking the user's input in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return f;
}

void tfrmcode::showFrame(Tframemob *f) {
    if (!f || !m_frames.contains(f)) return; // already on its way out
    emit showRequested();
    // Once the window and the tab are shown and laid out.
    QPointer<Tframemob> frame(f);
    QTimer::singleShot(0, this, [this, frame] {
        if (frame) sbbox->ensureWidgetVisible(frame, 0, 0);
    });
}

int tfrmcode::firstPollStagger(int k, int periodMs) {
    // Golden-ratio steps fill the period evenly however many frames the run turns out to have.
    const double step = std::fmod(double(k) * 0.6180339887498949, 1.0);
    return int(step * periodMs);
}

void tfrmcode::removeFrame(Tframemob *f) {
    f->Stop();
    m_frames.removeAll(f);
    m_taskLayout->removeWidget(f);
    f->hide();
    // Freed once the current event handling has returned: the frame's own click may be what removes it.
    f->deleteLater();
    qv::releaseFreedMemory();
}

void tfrmcode::DelFrame(const QString &fname) {
    for (qsizetype k = m_frames.size() - 1; k >= 0; --k) {
        Tframemob *f = m_frames.at(k);
        if (f && f->objectName() == fname) {
            // Released or blacklisted: the number is no longer the account's.
            unjournal({f->number()});
            removeFrame(f);
            break;
        }
    }
    if (frames().isEmpty()) hideWebUrl(true);
}

void tfrmcode::ClearFrames() {
    for (qsizetype k = m_frames.size() - 1; k >= 0; --k)
        if (Tframemob *f = m_frames.at(k)) removeFrame(f);
    m_frames.clear();
}

QList<Tframemob *> tfrmcode::frames() const {
    QList<Tframemob *> out;
    for (qsizetype k = m_frames.size() - 1; k >= 0; --k)
        if (Tframemob *f = m_frames.at(k)) out << f;
    return out;
}

Tframemob *tfrmcode::frame(const QString &name) const {
    for (const QPointer<Tframemob> &f : m_frames)
        if (f && f->objectName() == name) return f;
    return nullptr;
}

void tfrmcode::syncFramesInView() {
    for (const QPointer<Tframemob> &f : std::as_const(m_frames))
        if (f) f->syncPoll();
}

void tfrmcode::hideWebUrl(bool b) {
    if (TPlugin *p = qv::app().plugin) p->FHideWebUrl(b);
}

// ---------------------------------------------------------------------------------------------------------

void tfrmcode::btngetClick() {
    edtnumExit();
    FetchMobs(QString());
}

void tfrmcode::btngetoneClick() {
    if (!CheckCurPro()) return;
    if (!m_getOne) m_getOne = new TFrmGetOne(this);
    QPointer<tfrmcode> self(this);
    const int res = m_getOne->exec();
    if (!self || !m_getOne) return;
    if (res == QDialog::Accepted) FetchMobs(m_getOne->EdtNum->text());
}

void tfrmcode::btnfreeClick() {
    if (qv::prompts().topMsgBox(kReleaseQuestion, kCaption, 4) != 1) return;
    releaseAll(true);
}

bool tfrmcode::releaseAll(bool tellSuccess) {
    TCode *code = qv::app().code;
    if (!code) return false;
    QPointer<tfrmcode> self(this);
    const tUserInfo r = code->RelaseMob(QString());
    if (!self) return false;
    if (!r.IsDispoe) {
        // Nothing was released: every frame stays, its number still rented. Without a session the main
        // window asks for a log-in, and the release goes again once it is back.
        if (code->sessionGone()) {
            m_releaseAfterRenewal = true;
            return false;
        }
        if (const QString msg = code->failureText(); !msg.isEmpty())
            qv::prompts().topMsgBox(msg, kCaption, 1);
        return false;
    }
    if (RentalJournal *j = qv::app().journal)
        if (const tUserInfo *u = qv::app().user)
            j->removeAll(u->UserName, RentalJournal::hostOf(qv::app().rootUrl));
    ClearFrames();
    hideWebUrl(true);
    if (tellSuccess) qv::prompts().topMsgBox(QStringLiteral("释放号码成功！"), kCaption, 1);
    if (tUserInfo *u = qv::app().user) {
        u->Money = r.Money;
        u->LockMoney = r.LockMoney;
    }
    emit freshUser();
    emit refreshUser();
    return true;
}

void tfrmcode::closeEvent(QCloseEvent *e) {
    // Every frame holds a rented number: closing the page would hide them while they stay rented.
    if (!frames().isEmpty() &&
        (qv::prompts().topMsgBox(kReleaseQuestion, kCaption, 4) != 1 || !releaseAll(false))) {
        e->ignore();
        return;
    }
    e->accept();
}

// ---------------------------------------------------------------------------------------------------------

bool tfrmcode::eventFilter(QObject *watched, QEvent *event) {
    // Keys in the count edit are the up-down control's (digits, Up and Down).
    if (watched == edtnum) {
        if (event->type() == QEvent::FocusOut) edtnumExit();
    } else if (watched == sbbox->viewport() && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent *>(event));
        return event->isAccepted();
    } else if (watched == sbbox->viewport() &&
               (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        syncFramesInView();
    } else if ((watched == linklbl || watched == imglink) && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && watched == linklbl)
            linklblClick();
    }
    return QWidget::eventFilter(watched, event);
}

void tfrmcode::wheelEvent(QWheelEvent *e) {
    // Each notch scrolls the task area by one line.
    const int dy = e->angleDelta().y();
    if (dy == 0) {
        QWidget::wheelEvent(e);
        return;
    }
    const int notches = qMax(1, qAbs(dy) / 120);
    for (int k = 0; k < notches; ++k)
        sbbox->verticalScrollBar()->triggerAction(dy < 0 ? QAbstractSlider::SliderSingleStepAdd
                                                         : QAbstractSlider::SliderSingleStepSub);
    e->accept();
}

// ---------------------------------------------------------------------------------------------------------

bool CheckCurPro() {
    tfrmcode *page = tfrmcode::instance();
    if (!page) return true;
    return checkProjectIndex(page->cbopro->currentIndex() - 1,
                             qMin<qsizetype>(page->pubData.Count, page->proList.size()));
}
