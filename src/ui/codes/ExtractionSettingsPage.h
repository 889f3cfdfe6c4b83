#pragma once
// Tfmpara: the page of the code-extraction settings.
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TUpDown;
class Tfmsmstest;

// "参数设置": the page on which the user edits the code-extraction settings and what happens when a code
// arrives (notification, sound, auto-copy, smart extraction); docked by the main window as a tab of kind
// Tag (3). It opens showing the settings in effect; "保  存" puts the edited settings into the
// settings object and writes them to client.cfg at once, then closes the page.
//
// Closing (either button, or close() from the tab) frees the page: the tab goes with it, and a QPointer to
// the page becomes empty.
class Tfmpara : public QWidget {
    Q_OBJECT
  public:
    static constexpr int Tag = 3;

    explicit Tfmpara(QWidget *parent = nullptr);

    void Button1Click(); // 保  存
    void Button2Click(); // 关  闭
    void Button3Click(); // 测试设置
    void rbnumClick();
    void rbnzClick();

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void showSettings();

    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *edttime = nullptr;
    TUpDown *UpDown1 = nullptr;
    QLabel *Label4 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QCheckBox *chkcode = nullptr;
    QLabel *Label2 = nullptr;
    QRadioButton *rbnum = nullptr;
    QRadioButton *rbnz = nullptr;
    QLabel *lbltitle = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *edtselkey = nullptr;
    QPushButton *Button3 = nullptr;
    QCheckBox *chksmart = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    QCheckBox *chknotify = nullptr;
    QCheckBox *chksound = nullptr;
    QCheckBox *chkcopy = nullptr;
    QCheckBox *chkclearcopy = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
};
