#include "core/funds/RecordExport.h"
#include "core/funds/RecordListPager.h"
#include "core/service/ServiceClient.h"
#include "core/service/WaitStep.h"
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

namespace qv::funds {

QString recordExportFolder() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QDir().mkpath(docs)) return docs;
    return QDir::homePath();
}

QString recordExportDoneText(int records, const QString &path) {
    return QStringLiteral("已导出%1条记录到：\n%2").arg(records).arg(QDir::toNativeSeparators(path));
}

namespace {
// A spreadsheet runs a cell that starts with one of these as a formula; a plain number ("-12.50") is none.
bool formulaLike(const QString &field) {
    static const QString starts = QStringLiteral("=+-@");
    if (field.isEmpty() || !starts.contains(field.front())) return false;
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    return !number.match(field).hasMatch();
}
} // namespace

QString recordExportCsvField(const QString &text) {
    static const QString special = QStringLiteral(",\"\r\n");
    const QString field = formulaLike(text) ? QLatin1Char('\'') + text : text;
    bool quote = false;
    for (const QChar c : field) {
        if (special.contains(c)) {
            quote = true;
            break;
        }
    }
    if (!quote) return field;
    QString s = field;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QByteArray recordExportCsvLine(const QStringList &fields) {
    QStringList out;
    out.reserve(fields.size());
    for (const QString &f : fields)
        out << recordExportCsvField(f);
    return out.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

RecordExport::RecordExport(TCode *code, int tag, const RecordListFilter &filter, QObject *parent)
    : QObject(parent), m_code(code), m_tag(tag), m_filter(filter) {}

void RecordExport::cancel() {
    m_cancelled = true;
    // The page in flight ends now; its late reply is dropped by the client.
    if (m_running && m_code && m_code->headlessWait()) m_code->headlessWait()->cancel();
}

RecordExport::Result RecordExport::run(const QString &path) {
    m_error.clear();
    m_failedPage = 0;
    m_written = 0;
    // fetchAndWrite() uses the client and the kind without testing them, so both are settled here.
    if (!m_code || !recordListKind(m_tag)) {
        m_error = TCode::defaultErrText();
        return Failed;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return Failed;
    }
    WaitStep *previous = m_code->waitStep();
    m_code->setWaitStep(nullptr); // the client's own wait, which cancel() can end
    m_running = true;
    const Result r = fetchAndWrite(file);
    m_running = false;
    // The client's own wait is put back as nullptr, the value that selects it above; another wait
    // is put back as it was.
    m_code->setWaitStep(previous == m_code->headlessWait() ? nullptr : previous);
    if (r != Done) {
        file.cancelWriting();
        return r;
    }
    // Only commit() puts the new file in the target's place. It can still fail after all pages
    // were written, and failedPage() then stays 0.
    if (!file.commit()) {
        m_error = file.errorString();
        return Failed;
    }
    return Done;
}

RecordExport::Result RecordExport::fetchAndWrite(QSaveFile &file) {
    QByteArray head(RecordExportBom);
    head += recordExportCsvLine(recordListColumns(m_tag));
    if (file.write(head) != head.size()) {
        m_error = file.errorString();
        return Failed;
    }
    const CodeCmdType cmd = recordListKind(m_tag)->command;
    RecordListPager pager(RecordListPageSize);
    // Records that arrive while the export runs push older ones onto the next page: an entry seen on an
    // earlier page is not written twice.
    QSet<QString> seen;
    for (int page = 1;; ++page) {
        if (m_cancelled) return Cancelled;
        pager.begin(page);
        const tListRecord reply = m_code->GetAddMoney(cmd, recordListRequest(m_tag, page, m_filter));
        if (m_cancelled || m_code->lastCallCancelled()) return Cancelled;
        if (reply.Count < 0) {
            m_error = m_code->CodeErrMsg;
            m_failedPage = page;
            return Failed;
        }
        pager.end(reply.Count);
        const TMoneyListPtr list = reply.moneyList();
        QByteArray rows;
        if (list) {
            for (const TMoneyRecord &rec : *list) {
                if (!rec.SID.isEmpty()) {
                    if (seen.contains(rec.SID)) continue;
                    seen.insert(rec.SID);
                }
                rows += recordExportCsvLine(recordListCells(m_tag, rec, m_locale));
                ++m_written;
            }
        }
        if (file.write(rows) != rows.size()) {
            m_error = file.errorString();
            return Failed;
        }
        emit progress(page, pager.pageCount());
        // The end: the last page by the latest total, or a page that came back empty.
        if (page >= pager.lastPage() || !list || list->isEmpty()) return Done;
    }
}

} // namespace qv::funds
