#pragma once
// RecordExport: saves every record of a history query, all pages fetched in turn, to a CSV file.
#include "core/funds/RecordListKinds.h"
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QSaveFile;
class TCode;

namespace qv::funds {

// One CSV field as RFC 4180 has it: quoted (with inner quotes doubled) when it holds a comma, a quote, a
// carriage return or a line feed; as it is otherwise. A text that starts with "=", "+", "-" or "@" (and is
// not a plain number) gets an apostrophe before it, so that a spreadsheet shows it instead of running it.
QString recordExportCsvField(const QString &field);
// One CSV record: the fields joined by commas, ended by CR LF, in UTF-8.
QByteArray recordExportCsvLine(const QStringList &fields);
// What a CSV file starts with: the UTF-8 byte-order mark, by which spreadsheet programs know the encoding.
inline constexpr char RecordExportBom[] = "\xEF\xBB\xBF";

// Where the save dialog starts: the user's documents folder, made if it is missing (a dialog given a folder
// that does not exist opens in the program's own); the home folder when it cannot be made.
QString recordExportFolder();
// The notice of a finished export: how many records, and the file they went to.
QString recordExportDoneText(int records, const QString &path);

// Fetches page after page of a query through the service client and writes them to a CSV file: the kind's
// column titles as header, one row per record with the cells as the list shows them. The file appears only
// complete: rows go to a temporary file beside it, which replaces the target only after the last page.
// A failed page or a cancel leaves the target as it was.
//
// While it runs, the client's waits are its own (cancel() ends the page in flight at once) instead of the
// wait window's; the caller shows the progress and offers the cancel.
class RecordExport : public QObject {
    Q_OBJECT
  public:
    enum Result { Done, Failed, Cancelled };

    RecordExport(TCode *code, int tag, const RecordListFilter &filter, QObject *parent = nullptr);

    // Runs the whole export to `path`; returns when it has ended. The event loop runs meanwhile.
    Result run(const QString &path);

    QString errorString() const { return m_error; } // why it failed
    int failedPage() const { return m_failedPage; } // the page whose fetch failed, 0 for a file error
    int recordsWritten() const { return m_written; }

    void setLocale(const QLocale &locale) { m_locale = locale; }

  public slots:
    void cancel();

  signals:
    // A page has arrived and is written: `page` of `pages` (the count as the last reply gave it).
    void progress(int page, int pages);

  private:
    Result fetchAndWrite(QSaveFile &file);

    TCode *m_code;
    int m_tag;
    RecordListFilter m_filter;
    QLocale m_locale = QLocale::system();
    bool m_cancelled = false;
    bool m_running = false;
    QString m_error;
    int m_failedPage = 0;
    int m_written = 0;
};

} // namespace qv::funds
