#include "RecordingPlatform.h"
#include "RecordingPrompts.h"
#include "core/codes/ExtractionSettings.h"
#include "core/platform/IniFile.h"
#include "core/shell/AppGlobals.h"
#include "ui/codes/ExtractionSettingsPage.h"
#include "ui/codes/ExtractionTestDialog.h"
#include "ui/widgets/UpDown.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

class TestExtractionSettingsPage : public QObject {
    Q_OBJECT
  private:
    // Stands in for the program's folder. Deleting it also removes a client.cfg that a test has
    // saved.
    QTemporaryDir *m_dir = nullptr;
    RecordingPlatform *m_platform = nullptr;
    RecordingPrompts *m_prompts = nullptr;
    // Owned here and lent to the program through qv::app().sysInfo, so checks made on this pointer
    // see what the page and the dialog wrote.
    TSysInfo *m_sys = nullptr;

    // Matches the folder of the exePath that init() sets. It does not follow a later change of
    // exePath, which is why the failed-save test builds its own path.
    QString cfg() const { return QDir(m_dir->path()).filePath(QStringLiteral("client.cfg")); }

    // Searches the whole tree below parent, and returns null after a warning that names the
    // missing widget. The test dialog is itself found below the page and reuses names such as
    // Label1 and Label2, so pass the dialog as parent when its own widgets are meant.
    template <typename T> static T *child(QObject *parent, const char *name) {
        T *w = parent->findChild<T *>(QString::fromLatin1(name));
        if (!w) qWarning("no %s", name);
        return w;
    }

    // The stored settings: 7 s, automatic, letters, two keywords.
    void storedSettings() {
        // These values differ from the 3 seconds and default keywords of init(), so a page that
        // ignored the settings and showed fixed values would be caught.
        m_sys->setGetCodeTime(7);
        m_sys->AutoGetCode = true;
        m_sys->CodeType = 1;
        m_sys->setGetKey(QStringLiteral("验证码，code"));
    }

    // Returns the dialog that the click has just opened, taken as the last one in the page's child
    // list. Closed dialogs are hidden but stay in that list, so null means "refused" only if the
    // page has not opened a dialog before.
    Tfmsmstest *openTest(Tfmpara *page) {
        child<QPushButton>(page, "Button3")->click();
        const auto dialogs = page->findChildren<Tfmsmstest *>();
        return dialogs.isEmpty() ? nullptr : dialogs.last();
    }

  private slots:
    void init() {
        m_dir = new QTemporaryDir;
        m_platform = new RecordingPlatform;
        // Only the folder part matters: client.cfg is expected beside this name, and no such
        // program has to exist.
        m_platform->exePath = QDir(m_dir->path()).filePath(QStringLiteral("Quorvane"));
        m_prompts = new RecordingPrompts;
        m_sys = new TSysInfo;
        m_sys->setGetCodeTime(3);
        m_sys->AutoGetCode = true;
        m_sys->setGetKey(TSysInfo::defaultGetKey());
        qv::app().sysInfo = m_sys;
    }
    void cleanup() {
        // The program-wide pointer is cleared before the object behind it is deleted, so it never
        // dangles. The rest goes in reverse order of creation.
        qv::app().sysInfo = nullptr;
        delete m_sys;
        delete m_prompts;
        delete m_platform;
        delete m_dir;
    }

