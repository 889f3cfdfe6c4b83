// quorvane-cli: the service from the command line.
#include "cli/CliOptions.h"
#include "cli/CliRunner.h"
#include "core/platform/Installation.h"
#include "core/service/TlsConfig.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvane-cli"));
    // The client's files, where the client keeps them (its folder, or the user's for an installed one);
    // settled before anything reads the program settings.
    qv::install::settle();
    // Every TLS connection, Qt Network's included, checks peers against the system store and caFile.
    qv::net::installTlsConfiguration();
    QTextStream out(stdout);
    QTextStream err(stderr);
    qv::cli::CliRunner runner(out, err);
    return runner.run(qv::cli::parseArgs(QCoreApplication::arguments().mid(1)));
}
