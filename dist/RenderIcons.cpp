// Writes the program's icon as the PNG files of the hicolor theme: OUTDIR/<size>x<size>/apps/<id>.png.
#include "ui/widgets/AppIcon.h"
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: qv-render-icons OUTDIR APP_ID SIZE...\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString id = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        if (size <= 0 || !QDir().mkpath(dir) || !qv::appIconImage(size).save(dir + "/" + id + ".png")) {
            std::fprintf(stderr, "qv-render-icons: cannot write the %s icon\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
