/*
 * Picks the first readable profile folder by name and hands it to the window by signal before
 * starting it; with no folder, the window is shown with a warning and never started.
 */
#include "app/profilestart.h"

#include "config/datapaths.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowlog.h"

#include <QDir>
#include <QMessageBox>

void startWithProfile(MainWindow *window)
{
    const QStringList profiles
            = QDir(profilesDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
    if (profiles.isEmpty()) {
        qCWarning(lcMainWindow) << "no profile in" << profilesDir();
        window->show();
        window->setEnabled(true);
        QMessageBox box(QMessageBox::Warning, QObject::tr("Profiles"),
                        QObject::tr("No configuration profile found in %1.").arg(profilesDir()), QMessageBox::Ok,
                        window);
        // Plain text keeps Qt from reading markup into the path.
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    Q_EMIT window->setProfile_SIG(profiles.first());
    window->show();
    window->start_SLOT();
}
