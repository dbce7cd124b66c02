#include "mainwindow/profilestart.h"

#include "config/datapaths.h"
#include "config/profileoperations.h"
#include "config/ui/profilesdialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowlog.h"

#include <QApplication>
#include <QDir>

std::unique_ptr<ProfilesDialog> makeProfileStart(MainWindow *window, Engine *engine)
{
    auto dialog = std::make_unique<ProfilesDialog>(window, nullptr, engine);
    if (!QDir(profilesDir()).exists()) {
        // The dialog's list has tried to make the folder and logged the failure.
        qCCritical(lcMainWindow) << "Can't create profiles directory!" << profilesDir();
        return nullptr;
    }
    // A profile create, copy or import that a kill interrupted left only a hidden part folder.
    profileops::removeInterruptedLeftovers();
    // The name goes first, then the start: both reach the engine's thread in this order. The start
    // runs from the event loop once the dialog's own handling (a double click on a row, its close)
    // has ended: run inside it, the windows the start opens (the Python check's message, the
    // screen set-up's progress) were never painted.
    QObject::connect(dialog.get(), &ProfilesDialog::setProfile_SIG, window, &MainWindow::setProfile_SIG);
    QObject::connect(dialog.get(), &ProfilesDialog::mainWindowStart_SIG, window, &MainWindow::start_SLOT,
                     Qt::QueuedConnection);
    QObject::connect(window, &MainWindow::showProfilesDialog_SIG, dialog.get(), &ProfilesDialog::open);
    QObject::connect(dialog.get(), &ProfilesDialog::programEnds_SIG, window, &MainWindow::closeWindowsForTheEnd);
    qApp->installEventFilter(dialog.get());
    return dialog;
}
