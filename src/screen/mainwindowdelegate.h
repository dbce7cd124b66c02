#pragma once

#include <QObject>
#include <QPointer>

// Stands between the screen widgets and the main window, which the widgets never see: it offers
// the main window's requests (quit, settings, tool table, probe, homing) as slots and passes them
// on once a main window has registered; the main window's controller-run notification comes back
// out as mainwindow_ctrlStateEnable_SIG. The connections to the main window are made by signature,
// so this class knows nothing of the main window's declaration. Lives in the GUI thread.
class MainWindowDelegate : public QObject
{
    Q_OBJECT
public:
    // The one delegate, created on first use (the main window and the screen adapter both ask).
    static MainWindowDelegate *getInstance();

    // Registers the main window and connects it; only the first registration counts while that
    // window lives. A destroyed window is forgotten, so the next one can register.
    void setMainWindow(QObject *mainWindow);
    QObject *mainWindow() const { return m_mainWindow.data(); }

Q_SIGNALS:
    void mainwindow_ctrlStateEnable_SIG(bool on);
    void mainwindow_onActionQuitTriggered_SIG();
    void mainwindow_showSettingsWindow_SIG();
    void mainwindow_onProbeClicked_SIG();
    void mainwindow_executeHomingOnAllAxes_SIG();
    void mainwindow_executeHomingOnAxisX_SIG();
    void mainwindow_executeHomingOnAxisY_SIG();
    void mainwindow_executeHomingOnAxisZ_SIG();
    void mainwindow_executeHomingOnAxisA_SIG();
    void mainwindow_executeHomingOnAxisB_SIG();
    void mainwindow_executeHomingOnAxisC_SIG();
    void mainwindow_showToolTableWindow_SIG();

public Q_SLOTS:
    void mainwindow_onActionQuitTriggered_SLOT() { Q_EMIT mainwindow_onActionQuitTriggered_SIG(); }
    void mainwindow_showSettingsWindow_SLOT() { Q_EMIT mainwindow_showSettingsWindow_SIG(); }
    void mainwindow_onProbeClicked_SLOT() { Q_EMIT mainwindow_onProbeClicked_SIG(); }
    void mainwindow_executeHomingOnAllAxes_SLOT() { Q_EMIT mainwindow_executeHomingOnAllAxes_SIG(); }
    void mainwindow_executeHomingOnAxisX_SLOT() { Q_EMIT mainwindow_executeHomingOnAxisX_SIG(); }
    void mainwindow_executeHomingOnAxisY_SLOT() { Q_EMIT mainwindow_executeHomingOnAxisY_SIG(); }
    void mainwindow_executeHomingOnAxisZ_SLOT() { Q_EMIT mainwindow_executeHomingOnAxisZ_SIG(); }
    void mainwindow_executeHomingOnAxisA_SLOT() { Q_EMIT mainwindow_executeHomingOnAxisA_SIG(); }
    void mainwindow_executeHomingOnAxisB_SLOT() { Q_EMIT mainwindow_executeHomingOnAxisB_SIG(); }
    void mainwindow_executeHomingOnAxisC_SLOT() { Q_EMIT mainwindow_executeHomingOnAxisC_SIG(); }
    void mainwindow_showToolTableWindow_SLOT() { Q_EMIT mainwindow_showToolTableWindow_SIG(); }

private:
    MainWindowDelegate() = default;
    QPointer<QObject> m_mainWindow;
};
