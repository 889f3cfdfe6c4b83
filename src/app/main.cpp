#include "core/platform/Installation.h"
#include "core/platform/Prompts.h"
#include "core/service/TlsConfig.h"
#include "ui/funds/TransferDialog.h"
#include "ui/funds/WithdrawalDialog.h"
#include "ui/platform/DesktopNotifier.h"
#include "ui/platform/WidgetPrompts.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/PasswordRecoveryDialog.h"
#include "ui/widgets/AppIcon.h"
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <memory>

int main(int argc, char *argv[]) {
    // Nothing on screen draws with OpenGL: no shared context is asked for, so none is made at start-up.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    // client.cfg and quorvane.ini: beside the program in a portable folder, else in the user's folders.
    // Settled before anything reads the program settings.
    qv::install::settle();
    // Every TLS connection, Qt Network's included, checks peers against the system store and caFile.
    qv::net::installTlsConfiguration();
    // The program ends by its own rules (the main window decides), not when its last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(qv::appIcon());
    // The launcher entry of an installed program, for the desktop to match windows and notifications to it.
    QGuiApplication::setDesktopFileName(qv::install::applicationId());

    // Chinese texts on the standard buttons (确定, 取消, 是, 否).
    QTranslator qtbase;
    if (qtbase.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtbase);

    qv::setPrompts(&qv::WidgetPrompts::instance());

    // The main window stays hidden; creating it shows the login window.
    TfmMain fmMain;
    // Code notifications through the desktop's notification service, else the main window's tray icon;
    // the code sound beside them (its output is opened at the first code). The session bus is asked once
    // the login window is up, long before the first code can arrive.
    std::unique_ptr<qv::DesktopNotifier> notifier;
    QTimer::singleShot(0, &fmMain, [&notifier, &fmMain] {
        notifier = std::make_unique<qv::DesktopNotifier>(fmMain.trayIcon());
        qv::setNotifier(notifier.get());
    });
    // The transfer dialog, one for the whole run, and the password recovery dialog: hidden until asked for.
    new TfmToUser(nullptr);
    auto *frmforget = new Tfrmforget(nullptr);
    frmforget->hide();

    const int rc = QApplication::exec();
    delete Tfrmforget::instance();
    delete TfmToUser::instance();
    delete TfmGetMoney::instance();
    qv::setNotifier(nullptr);
    notifier.reset();
    qv::setPrompts(nullptr);
    return rc;
}
