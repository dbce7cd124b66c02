// The firmware uploader: finds the controllers on the local network and uploads a firmware file
// to those the user ticks. It takes no command-line options.
#include "uploader/uploaderwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar, true);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication app(argc, argv);

    // These names place the user settings ("fmwdir"); the organisation is the one kestrin uses.
    QCoreApplication::setApplicationName(QStringLiteral("hnuploader"));
    QCoreApplication::setOrganizationName(QStringLiteral("Halvern"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("halvern.com"));

    uploader::MainWindow window;
    window.show();
    return app.exec();
}