    // The page is never shown here, so the captions, limits and tag must be in place once the
    // constructor returns. Spaces inside captions count, as in the two button texts with a gap.
    void texts() {
        Tfmpara page;
        QCOMPARE(page.windowTitle(), QStringLiteral("参数设置"));
        QCOMPARE(page.property("Tag").toInt(), 3);
        QCOMPARE(child<QGroupBox>(&page, "GroupBox1")->title(), QStringLiteral("参数设置"));
        QCOMPARE(child<QGroupBox>(&page, "GroupBox2")->title(), QStringLiteral("提取验证码设置"));
        QCOMPARE(child<QLabel>(&page, "Label1")->text(), QStringLiteral("自动获取验证码间隔时间："));
        QCOMPARE(child<QLabel>(&page, "Label4")->text(), QStringLiteral("(秒)"));
        QCOMPARE(child<QLabel>(&page, "Label2")->text(), QStringLiteral("验证码类型："));
        QCOMPARE(child<QLabel>(&page, "Label3")->text(),
                 QStringLiteral("提示：多个关键字之间用英文逗号“,”隔开"));
        QCOMPARE(child<QCheckBox>(&page, "chkcode")->text(), QStringLiteral("自动提取验证码"));
        QCOMPARE(child<QRadioButton>(&page, "rbnum")->text(), QStringLiteral("仅数字"));
        QCOMPARE(child<QRadioButton>(&page, "rbnz")->text(), QStringLiteral("数字或字母"));
        QCOMPARE(child<QLineEdit>(&page, "edtselkey")->placeholderText(), QStringLiteral("请输入提取关键词"));
        QCOMPARE(child<QPushButton>(&page, "Button3")->text(), QStringLiteral("测试设置"));
        QCOMPARE(child<QPushButton>(&page, "Button1")->text(), QStringLiteral("保  存"));
        QCOMPARE(child<QPushButton>(&page, "Button2")->text(), QStringLiteral("关  闭"));
        // Two characters fit the upper bound of 99 checked below; a change to one needs a change
        // to the other.
        QCOMPARE(child<QLineEdit>(&page, "edttime")->maxLength(), 2);
        auto *updown = child<TUpDown>(&page, "UpDown1");
        QCOMPARE(updown->minimum(), 1);
        QCOMPARE(updown->maximum(), 99);
    }

    void showsCurrentSettings() {
        storedSettings();
        Tfmpara page;
        QCOMPARE(child<QLineEdit>(&page, "edttime")->text(), QStringLiteral("7"));
        // The edit field and the up-down hold the same number, so both have to start from the
        // stored 7.
        QCOMPARE(child<TUpDown>(&page, "UpDown1")->position(), 7);
        QVERIFY(child<QCheckBox>(&page, "chkcode")->isChecked());
        QVERIFY(child<QRadioButton>(&page, "rbnz")->isChecked());
        QVERIFY(!child<QRadioButton>(&page, "rbnum")->isChecked());
        QCOMPARE(child<QLabel>(&page, "lbltitle")->text(), QStringLiteral("提取以下关键词附近的数字或字母"));
        // The full-width comma is shown as stored; the page does not turn it into an ASCII one.
        QCOMPARE(child<QLineEdit>(&page, "edtselkey")->text(), QStringLiteral("验证码，code"));
    }

    void digitsSettingsShowDigitsTitle() {
        // CodeType 0 selects digits only and 1 selects digits or letters. Both values set here are
        // the opposite of those in storedSettings().
        m_sys->CodeType = 0;
        m_sys->AutoGetCode = false;
        Tfmpara page;
        QVERIFY(child<QRadioButton>(&page, "rbnum")->isChecked());
        QVERIFY(!child<QCheckBox>(&page, "chkcode")->isChecked());
        QCOMPARE(child<QLabel>(&page, "lbltitle")->text(), QStringLiteral("提取以下关键词附近的数字"));
    }

    void kindChangesTitle() {
        Tfmpara page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *title = child<QLabel>(&page, "lbltitle");
        // A new settings object starts with digits only, so this button goes first: clicking the
        // digits button at the start would change nothing and prove nothing.
        QTest::mouseClick(child<QRadioButton>(&page, "rbnz"), Qt::LeftButton);
        QCOMPARE(title->text(), QStringLiteral("提取以下关键词附近的数字或字母"));
        QTest::mouseClick(child<QRadioButton>(&page, "rbnum"), Qt::LeftButton);
        QCOMPARE(title->text(), QStringLiteral("提取以下关键词附近的数字"));
    }

