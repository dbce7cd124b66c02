/*
 * Wires the single delegate to the main window that registers, with string-based connects that Qt
 * matches by name at run time, so a slot renamed in the window shows up as a runtime warning and
 * not as a compile error.
 */
#include "screen/mainwindowdelegate.h"

MainWindowDelegate *MainWindowDelegate::getInstance()
{
    static MainWindowDelegate instance;
    return &instance;
}

void MainWindowDelegate::setMainWindow(QObject *mainWindow)
{
    // m_mainWindow is a QPointer and reads null once its window is destroyed, which lets this test
    // pass again; Qt has dropped the old window's connections by then.
    if (m_mainWindow || !mainWindow)
        return;
    m_mainWindow = mainWindow;
    const auto unique = Qt::UniqueConnection;
    QObject *w = mainWindow;
    // This one runs from window to delegate, the rest from delegate to window. A request emitted
    // before registration is not kept for a later window.
    connect(w, SIGNAL(ctrlStateEnable(bool)), this, SIGNAL(mainwindow_ctrlStateEnable_SIG(bool)), unique);
    connect(this, SIGNAL(mainwindow_onActionQuitTriggered_SIG()), w, SLOT(onActionQuitTriggered()), unique);
    connect(this, SIGNAL(mainwindow_showSettingsWindow_SIG()), w, SLOT(showSettingsWindow()), unique);
    connect(this, SIGNAL(mainwindow_onProbeClicked_SIG()), w, SLOT(onProbeClicked()), unique);
    connect(this, SIGNAL(mainwindow_executeHomingOnAllAxes_SIG()), w, SLOT(executeHomingOnAllAxes_SLOT()), unique);
    connect(this, SIGNAL(mainwindow_executeHomingOnAxisX_SIG()), w, SLOT(executeHomingOnAxisX_SLOT()), unique);
    connect(this, SIGNAL(mainwindow_executeHomingOnAxisY_SIG()), w, SLOT(executeHomingOnAxisY_SLOT()), unique);
    connect(this, SIGNAL(mainwindow_executeHomingOnAxisZ_SIG()), w, SLOT(executeHomingOnAxisZ_SLOT()), unique);
    connect(this, SIGNAL(mainwindow_executeHomingOnAxisA_SIG()), w, SLOT(executeHomingOnAxisA_SLOT()), unique);
    connect(this, SIGNAL(mainwindow_executeHomingOnAxisB_SIG()), w, SLOT(executeHomingOnAxisB_SLOT()), unique);
    connect(this, SIGNAL(mainwindow_executeHomingOnAxisC_SIG()), w, SLOT(executeHomingOnAxisC_SLOT()), unique);
    connect(this, SIGNAL(mainwindow_showToolTableWindow_SIG()), w, SLOT(showToolTableWindow()), unique);
}
