#pragma once
// The six kinds of history list: their command, captions, columns, cells and the request of a page.
#include "core/service/Records.h"
#include "core/service/ServiceClient.h"
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace qv::funds {

// The list kinds, as a list window's Tag selects them.
enum RecordListKindTag {
    SmsRecords = 0,        // received SMS, the main window's page
    SpendRecords = 1,      // consumption
    DepositRecords = 2,    // recharges
    CommissionRecords = 3, // consumption commission
    WithdrawRecords = 4,   // withdrawals
    DownlineRecords = 5,   // downline commission
};

inline constexpr int RecordListPageSize = 30;
inline constexpr int RecordListKindCount = 6;

struct RecordListKind {
    int tag = -1;
    CodeCmdType command = CodeCmdType::GetMsgRecord;
    QString caption; // the list window's caption
    QString tab;     // the records window's tab text; empty for the SMS list
};

// The kind of a Tag; null for a Tag that names no kind.
const RecordListKind *recordListKind(int tag);

// Column titles of a kind, in order (empty for an unknown kind).
QStringList recordListColumns(int tag);

// The cells of one record in the kind's column order; times as recordTimeText gives them.
QStringList recordListCells(int tag, const TMoneyRecord &r, const QLocale &locale = QLocale::system());

// A time field (milliseconds since 1970 as text) as the lists show it: truncated to whole seconds, shown as
// the moment it names without zone conversion, the time left out at midnight. A field that is not a whole
// number is shown as it came; an empty one stays empty.
QString recordTimeText(const QString &ms, const QLocale &locale = QLocale::system());

// What the SMS list filters by. The range and keyword are sent for the SMS list only.
struct RecordListFilter {
    bool allData = true; // "所有数据": no date range
    QDateTime start;     // the start picker's date with its time (normally 00:00:00)
    QDateTime end;       // the end picker's date with its time (normally 23:59:59)
    QString keyword;
};

// The request of one page of a kind; its dates go in the service's one form, not the user's.
TGetAdjParam recordListRequest(int tag, int page, const RecordListFilter &filter);

} // namespace qv::funds
