#include "core/funds/RecordListKinds.h"
#include "core/platform/TextUtil.h"

namespace qv::funds {

namespace {

// The tag is used as the index, so a row's position must equal its enum value; the tag stored in
// the row is not consulted by the lookup.
const RecordListKind kKinds[RecordListKindCount] = {
    {SmsRecords, CodeCmdType::GetMsgRecord, QStringLiteral("短信记录查询"), QString()},
    {SpendRecords, CodeCmdType::MySpend, QStringLiteral("消费记录查询"), QStringLiteral("消费记录")},
    {DepositRecords, CodeCmdType::Deposit, QStringLiteral("充值记录查询"), QStringLiteral("充值记录")},
    {CommissionRecords, CodeCmdType::CarPer, QStringLiteral("消费分成查询"), QStringLiteral("消费分成记录")},
    {WithdrawRecords, CodeCmdType::WithDraw, QStringLiteral("提成记录查询"), QStringLiteral("提现记录")},
    {DownlineRecords, CodeCmdType::GetMyPer, QStringLiteral("下线分成查询"), QStringLiteral("下线分成记录")},
};

} // namespace

const RecordListKind *recordListKind(int tag) {
    return tag >= 0 && tag < RecordListKindCount ? &kKinds[tag] : nullptr;
}

// Each case must list as many titles, in the same order, as recordListCells gives cells; otherwise
// the values stand under the wrong heading.
QStringList recordListColumns(int tag) {
    switch (tag) {
    case SmsRecords:
        return {QStringLiteral("接收号码"), QStringLiteral("短信内容"), QStringLiteral("项目名称"),
                QStringLiteral("获取时间")};
    case SpendRecords:
        return {QStringLiteral("项目名称"), QStringLiteral("交易额"), QStringLiteral("交易时间"),
                QStringLiteral("备注")};
    case DepositRecords:
        return {QStringLiteral("充值订单号"), QStringLiteral("充值帐户名"), QStringLiteral("充值金额"),
                QStringLiteral("充值时间")};
    case CommissionRecords:
        return {QStringLiteral("项目名称"), QStringLiteral("分成金额"), QStringLiteral("交易时间"),
                QStringLiteral("关联号码")};
    case WithdrawRecords:
        return {QStringLiteral("提现金额"), QStringLiteral("申请时间"), QStringLiteral("提现帐号"),
                QStringLiteral("提现状态"), QStringLiteral("完成时间"), QStringLiteral(" 备  注 ")};
    case DownlineRecords:
        return {QStringLiteral("分成金额"), QStringLiteral("交易时间")};
    default:
        return {};
    }
}

// The kinds fill different fields of the record: the project name is in ProName for SMS but in
// PName for spending and commission, and the time is in AddTime, AddDate or CreateDate.
QStringList recordListCells(int tag, const TMoneyRecord &r, const QLocale &locale) {
    const auto time = [&locale](const QString &ms) { return recordTimeText(ms, locale); };
    switch (tag) {
    case SmsRecords:
        return {r.Mob, r.SMS, r.ProName, time(r.AddTime)};
    case SpendRecords:
        return {r.PName, r.Price, time(r.AddTime), r.Info};
    case DepositRecords:
        return {r.OrderNo, r.Name, r.Money, time(r.AddDate)};
    case CommissionRecords:
        return {r.PName, r.Credit, time(r.AddTime), r.Mob};
    case WithdrawRecords: {
        // A withdrawal still marked "待审核" shows "未完成" whatever ExamDate holds; in other states
        // ExamDate is formatted.
        const QString done =
            r.aType == QStringLiteral("待审核") ? QStringLiteral("未完成") : time(r.ExamDate);
        return {r.Money, time(r.CreateDate), r.AlipayName, r.aType, done, r.Info};
    }
    case DownlineRecords:
        return {r.Credit, time(r.CreateDate)};
    default:
        return {};
    }
}

QString recordTimeText(const QString &ms, const QLocale &locale) {
    bool ok = false;
    const qint64 value = ms.toLongLong(&ok, 10);
    // Empty text, letters and numbers too large for a qint64 all end here.
    if (!ok) return ms;
    // Integer division truncates towards zero: the second below, also before 1970.
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(value / 1000, Qt::UTC);
    if (!dt.isValid()) return ms; // beyond what a calendar date can hold
    return dateTimeText(dt, locale);
}

TGetAdjParam recordListRequest(int tag, int page, const RecordListFilter &filter) {
    TGetAdjParam p;
    p.Pno = QString::number(page);
    p.size = QString::number(RecordListPageSize);
    if (tag == SmsRecords) {
        if (!filter.allData) {
            p.Time = wireDateTimeText(filter.start);
            p.endtime = wireDateTimeText(filter.end);
        }
        p.keywords = filter.keyword;
    }
    return p;
}

} // namespace qv::funds
