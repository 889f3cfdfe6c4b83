#include "ui/funds/RecordsWindow.h"
#include "core/funds/RecordListKinds.h"
#include "core/service/ServiceClient.h"
#include "core/service/WaitStep.h"
#include "core/shell/AppGlobals.h"
#include "ui/funds/RecordListPage.h"
#include <QEvent>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How soon a tab's reload looks again while another service call is waiting.
constexpr int kRetryMs = 50;

} // namespace

TfmMoneRecord::TfmMoneRecord(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fmMoneRecord"));
    setWindowTitle(QStringLiteral("现金记录"));
    setProperty("Tag", Tag);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    rzpgcntrl1 = new QTabWidget(this);
    rzpgcntrl1->setObjectName(QStringLiteral("rzpgcntrl1"));
    lay->addWidget(rzpgcntrl1);
    FormCreate();
}

TfmMoneRecord::~TfmMoneRecord() = default;

int TfmMoneRecord::tabKind(int index) {
    static const int kinds[TabCount] = {qv::funds::DepositRecords, qv::funds::SpendRecords,
                                        qv::funds::CommissionRecords, qv::funds::WithdrawRecords,
                                        qv::funds::DownlineRecords};
    return index >= 0 && index < TabCount ? kinds[index] : -1;
}

TFmList *TfmMoneRecord::list(int index) const {
    return index >= 0 && index < TabCount ? m_lists[index].data() : nullptr;
}

void TfmMoneRecord::FormCreate() {
    for (int i = 0; i < TabCount; ++i) {
        const int kind = tabKind(i);
        const qv::funds::RecordListKind *k = qv::funds::recordListKind(kind);
        auto *sheet = new QWidget(rzpgcntrl1);
        sheet->setObjectName(QStringLiteral("rztbshtTabSheet%1").arg(i + 1));
        auto *sl = new QVBoxLayout(sheet);
        sl->setContentsMargins(0, 0, 0, 0);
        auto *l = new TFmList(sheet);
        l->setObjectName(QStringLiteral("FmList%1").arg(i + 1));
        l->setWindowTitle(k->caption);
        l->setTag(kind);
        // Only the "查询" row: the money lists have no date range or keyword.
        l->RzPanel3->hide();
        sl->addWidget(l);
        rztbshtTabSheet[i] = sheet;
        m_lists[i] = l;
        sheet->installEventFilter(this);
        rzpgcntrl1->addTab(sheet, k->tab);
    }
    rzpgcntrl1->setCurrentIndex(0);
}

void TfmMoneRecord::showEvent(QShowEvent *e) {
    // The first showing starts on the first tab.
    if (!m_shown && !e->spontaneous()) {
        m_shown = true;
        rzpgcntrl1->setCurrentIndex(0);
    }
    QWidget::showEvent(e);
}

bool TfmMoneRecord::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        for (int i = 0; i < TabCount; ++i)
            if (watched == rztbshtTabSheet[i]) tabShow(i);
    }
    return QWidget::eventFilter(watched, event);
}

void TfmMoneRecord::tabShow(int index) {
    if (m_pending[index]) return;
    m_pending[index] = true;
    // Never inside the show itself: the query waits in an event loop of its own.
    QTimer::singleShot(0, this, [this, index] { reload(index); });
}

void TfmMoneRecord::reload(int index) {
    TFmList *l = m_lists[index];
    if (!l || !rztbshtTabSheet[index]->isVisible()) {
        m_pending[index] = false; // gone from the screen again before it was its turn
        return;
    }
    TCode *code = qv::app().code;
    // Another call is waiting (the user information when the main window shows, or this list): after it.
    if (l->isBusy() || (code && code->waitStep()->busy())) {
        QTimer::singleShot(kRetryMs, this, [this, index] { reload(index); });
        return;
    }
    m_pending[index] = false;
    l->GetRecord(1);
}
