#pragma once
// Tfmsmstest: the dialog that tries the extraction on a pasted SMS.
#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "验证码提取测试": tries keywords, code kind and smart extraction on a sample SMS text. While its test is in
// effect the program-wide settings hold the tried ones; closing the dialog puts back the settings it found
// when it was created.
class Tfmsmstest : public QDialog {
    Q_OBJECT
  public:
    explicit Tfmsmstest(QWidget *owner = nullptr);
    ~Tfmsmstest() override;

    QString KeyStr;        // keywords to try (set before showing)
    quint8 KeyType = 0;    // 0 digits only, 1 digits or letters
    bool KeySmart = false; // smart extraction, so that it can be tried before it is switched on

    // The settings put back on closing. The parameter page moves them on when it saves new settings, so that
    // closing a test dialog never undoes a save.
    void setRestoreSettings(const QString &keyStr, quint8 keyType, bool smart);
    QString restoreKeyStr() const { return _TMPKeyStr; }
    quint8 restoreKeyType() const { return _TmpKeyType; }
    bool restoreSmart() const { return _TmpSmart; }
    bool testInEffect() const { return m_applied; }

    void btnokClick();

    void done(int r) override;

  private:
    void restore();

    QLabel *Label1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *btnok = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *btnexit = nullptr;

    QString _TMPKeyStr;
    quint8 _TmpKeyType = 0;
    bool _TmpSmart = false;
    bool m_applied = false;
};
