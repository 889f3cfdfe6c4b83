#pragma once
// TSysInfo: the code-extraction settings and GetCodeBySms.
#include "core/codes/SmartExtraction.h"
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

    // Beyond the plain extraction; each starts at its default (below), which is also what a client.cfg
    // without it loads.
    // Smart extraction ("智能识别"): the code is chosen among the code-like tokens of the SMS by keyword
    // (the user's first, then common ones), distance and what stands around it; see SmartExtraction.h.
    bool SmartCode = DefaultSmartCode;
    // A desktop notification for each SMS in which a frame finds a code.
    bool NotifyCode = DefaultNotifyCode;
    // A short sound with it.
    bool CodeSound = DefaultCodeSound;
    // The newest code found goes to the clipboard at once.
    bool AutoCopyCode = DefaultAutoCopyCode;
    // What the client copies (codes, numbers, SMS) leaves the clipboard after ClearCopyMs, unless the
    // clipboard holds something else by then ("复制后自动清除").
    bool ClearCopy = DefaultClearCopy;

    // The keyword text exactly as last written (commas of either width, blanks as typed).
    QString GetKey() const { return _GetKey; }
    void setGetKey(const QString &value);

    // Polling period of the number task frames in seconds; never below 1 once written.
    int GetCodeTime() const { return _GetCodeTime; }
    void setGetCodeTime(int value) { _GetCodeTime = value < 1 ? 1 : value; }

    // The code found in an SMS text, or an empty string. With SmartCode off this is the plain keyword
    // search; with it on, signatures are set aside first and the common keywords are tried after the user's.
    QString GetCodeBySms(const QString &str) const;
    // The same choice with the places a window marks: the code, the keyword that led to it and every
    // code-like token of the text (places in str).
    qv::codes::CodePick pickCode(const QString &str) const;

    // Smart extraction's parts, exposed for the test dialog and the tests.
    // text without the sender signatures ("【铁路12306】", "[某某银行]") at its start and end.
    static QString withoutSignatures(const QString &text, qint8 codeType);
    // The keywords smart extraction knows beyond the user's, strongest first.
    static QStringList commonKeywords();

    // The keyword list for a keyword text: full-width commas count as commas, then the text is split like a
    // delimited string list in its non-strict form (see the definition).
    static QStringList splitKeywords(const QString &value);
    static bool isCodeChar(QChar c, qint8 codeType);

    // The settings written to client.cfg, in one place so that the parameter page and start-up agree.
    static constexpr int DefaultCodeTime = 3;
    static constexpr qint8 DefaultCodeType = 0;
    static constexpr bool DefaultAutoGetCode = true;
    static constexpr bool DefaultWinTop = false;
    // A client.cfg without "smartcode" was written by a client before smart extraction: it stays plain.
    static constexpr bool DefaultSmartCode = false;
    // A new installation (no client.cfg yet) starts with smart extraction: on the corpus of tests/data it
    // finds every code the plain search finds, and many more.
    static constexpr bool DefaultSmartCodeNewInstall = true;
    static constexpr bool DefaultNotifyCode = true;
    static constexpr bool DefaultCodeSound = true;
    static constexpr bool DefaultAutoCopyCode = false;
    static constexpr bool DefaultClearCopy = false;
    static constexpr int ClearCopyMs = 30000;
    static QString defaultGetKey();

  private:
    // The run of code characters nearest the keyword found at `at` (length len), chosen as the plain search
    // chooses; found is false when there is none on either side.
    static QString codeNear(const QString &s, qsizetype at, qsizetype len, qint8 type, bool *found,
                            qsizetype *where = nullptr);
    QString plainCode(const QString &str, qv::codes::CodePick *pick) const;

    QString _GetKey;
    int _GetCodeTime = 0;
};