    void timeAcceptsOnlyDigits() {
        Tfmpara page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *edit = child<QLineEdit>(&page, "edttime");
        auto *updown = child<TUpDown>(&page, "UpDown1");
        edit->setFocus();
        // With the old 3 selected, the first accepted key replaces it. Of "a- .4x" only the 4
        // passes, so the field holds "4" and not "34".
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("a- .4x"));
        QCOMPARE(edit->text(), QStringLiteral("4"));
        // Keys sent to the up-down end up in the edit field: b is dropped and 2 is appended, which
        // turns 4 into 42.
        QTest::keyClicks(updown, QStringLiteral("b2"));
        QCOMPARE(edit->text(), QStringLiteral("42"));
        QTest::keyClicks(edit, QStringLiteral("7")); // at most 2 characters
        QCOMPARE(edit->text(), QStringLiteral("42"));
        // Backspace must get through the digit filter, or a typed number could not be corrected.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QStringLiteral("4"));
        QTest::keyClick(updown, Qt::Key_Up);
        // The step starts from the typed text: 4 becomes 5.
        QCOMPARE(updown->position(), 5);
        // At either end the arrow keys stop instead of wrapping round: 99 stays 99 and, below, 1
        // stays 1.
        updown->setPosition(99);
        QTest::keyClick(updown, Qt::Key_Up);
        QCOMPARE(updown->position(), 99);
        updown->setPosition(1);
        QTest::keyClick(updown, Qt::Key_Down);
        QCOMPARE(updown->position(), 1);
    }

    void zeroTimeSavesTheLowerBound() {
        Tfmpara page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *edit = child<QLineEdit>(&page, "edttime");
        edit->setFocus();
        edit->selectAll();
        // Zero is a digit, so the filter lets it in although the range starts at 1. The field
        // keeps showing 0, and the value is raised to 1 when it is saved.
        QTest::keyClicks(edit, QStringLiteral("0"));
        QCOMPARE(edit->text(), QStringLiteral("0"));
        child<QPushButton>(&page, "Button1")->click();
        QCOMPARE(m_sys->GetCodeTime(), 1);
        // The fallback of 0 differs from the expected 1, so a missing key fails the check as well.
        QCOMPARE(qv::IniFile(cfg()).readInteger("config", "codetime", 0), 1);
    }

    void saveRefusesEmptyKeywordWhenAutomatic() {
        Tfmpara page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        child<QCheckBox>(&page, "chkcode")->setChecked(true);
        auto *keys = child<QLineEdit>(&page, "edtselkey");
        // Blanks alone count as no keyword, so the text has to be trimmed before it is tested.
        keys->setText(QStringLiteral("  "));
        // Focus is moved to the save button first. Otherwise the later focus check could pass
        // without the refusal having sent the user back to the keyword field.
        child<QPushButton>(&page, "Button1")->setFocus();
        child<QPushButton>(&page, "Button1")->click();
        QCOMPARE(m_prompts->entries.size(), 1);
        QCOMPARE(m_prompts->entries[0].kind, QStringLiteral("info"));
        QCOMPARE(m_prompts->entries[0].text, QStringLiteral("关键词不能为空！"));
        QCOMPARE(m_prompts->entries[0].time, 1000);
        QVERIFY(page.isVisible());
        QTRY_VERIFY(keys->hasFocus());
        // A refused save changes nothing: the settings keep their old keywords and no file is
        // created.
        QCOMPARE(m_sys->GetKey(), TSysInfo::defaultGetKey());
        QVERIFY(!QFile::exists(cfg()));
    }

    void saveWritesSettingsAndFile() {
        // Closing the page frees it, so it is made with new and watched through a QPointer. A page
        // on the stack would be destroyed a second time at the end of the scope if the deletion
        // had already run.
        QPointer<Tfmpara> page = new Tfmpara;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        // The time, the automatic switch, the code type and the keywords all get values other than
        // those from init(), so none of the checks below can pass on an old value.
        child<TUpDown>(page, "UpDown1")->setPosition(12);
        child<QCheckBox>(page, "chkcode")->setChecked(false);
        QTest::mouseClick(child<QRadioButton>(page, "rbnz"), Qt::LeftButton);
        child<QLineEdit>(page, "edtselkey")->setText(QStringLiteral("激活码，code"));
        child<QPushButton>(page, "Button1")->click();

        QCOMPARE(m_sys->GetCodeTime(), 12);
        QCOMPARE(m_sys->AutoGetCode, false);
        QCOMPARE(m_sys->CodeType, qint8(1));
        QCOMPARE(m_sys->GetKey(), QStringLiteral("激活码，code"));
        // The text keeps its full-width comma, yet the keyword list is split at it: one string
        // gives two entries.
        QCOMPARE(m_sys->SLKey, (QStringList{"激活码", "code"}));

        const qv::IniFile ini(cfg());
        // The fallbacks in these reads are the opposite of what is expected, for instance 0
        // against 12 and true against false, so a key that was not written shows up as a failure.
        QCOMPARE(ini.readInteger("config", "codetime", 0), 12);
        QCOMPARE(ini.readBool("config", "autogetcode", true), false);
        QCOMPARE(ini.readInteger("config", "codetype", 0), 1);
        QCOMPARE(ini.readString("config", "getkey"), QStringLiteral("激活码，code"));
        QVERIFY(!ini.keyExists("config", "pwd")); // the page writes settings only

        QTRY_VERIFY(page.isNull()); // closing frees the page
        QVERIFY(m_prompts->entries.isEmpty());
    }

    void saveFailureIsShownAndPageStays() {
        // An ordinary file takes the place of the program's folder. Nothing can be created below a
        // file, so writing blocker/client.cfg fails without any need to change access rights.
        const QString blocker = QDir(m_dir->path()).filePath(QStringLiteral("blocker"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        m_platform->exePath = blocker + QStringLiteral("/Quorvane");
        Tfmpara page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        child<QLineEdit>(&page, "edtselkey")->setText(QStringLiteral("码"));
        child<QPushButton>(&page, "Button1")->click();
        QCOMPARE(m_prompts->entries.size(), 1);
        // A failed write is reported through another kind of prompt than the "info" used for an
        // empty keyword.
        QCOMPARE(m_prompts->entries[0].kind, QStringLiteral("top3"));
        QCOMPARE(m_prompts->entries[0].text,
                 QStringLiteral("Unable to write to ") +
                     QDir::toNativeSeparators(blocker + QStringLiteral("/client.cfg")));
        QVERIFY(page.isVisible());
        QCOMPARE(m_sys->GetKey(), QStringLiteral("码")); // in effect for this run all the same
    }

    void closeButtonKeepsSettings() {
        storedSettings();
        QPointer<Tfmpara> page = new Tfmpara;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        // Both edits must be lost on closing: the settings keep 7 and the old keywords, not 40 and
        // "changed".
        child<QLineEdit>(page, "edtselkey")->setText(QStringLiteral("changed"));
        child<TUpDown>(page, "UpDown1")->setPosition(40);
        child<QPushButton>(page, "Button2")->click();
        QTRY_VERIFY(page.isNull());
        QCOMPARE(m_sys->GetKey(), QStringLiteral("验证码，code"));
        QCOMPARE(m_sys->GetCodeTime(), 7);
        QVERIFY(!QFile::exists(cfg()));
    }

    void escapeCloses() {
        QPointer<Tfmpara> page = new Tfmpara;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        auto *keys = child<QLineEdit>(page, "edtselkey");
        keys->setFocus();
        // The key goes to the edit field, not to the page, so this also checks that the field lets
        // Escape through.
        QTest::keyClick(keys, Qt::Key_Escape);
        QTRY_VERIFY(page.isNull());
        QVERIFY(!QFile::exists(cfg()));
    }

    void enterPressesFocusedButton() {
        QPointer<Tfmpara> page = new Tfmpara;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        auto *save = child<QPushButton>(page, "Button1");
        save->setFocus();
        QTest::keyClick(save, Qt::Key_Return);
        QTRY_VERIFY(page.isNull());
        // The page closes after either button, so only the file shows that Return pressed the
        // focused save button and not the default close button.
        QVERIFY(QFile::exists(cfg()));
    }

    void enterElsewhereCloses() {
        QPointer<Tfmpara> page = new Tfmpara;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        auto *keys = child<QLineEdit>(page, "edtselkey");
        keys->setFocus();
        QTest::keyClick(keys, Qt::Key_Return); // "关  闭" is the page's default button
        QTRY_VERIFY(page.isNull());
        // No file means the page was closed without saving, the reverse of the test before.
        QVERIFY(!QFile::exists(cfg()));
    }

    void testRefusesEmptyKeyword() {
        Tfmpara page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        child<QCheckBox>(&page, "chkcode")->setChecked(false); // the test needs a keyword regardless
        child<QLineEdit>(&page, "edtselkey")->setText(QString());
        // The page is new and has no earlier dialog, so null here does mean that none was opened.
        QVERIFY(!openTest(&page));
        QCOMPARE(m_prompts->lastText(), QStringLiteral("关键词不能为空！"));
        QCOMPARE(m_prompts->entries.last().time, 1000);
    }

    void testDialog() {
        Tfmpara page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The outer blanks are dropped before the text reaches the dialog, but the full-width
        // comma is passed on as typed.
        child<QLineEdit>(&page, "edtselkey")->setText(QStringLiteral("  注册验证码，code  "));
        QTest::mouseClick(child<QRadioButton>(&page, "rbnz"), Qt::LeftButton);
        Tfmsmstest *test = openTest(&page);
        QVERIFY(test);
        QVERIFY(test->isVisible());
        // The dialog must not block the page: later tests edit, save and close the page while the
        // dialog is open.
        QVERIFY(!test->isModal());
        QCOMPARE(test->windowTitle(), QStringLiteral("验证码提取测试"));
        QCOMPARE(test->KeyStr, QStringLiteral("注册验证码，code"));
        QCOMPARE(test->KeyType, quint8(1));
        QCOMPARE(child<QLabel>(test, "Label1")->text(), QStringLiteral("短信内容："));
        QCOMPARE(child<QLabel>(test, "Label2")->text(), QStringLiteral("提取结果：未知"));
        QCOMPARE(child<QPushButton>(test, "btnok")->text(), QStringLiteral("测试设置"));
        auto *exit = child<QPushButton>(test, "btnexit");
        QCOMPARE(exit->text(), QStringLiteral("关    闭"));
        QVERIFY(!exit->isVisible());
        auto *memo = child<QPlainTextEdit>(test, "Memo1");
        QCOMPARE(memo->toPlainText(),
                 QStringLiteral(
                     "【测试短信】336054（注册验证码），请在20分钟内\n完成注册。如非本人操作，请忽略。"));
        QVERIFY(!memo->isReadOnly());

        child<QPushButton>(test, "btnok")->click();
        // The sample text holds two numbers, 336054 and 20. The first stands right before the
        // keyword 注册验证码 and is the one extracted.
        QCOMPARE(child<QLabel>(test, "Label2")->text(), QStringLiteral("提取结果：336054"));
        // Running the test replaces the full-width comma with an ASCII one, in the dialog's own
        // text and so in the settings too. Saving from the page leaves the comma alone.
        QCOMPARE(test->KeyStr, QStringLiteral("注册验证码,code"));
        // While the test is in effect the program-wide settings hold the tried ones.
        QCOMPARE(m_sys->GetKey(), QStringLiteral("注册验证码,code"));
        QCOMPARE(m_sys->CodeType, qint8(1));
        // "code" is one of the tried keywords but not a default one, so a result here proves that
        // the tried list is really in use.
        QCOMPARE(m_sys->GetCodeBySms(QStringLiteral("code 1234")), QStringLiteral("1234"));

        // This text has 注册 but neither the whole keyword 注册验证码 nor "code", so nothing is found and
        // the label ends after its colon.
        memo->setPlainText(QStringLiteral("  您好，欢迎注册\n"));
        // This second run starts while the tried settings are already in effect. It must not take
        // them for the stored ones, or closing would bring back the wrong keywords.
        child<QPushButton>(test, "btnok")->click();
        QCOMPARE(child<QLabel>(test, "Label2")->text(), QStringLiteral("提取结果："));

        // Closing puts back what was there; the dialog is hidden, not freed.
        QPointer<Tfmsmstest> alive = test;
        test->close();
        QVERIFY(!test->isVisible());
        QCOMPARE(m_sys->GetKey(), TSysInfo::defaultGetKey());
        // The split list has to be restored along with the text, since both are kept in the
        // settings.
        QCOMPARE(m_sys->SLKey, (QStringList{"验证码", "校检码", "激活码"}));
        QCOMPARE(m_sys->CodeType, qint8(0));
        QCOMPARE(m_sys->GetCodeBySms(QStringLiteral("code 1234")), QString()); // stored keywords again
        QCoreApplication::processEvents();
        QVERIFY(!alive.isNull());
    }

    void escapeOnTestDialogRestores() {
        Tfmpara page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        child<QLineEdit>(&page, "edtselkey")->setText(QStringLiteral("短信"));
        Tfmsmstest *test = openTest(&page);
        QVERIFY(test);
        child<QPushButton>(test, "btnok")->click();
        QCOMPARE(m_sys->GetKey(), QStringLiteral("短信"));
        // Escape has to restore the settings just as close() does in the test above.
        QTest::keyClick(test, Qt::Key_Escape);
        QVERIFY(!test->isVisible());
        QCOMPARE(m_sys->GetKey(), TSysInfo::defaultGetKey());
    }

    void pageClosedWhileTestInEffect() {
        QPointer<Tfmpara> page = new Tfmpara;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        child<QLineEdit>(page, "edtselkey")->setText(QStringLiteral("短信"));
        Tfmsmstest *test = openTest(page);
        QVERIFY(test);
        child<QPushButton>(test, "btnok")->click();
        QCOMPARE(m_sys->GetKey(), QStringLiteral("短信"));
        // The dialog is still open and its keyword still in effect. It goes away together with the
        // page, and the stored settings must be back by then although nobody closed the dialog
        // itself.
        child<QPushButton>(page, "Button2")->click();
        QTRY_VERIFY(page.isNull());
        QCOMPARE(m_sys->GetKey(), TSysInfo::defaultGetKey());
        QCOMPARE(m_sys->CodeType, qint8(0));
    }

    void saveWhileTestDialogOpenIsKept() {
        QPointer<Tfmpara> page = new Tfmpara;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        child<QLineEdit>(page, "edtselkey")->setText(QStringLiteral("短信"));
        Tfmsmstest *test = openTest(page);
        QVERIFY(test);
        child<QPushButton>(test, "btnok")->click();
        // The user saves other keywords while the test dialog is still open.
        child<QLineEdit>(page, "edtselkey")->setText(QStringLiteral("动态码"));
        // The keywords go from the defaults to 短信 by the test, then to 动态码 by the save. The dialog
        // disappears with the page and must not put the defaults back over what was just saved.
        child<QPushButton>(page, "Button1")->click();
        QTRY_VERIFY(page.isNull());
        QCOMPARE(m_sys->GetKey(), QStringLiteral("动态码"));
        QCOMPARE(qv::IniFile(cfg()).readString("config", "getkey"), QStringLiteral("动态码"));
    }

    void secondTestDialogRestoresTheStoredSettings() {
        Tfmpara page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        child<QLineEdit>(&page, "edtselkey")->setText(QStringLiteral("短信"));
        Tfmsmstest *first = openTest(&page);
        child<QPushButton>(first, "btnok")->click();
        child<QLineEdit>(&page, "edtselkey")->setText(QStringLiteral("动态码"));
        Tfmsmstest *second = openTest(&page);
        QVERIFY(second && second != first);
        // The second test begins while 短信 from the first is in effect. What has to be remembered
        // for later is still the defaults, not 短信.
        child<QPushButton>(second, "btnok")->click();
        QCOMPARE(m_sys->GetKey(), QStringLiteral("动态码"));
        // Closing in order of opening is the telling case. If each dialog put back what it had
        // found, the first would restore the defaults and the second would then bring back 短信.
        first->close();
        second->close();
        QCOMPARE(m_sys->GetKey(), TSysInfo::defaultGetKey());
    }

    // The four switches: shown as the settings hold them, saved into them and into client.cfg.
    void alertSwitches() {
        QPointer<Tfmpara> page = new Tfmpara;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        auto *smart = child<QCheckBox>(page, "chksmart");
        auto *notify = child<QCheckBox>(page, "chknotify");
        auto *sound = child<QCheckBox>(page, "chksound");
        auto *copy = child<QCheckBox>(page, "chkcopy");
        auto *clear = child<QCheckBox>(page, "chkclearcopy");
        QCOMPARE(clear->text(), QStringLiteral("复制后自动清除"));
        QVERIFY(!clear->isChecked());
        QCOMPARE(smart->text(), QStringLiteral("智能识别（忽略短信签名，识别常见关键词）"));
        QCOMPARE(child<QGroupBox>(page, "GroupBox3")->title(), QStringLiteral("收到验证码时"));
        QCOMPARE(notify->text(), QStringLiteral("桌面通知"));
        QCOMPARE(sound->text(), QStringLiteral("提示音"));
        QCOMPARE(copy->text(), QStringLiteral("自动复制验证码"));
        // The defaults: notification and sound on, auto-copy and smart extraction off.
        QVERIFY(!smart->isChecked());
        QVERIFY(notify->isChecked());
        QVERIFY(sound->isChecked());
        QVERIFY(!copy->isChecked());

        child<QLineEdit>(page, "edtselkey")->setText(TSysInfo::defaultGetKey());
        smart->setChecked(true);
        notify->setChecked(false);
        sound->setChecked(false);
        copy->setChecked(true);
        clear->setChecked(true);
        child<QPushButton>(page, "Button1")->click();
        QTRY_VERIFY(page.isNull());
        QCOMPARE(m_sys->SmartCode, true);
        QCOMPARE(m_sys->NotifyCode, false);
        QCOMPARE(m_sys->CodeSound, false);
        QCOMPARE(m_sys->AutoCopyCode, true);
        QCOMPARE(m_sys->ClearCopy, true);
        const qv::IniFile ini(cfg());
        QCOMPARE(ini.readBool("config", "clearcopy", false), true);
        QCOMPARE(ini.readBool("config", "smartcode", false), true);
        QCOMPARE(ini.readBool("config", "notifycode", true), false);
        QCOMPARE(ini.readBool("config", "codesound", true), false);
        QCOMPARE(ini.readBool("config", "autocopycode", false), true);

        // Opened again, the page shows them as saved.
        Tfmpara again;
        QVERIFY(child<QCheckBox>(&again, "chksmart")->isChecked());
        QVERIFY(!child<QCheckBox>(&again, "chknotify")->isChecked());
        QVERIFY(!child<QCheckBox>(&again, "chksound")->isChecked());
        QVERIFY(child<QCheckBox>(&again, "chkclearcopy")->isChecked());
        QVERIFY(child<QCheckBox>(&again, "chkcopy")->isChecked());
    }

    // The test dialog tries smart extraction as the page's box says, before it is saved, and puts the
    // stored choice back when it closes.
    void testDialogTriesSmartExtraction_data() {
        QTest::addColumn<bool>("smart");
        QTest::addColumn<QString>("result");
        // Both rows use the text 【铁路12306】验证码：481503. Without smart extraction the number in the
        // signature, 12306, is taken; with it the bracketed signature is ignored and 481503 after
        // the keyword is found.
        QTest::newRow("off") << false << QStringLiteral("提取结果：12306");
        QTest::newRow("on") << true << QStringLiteral("提取结果：481503");
    }

    void testDialogTriesSmartExtraction() {
        QFETCH(bool, smart);
        QFETCH(QString, result);
        Tfmpara page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The default keywords include 验证码, which the tried text contains. Both rows therefore
        // have a match, and only the smart switch decides which number wins.
        child<QLineEdit>(&page, "edtselkey")->setText(TSysInfo::defaultGetKey());
        child<QCheckBox>(&page, "chksmart")->setChecked(smart);
        Tfmsmstest *test = openTest(&page);
        QVERIFY(test);
        // The choice is handed over when the dialog opens, straight from the unsaved box.
        QCOMPARE(test->KeySmart, smart);
        child<QPlainTextEdit>(test, "Memo1")->setPlainText(QStringLiteral("【铁路12306】验证码：481503"));
        child<QPushButton>(test, "btnok")->click();
        QCOMPARE(child<QLabel>(test, "Label2")->text(), result);
        QCOMPARE(m_sys->SmartCode, smart); // in effect while the test is
        test->close();
        // The row "on" is the one that proves the restoring, since in the row "off" the value was
        // false all along.
        QCOMPARE(m_sys->SmartCode, false);
        // Trying settings out leaves the disk alone; only the page's save writes client.cfg.
        QVERIFY(!QFile::exists(cfg()));
    }

    // The test shows why: the code and its keyword marked in the text tried, the other code-like tokens
    // underlined; an edit of the text takes the marks away.
    void testDialogMarksWhy_data() {
        QTest::addColumn<bool>("smart");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("other");
        QTest::newRow("off") << false << "12306"
                             << "验证码"
                             << "481503";
        QTest::newRow("on") << true << "481503"
                            << "验证码"
                            << "12306";
    }

    void testDialogMarksWhy() {
        QFETCH(bool, smart);
        QFETCH(QString, code);
        QFETCH(QString, keyword);
        QFETCH(QString, other);
        Tfmpara page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        child<QLineEdit>(&page, "edtselkey")->setText(TSysInfo::defaultGetKey());
        child<QCheckBox>(&page, "chksmart")->setChecked(smart);
        Tfmsmstest *test = openTest(&page);
        QVERIFY(test);
        auto *memo = child<QPlainTextEdit>(test, "Memo1");
        memo->setPlainText(QStringLiteral("  【铁路12306】验证码：481503\n"));
        child<QPushButton>(test, "btnok")->click();
        auto mark = [&](const QString &text) -> QTextEdit::ExtraSelection {
            for (const QTextEdit::ExtraSelection &s : memo->extraSelections())
                if (s.cursor.selectedText() == text) return s;
            return {};
        };
        QCOMPARE(mark(code).format.fontWeight(), int(QFont::Bold));
        QCOMPARE(mark(code).format.foreground().color(), QColor(Qt::blue));
        QCOMPARE(mark(keyword).format.fontWeight(), int(QFont::Bold));
        QCOMPARE(mark(other).format.underlineStyle(), QTextCharFormat::DotLine);
        QVERIFY(mark(other).format.fontWeight() != int(QFont::Bold));
        memo->insertPlainText(QStringLiteral("x"));
        QVERIFY(memo->extraSelections().isEmpty());
        test->close();
    }
};

// Supplies main() with the application object that widgets need. The include after it is required
// because a class with Q_OBJECT is defined in this source file, so its generated code has to be
// compiled here.
QTEST_MAIN(TestExtractionSettingsPage)
#include "tst_ExtractionSettingsPage.moc"
