#pragma once
// TSysInfo: the code-extraction settings and GetCodeBySms.
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The code-extraction settings of the program and the extraction itself. One instance, owned by the main
// window and reachable through qv::app().sysInfo.
class TSysInfo {
  public:
    TSysInfo() = default;

    // The keywords in the order entered; may hold empty entries, which the extraction skips. Rebuilt only by
    // setGetKey().
    QStringList SLKey;
    // Received texts are searched for a code automatically.
    bool AutoGetCode = false;
    // 0: a code is made of digits only; any other value: digits and Latin letters.
    qint8 CodeType = 0;
    // The main window stays on top of other windows.
    bool WinTop = false;

    // The keyword text exactly as last written (commas of either width, blanks as typed).
    QString GetKey() const { return _GetKey; }
    void setGetKey(const QString &value);

    // Polling period of the number task frames in seconds; never below 1 once written.
    int GetCodeTime() const { return _GetCodeTime; }
    void setGetCodeTime(int value) { _GetCodeTime = value < 1 ? 1 : value; }

    // The code found in an SMS text, or an empty string.
    QString GetCodeBySms(const QString &str) const;

    // The keyword list for a keyword text: full-width commas count as commas, then the text is split like a
    // delimited string list in its non-strict form (see the definition).
    static QStringList splitKeywords(const QString &value);
    static bool isCodeChar(QChar c, qint8 codeType);

    // The settings written to client.cfg, in one place so that the parameter page and start-up agree.
    static constexpr int DefaultCodeTime = 3;
    static constexpr qint8 DefaultCodeType = 0;
    static constexpr bool DefaultAutoGetCode = true;
    static constexpr bool DefaultWinTop = false;
    static QString defaultGetKey();

  private:
    QString _GetKey;
    int _GetCodeTime = 0;
};
