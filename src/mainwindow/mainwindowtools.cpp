// The main window's operator tools: axis, homing and probing slots, the tools and windows menus,
// the PID tuning menus and the dark palette.
#include "mainwindow/mainwindow.h"

#include "config/datapaths.h"
#include "config/ui/askpassworddialog.h"
#include "config/ui/backupdialog.h"
#include "device/devicedelegat.h"
#include "diagnostics/objectsdebugger.h"
#include "diagnostics/ui/autotuningstartdialog.h"
#include "diagnostics/ui/pidconfigwindow.h"
#include "diagnostics/ui/timersdbgdialog.h"
#include "diagview/diaggraph.h"
#include "diagview/diagnosticwindow.h"
#include "editors/editorentries.h"
#include "engine/autotuningexeproxy.h"
#include "engine/engine.h"
#include "lasercam/ui/configcaminterpdialog.h"
#include "machine/axes.h"
#include "mainwindow/aboutwindow.h"
#include "mainwindow/actdialog.h"
#include "mainwindow/debugconsolewindow.h"
#include "mainwindow/logreceiverwindow.h"
#include "mainwindow/mainwindowlog.h"
#include "mainwindow/operatormessages.h"
#include "mainwindow/teststatusdialog.h"
#include "params/ui/paramsdialog.h"
#include "pathview/chartdialog.h"
#include "pathview/glwidgetmanager.h"
#include "screen/screenmanager.h"
#include "screen/screensdialog.h"
#include "screen/setscreenstatusdialog.h"
#include "screeneditor/editguidialog.h"
#include "settings/configwindow.h"
#include "settings/workoffsets.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleFactory>
#include <QThreadPool>

namespace {

const char kDarkStyleSheet[] = "QToolTip { color: #ffffff; background-color: #2a82da; border: 1px solid white; }";

QPalette darkPalette()
{
    QPalette p;
    const QColor window(45, 45, 45);
    const QColor disabled(127, 127, 127);
    const QColor accent(42, 130, 218);
    p.setColor(QPalette::All, QPalette::Window, window);
    p.setColor(QPalette::All, QPalette::WindowText, Qt::white);
    p.setColor(QPalette::All, QPalette::Base, QColor(30, 30, 30));
    p.setColor(QPalette::All, QPalette::AlternateBase, window);
    p.setColor(QPalette::All, QPalette::ToolTipBase, Qt::white);
    p.setColor(QPalette::All, QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::All, QPalette::Text, Qt::lightGray);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::All, QPalette::Button, window);
    p.setColor(QPalette::All, QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    p.setColor(QPalette::All, QPalette::BrightText, Qt::red);
    p.setColor(QPalette::All, QPalette::Link, accent);
    p.setColor(QPalette::All, QPalette::Highlight, accent);
    p.setColor(QPalette::All, QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabled);
    p.setColor(QPalette::All, QPalette::Light, QColor(30, 30, 30));
    p.setColor(QPalette::All, QPalette::Midlight, QColor(40, 40, 40));
    p.setColor(QPalette::All, QPalette::Mid, QColor(80, 80, 80));
    p.setColor(QPalette::All, QPalette::Dark, disabled);
    p.setColor(QPalette::All, QPalette::Shadow, Qt::black);
    return p;
}

} // namespace

ParamsDialog *MainWindow::paramsDialog() const
{
    return m_paramsDialog;
}

ActDialog *MainWindow::actDialog() const
{
    return m_actDialog;
}

DebugConsoleWindow *MainWindow::debugConsoleWindow() const
{
    return m_debugConsole;
}

ZerbinLogReceiverWindow *MainWindow::logReceiverWindow() const
{
    return m_logReceiverWindow;
}

QMenu *MainWindow::pidManualTuningMenu() const
{
    return m_pidManualMenu;
}

QMenu *MainWindow::pidAutoTuningMenu() const
{
    return m_pidAutoMenu;
}

namespace {

// Closes a window that is no dialog on an Escape that none of its widgets took (a table cell
// being edited takes it to cancel the edit).
class CloseOnEscape : public QObject
{
public:
    explicit CloseOnEscape(QWidget *window) : QObject(window), m_window(window) { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
            && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
            m_window->close();
            return true;
        }
        return false;
    }

private:
    QWidget *m_window;
};

} // namespace

void MainWindow::connectOperatorTools()
{
    connect(m_screenManager, &ScreenManager::showScriptEditor_SIG, this, &MainWindow::showScriptEditor_SLOT);
    connect(m_screenManager, &ScreenManager::closeRequest_SIG, this, &MainWindow::guiEditingCloseRequest_SLOT);
    connect(m_screenManager, &ScreenManager::setScreenStarted_SIG, this, &MainWindow::setScreenStarted_SLOT);
    // A screen file or style sheet that does not load is said among the operator's messages.
    connect(m_screenManager, &ScreenManager::screenLoadFailed_SIG, this, &MainWindow::warning_SLOT);
    EditGuiDialog::instance()->attach(m_screenManager);

    // The work offsets window follows the parameter store from now on, shown or not; it has no
    // parent and is kept for the whole run (the destructor deletes it).
    m_workOffsets = new OffsetsConfigWidget(nullptr, m_engine);
    m_workOffsets->setWindowTitle(tr("Work offsets"));
    // Escape closes it as it closes the program's dialogs.
    m_workOffsets->installEventFilter(new CloseOnEscape(m_workOffsets));
}

OffsetsConfigWidget *MainWindow::workOffsetsWindow() const
{
    return m_workOffsets;
}

void MainWindow::showWorkOffsets_SLOT()
{
    if (!m_workOffsets)
        return;
    m_workOffsets->show();
    m_workOffsets->raise();
    m_workOffsets->activateWindow();
}

void MainWindow::showTimerDbg_SLOT()
{
    auto *dialog = new TimersDbgDialog(this);
    dialog->setModal(false);
    dialog->show();
}

bool MainWindow::isEStopOrIdle() const
{
    const EngineState state = m_engine->getState();
    return state == EStop || state == Idle;
}

bool MainWindow::askPassword(PasswordType type)
{
    if (passwordCheck)
        return passwordCheck(type);
    PasswordsManager *passwords = m_engine->getPasswordsManager();
    if (!passwords || !passwords->hasPassword(type))
        return true;
    // The prompt deletes itself once answered (deleteLater): made on the heap, never on the stack.
    // An event loop nested in its wait (the screen set-up's, after a connection) may carry out
    // that deletion before the wait ends; the answer is taken as it is given.
    QPointer<AskPasswordDialogManager> dialog = new AskPasswordDialogManager(passwords, type, this);
    dialog->setModal(true);
    dialog->setWindowModality(Qt::WindowModal);
    bool accepted = false;
    const QMetaObject::Connection answer
            = connect(dialog.data(), &QDialog::accepted, this, [&accepted] { accepted = true; });
    dialog->exec();
    disconnect(answer);
    // Closed otherwise than by its buttons (Escape, its close button): it goes all the same.
    if (dialog)
        dialog->deleteLater();
    return accepted;
}

// ---------------------------------------------------------------------------------------------
// Axes, homing, probing

void MainWindow::executeHomingOnAllAxes_SLOT()
{
    if (m_engine->getState() != Idle) {
        warningMB(tr("Warning"), tr("Device is not in idle state."));
        return;
    }
    if (questionMB(tr("Homing"), tr("Execute homing on all axes?"), false))
        Q_EMIT m_engine->executeHomingOnAllAxes_SIG(ActSource(ActSourceType::mainWindowHomeAllButton, 0));
}

// One axis is homed at once: whether it may run is the engine's decision.
void MainWindow::executeHomingOnAxisX_SLOT()
{
    Q_EMIT m_engine->executeHomingOnAxis_SIG(0, ActSource(ActSourceType::mainWindowHomeAxisButton, 0));
}
void MainWindow::executeHomingOnAxisY_SLOT()
{
    Q_EMIT m_engine->executeHomingOnAxis_SIG(1, ActSource(ActSourceType::mainWindowHomeAxisButton, 0));
}
void MainWindow::executeHomingOnAxisZ_SLOT()
{
    Q_EMIT m_engine->executeHomingOnAxis_SIG(2, ActSource(ActSourceType::mainWindowHomeAxisButton, 0));
}
void MainWindow::executeHomingOnAxisA_SLOT()
{
    Q_EMIT m_engine->executeHomingOnAxis_SIG(3, ActSource(ActSourceType::mainWindowHomeAxisButton, 0));
}
void MainWindow::executeHomingOnAxisB_SLOT()
{
    Q_EMIT m_engine->executeHomingOnAxis_SIG(4, ActSource(ActSourceType::mainWindowHomeAxisButton, 0));
}
void MainWindow::executeHomingOnAxisC_SLOT()
{
    Q_EMIT m_engine->executeHomingOnAxis_SIG(5, ActSource(ActSourceType::mainWindowHomeAxisButton, 0));
}

void MainWindow::onProbeClicked()
{
    if (m_engine->getState() != Idle) {
        warningMB(tr("Probing"), tr("Device is not in idle state."));
        return;
    }
    if (questionMB(tr("Probing"), tr("Execute probing?"), false))
        Q_EMIT m_engine->runProbingScript_SIG(ActSource(ActSourceType::mainWindowProbeButton, 0));
}

void MainWindow::axisEnableChanged_SLOT(int axis, bool value)
{
    setScreenProperty(QStringLiteral("axis%1Enabled").arg(axisIndexToName(axis)).toUtf8().constData(), value);
}

void MainWindow::axisHomingStatusChanged_SLOT(int axis, HomingStatus status)
{
    setScreenProperty(QStringLiteral("axis%1Referenced").arg(axisIndexToName(axis)).toUtf8().constData(),
                      status == hsHomed);
}

void MainWindow::axisPosLimitMinusChanged_SLOT(int, double)
{
    // A change on any axis refreshes the X, Y and Z box of the views.
    if (DeviceDelegat *device = m_engine->getDeviceDelegat()) {
        GLWidgetManager::instance()->setSoftLimitMinimum(float(device->getAxisPosLimitMinus(0)),
                                                         float(device->getAxisPosLimitMinus(1)),
                                                         float(device->getAxisPosLimitMinus(2)));
    }
}

void MainWindow::axisPosLimitPlusChanged_SLOT(int, double)
{
    if (DeviceDelegat *device = m_engine->getDeviceDelegat()) {
        GLWidgetManager::instance()->setSoftLimitMaximum(float(device->getAxisPosLimitPlus(0)),
                                                         float(device->getAxisPosLimitPlus(1)),
                                                         float(device->getAxisPosLimitPlus(2)));
    }
}

void MainWindow::axisPosLimitEnableChanged_SLOT(int axis, bool value)
{
    GLWidgetManager::instance()->axisPosLimitEnableChanged_SLOT(axis, value);
}

// The path-view manager takes the reference position and the trajectory points straight from
// the engine it is attached to; passing them on here as well would draw every point twice.
void MainWindow::refPositionChanged_SLOT(Vector6) { }
void MainWindow::trajpointsPut_SLOT(const TrajPointReports &) { }

void MainWindow::maxGraphVelocityChanged_SLOT(double value)
{
    GLWidgetManager::instance()->maxGraphVelocityChanged_SLOT(value);
}

void MainWindow::zPointColorMinChanged_SLOT(double value)
{
    GLWidgetManager::instance()->zPointColorMinChanged_SLOT(value);
}

void MainWindow::zPointColorMaxChanged_SLOT(double value)
{
    GLWidgetManager::instance()->zPointColorMaxChanged_SLOT(value);
}

// ---------------------------------------------------------------------------------------------
// PID tuning menus

void MainWindow::createPidManualTuningMenu(bool build)
{
    QMenu *configuration = m_menus.value(1);
    if (m_pidManualMenu) {
        m_pidManualMenu->clear();
        configuration->removeAction(m_pidManualMenu->menuAction());
        m_pidManualMenu->deleteLater();
        m_pidManualMenu = nullptr;
    }
    if (!build)
        return;
    DeviceDelegat *device = m_engine->getDeviceDelegat();
    const QList<MotionKitDescriptor> kits = device ? device->getMotionKits() : QList<MotionKitDescriptor>();
    m_pidManualMenu = new QMenu(this);
    m_pidManualMenu->setObjectName(QStringLiteral("menuPidManualTuning"));
    for (const MotionKitDescriptor &kit : kits) {
        QAction *entry = m_pidManualMenu->addAction(QString());
        entry->setData(QVariant::fromValue(kit));
        connect(entry, &QAction::triggered, this, &MainWindow::actionMKitPidCfgTriggered_SLOT);
    }
    configuration->addMenu(m_pidManualMenu);
    retranslatePidMenus();
}

void MainWindow::retranslatePidMenus()
{
    if (m_pidManualMenu) {
        m_pidManualMenu->setTitle(tr("PID Manual Tuning"));
        for (QAction *entry : m_pidManualMenu->actions())
            entry->setText(tr("MotionKit %1 PID").arg(entry->data().value<MotionKitDescriptor>().mkNr));
    }
    if (m_pidAutoMenu) {
        m_pidAutoMenu->setTitle(tr("PID Auto-Tuning"));
        for (QAction *entry : m_pidAutoMenu->actions())
            entry->setText(tr("Axis %1 PID Auto-Tuning").arg(axisIndexToName(entry->data().toInt())));
    }
}

void MainWindow::createPidAutoTuningMenu(bool build)
{
    QMenu *configuration = m_menus.value(1);
    if (m_pidAutoMenu) {
        m_pidAutoMenu->clear();
        configuration->removeAction(m_pidAutoMenu->menuAction());
        m_pidAutoMenu->deleteLater();
        m_pidAutoMenu = nullptr;
    }
    if (!build)
        return;
    m_pidAutoMenu = new QMenu(this);
    m_pidAutoMenu->setObjectName(QStringLiteral("menuPidAutoTuning"));
    for (int axis = 0; axis < 12; ++axis) {
        QAction *entry = m_pidAutoMenu->addAction(QString());
        entry->setData(axis);
        connect(entry, &QAction::triggered, this, &MainWindow::actionAxisPidAutoTuningTriggered_SLOT);
    }
    configuration->addMenu(m_pidAutoMenu);
    retranslatePidMenus();
}

MKitPidConfigWindow *MainWindow::motionKitPidWindow() const
{
    return m_mkitPidWindow;
}

AxisPidConfigWindow *MainWindow::axisAutotuningWindow() const
{
    return m_axisPidWindow;
}

void MainWindow::closePidWindows()
{
    // One tuning window at a time: both drive the same controller's kits, and an entry chosen
    // again opens its window anew instead of a second copy.
    if (m_mkitPidWindow) {
        m_mkitPidWindow->close();
        m_mkitPidWindow = nullptr;
    }
    if (m_axisPidWindow) {
        m_axisPidWindow->close();
        m_axisPidWindow = nullptr;
    }
}

void MainWindow::actionMKitPidCfgTriggered_SLOT()
{
    const auto *entry = qobject_cast<const QAction *>(sender());
    if (!entry)
        return;
    closePidWindows();
    // An entry whose data is no kit opens the window of a default kit, as the menus never make one.
    const QVariant entryData = entry->data();
    const MotionKitDescriptor kit = entryData.canConvert<MotionKitDescriptor>() ? entryData.value<MotionKitDescriptor>()
                                                                                : MotionKitDescriptor();
    auto *window = new MKitPidConfigWindow();
    m_mkitPidWindow = window;
    connect(window, &MKitPidConfigWindow::windowClosed_SIG, this, [this, window] {
        if (m_mkitPidWindow == window)
            m_mkitPidWindow = nullptr;
    });
    window->setupWidget(m_engine->getDeviceDelegat(), kit);
    window->show();
}

void MainWindow::actionAxisPidAutoTuningTriggered_SLOT()
{
    const auto *entry = qobject_cast<const QAction *>(sender());
    if (!entry)
        return;
    closePidWindows();
    const int axis = entry->data().toInt();
    DeviceDelegat *device = m_engine->getDeviceDelegat();
    auto *dialog = new AxisPidConfigWindow();
    m_axisPidWindow = dialog;
    connect(dialog, &AxisPidConfigWindow::windowClosed_SIG, this, [this, dialog] {
        if (m_axisPidWindow == dialog)
            m_axisPidWindow = nullptr;
    });
    // The request goes through the engine's autotuning act, so its checks apply and the
    // controller gets one request.
    auto *proxy = new AutotuningExeProxy(dialog, m_engine);
    connect(dialog, &AxisPidConfigWindow::startAutotuning_SIG, proxy, &AutotuningExeProxy::startAutotuning_SLOT);
    const double distance = device && device->getNativeUnits() == UNITS_INCH ? 0.3937007874015748 : 10.0;
    dialog->setupWidget(device, axis, axisIndexToName(axis), distance);
    dialog->show();
}

void MainWindow::executeAutotuning_SLOT(int, double, double)
{
    if (m_pidAutoMenu)
        m_pidAutoMenu->setEnabled(false);
    if (m_pidManualMenu)
        m_pidManualMenu->setEnabled(false);
}

void MainWindow::autotuningComplete_SLOT(int, bool)
{
    if (m_pidAutoMenu)
        m_pidAutoMenu->setEnabled(true);
    if (m_pidManualMenu)
        m_pidManualMenu->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Dark mode

void MainWindow::forceDarkModeChanged_SLOT(bool)
{
    const bool dark = m_engine->isDarkMode();
    qCDebug(lcMainWindow) << Q_FUNC_INFO << "force dark mode changed, isDarkMode:" << dark;
    if (dark) {
        QApplication::setPalette(darkPalette());
        qApp->setStyleSheet(QString::fromLatin1(kDarkStyleSheet));
    } else {
        QApplication::setPalette(QApplication::style()->standardPalette());
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        qApp->setStyleSheet(QString());
    }
    setScreenProperty("darkTheme", dark);
}

// ---------------------------------------------------------------------------------------------
// Tools and windows

void MainWindow::showSettingsWindow()
{
    if (m_engine->getState() != EStop) {
        warningMB(tr("Info"), tr("Device is not in E-STOP state."));
        return;
    }
    if (!m_configWindow) {
        if (!askPassword(PASSWORD_CONFIGURATION))
            return;
        m_configWindow = new ConfigWindow(this, m_engine);
        connect(m_configWindow, &ConfigWindow::windowWillBeClosed_SIG, this, &MainWindow::configWindowClosed_SLOT,
                Qt::UniqueConnection);
        m_configWindow->setModal(false);
        addPyActionsPage(m_configWindow, m_engine);
        // While the settings are open the operator's messages go to the log only.
        m_messages->setConfigWindow(m_configWindow);
    }
    m_configWindow->show();
}

void MainWindow::configWindowClosed_SLOT()
{
    m_configWindow = nullptr;
    m_messages->configWindowClosed_SLOT();
}

void MainWindow::backupButtonClicked_SLOT()
{
    Q_EMIT m_engine->writeConfigurationToConfigXml_SIG();
    auto *dialog = new BackupDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A restore replaces the whole profile: it takes the configuration password. It ends in a change
    // of profile, which the open settings window would outlive (as Change Profile says).
    dialog->restorePermitted = [this] {
        if (m_configWindow) {
            m_messages->warningOverSettings(tr("Warning"), QStringLiteral("Close settings window first."));
            return false;
        }
        return askPassword(PASSWORD_CONFIGURATION);
    };
    dialog->setModal(false);
    dialog->show();
}

void MainWindow::changeProfileButtonClicked_SLOT()
{
    // An open settings window belongs to the profile in use: left open over the next one, its
    // edits would be written into that profile's configuration. The operator closes it first; the
    // refusal is said although messages are otherwise held back while the settings are open.
    if (m_configWindow) {
        m_messages->warningOverSettings(tr("Warning"), QStringLiteral("Close settings window first."));
        return;
    }
    // The engine changes the profile only in E-stop and says so otherwise.
    if (questionMB(tr("Change profile"), tr("Change profile?"), false))
        Q_EMIT m_engine->changeProfile_SIG(false);
}

void MainWindow::setScreenButtonClicked_SLOT()
{
    if (action(QStringLiteral("actionOpenEdit_GUI"))->isChecked()) {
        infoMB(tr("Set screen"), tr("Finish edit GUI mode first."));
        return;
    }
    auto *dialog = new ScreensDialog(0, this, m_engine);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->show();
}

void MainWindow::reloadScreenButtonClicked_SLOT()
{
    if (action(QStringLiteral("actionOpenEdit_GUI"))->isChecked()) {
        infoMB(tr("Set screen"), tr("Finish edit GUI mode first."));
        return;
    }
    m_screenManager->reload();
}

void MainWindow::setScreenStarted_SLOT()
{
    auto *dialog = new SetScreenStatusDialog(m_screenManager, nullptr);
    dialog->setModal(false);
    dialog->show();
}

void MainWindow::guiEditOpenClicked_SLOT(bool)
{
    QAction *editor = action(QStringLiteral("actionOpenEdit_GUI"));
    const QSignalBlocker blocker(editor);
    if (m_screenManager->isEditMode())
        EditGuiDialog::instance()->bringToFront();
    else if (askPassword(PASSWORD_GUI_EDITOR))
        m_screenManager->openGuiMode();
    if (m_screenManager->isEditMode() && !EditGuiDialog::instance()->isVisible())
        EditGuiDialog::instance()->show();
    // The check mark says whether the screen is being edited, whatever was asked.
    editor->setChecked(m_screenManager->isEditMode());
}

void MainWindow::guiEditingCloseRequest_SLOT()
{
    endScreenEditing();
}

bool MainWindow::endScreenEditing()
{
    const bool ended = m_screenManager->closeGuiMode(false);
    QAction *editor = action(QStringLiteral("actionOpenEdit_GUI"));
    const QSignalBlocker blocker(editor);
    editor->setChecked(m_screenManager->isEditMode());
    return ended;
}

void MainWindow::actionShowScriptEditor_SLOT()
{
    showScriptEditor_SLOT(QString());
}

void MainWindow::showScriptEditor_SLOT(QString path)
{
    openScriptEditor(this, m_engine, path);
}

void MainWindow::actionStopAllScripts_SLOT()
{
    Q_EMIT m_engine->stopAct_SIG(StopActSource(ActSource(ActSourceType::stopAllScriptsButton, 0),
                                               ActSource(ActSourceType::none, 0), ActStopReason::none));
}

void MainWindow::zerbinIPMonitorActionTriggered_SLOT(bool)
{
    // One diagnostic window at a time: the entry raises the open one.
    if (m_diagWindow) {
        m_diagWindow->raise();
        m_diagWindow->activateWindow();
        return;
    }
    m_diagWindow = new DiagnosticWindow(m_engine->getDeviceDelegat(), nullptr);
    connect(m_diagWindow, &DiagnosticWindow::openDebugWindow_SIG, this, &MainWindow::openLogReceiverWindow_SLOT);
    connect(m_diagWindow, &DiagnosticWindow::closed_SIG, this, &MainWindow::diagWindowClosed_SLOT);
    m_diagWindow->show();
}

void MainWindow::diagWindowClosed_SLOT()
{
    m_diagWindow = nullptr;
}

void MainWindow::openLogReceiverWindow_SLOT()
{
    if (m_logReceiverWindow) {
        m_logReceiverWindow->raise();
        return;
    }
    m_logReceiverWindow = new ZerbinLogReceiverWindow(nullptr);
    connect(m_logReceiverWindow, SIGNAL(closed_SIG()), this, SLOT(logReceiverWindowClosed_SLOT()));
    m_logReceiverWindow->show();
}

void MainWindow::logReceiverWindowClosed_SLOT()
{
    m_logReceiverWindow = nullptr;
}

void MainWindow::actionShowDebugConsole_SLOT()
{
    if (m_debugConsole)
        return;
    m_debugConsole = new DebugConsoleWindow(this, m_engine);
    connect(m_debugConsole, SIGNAL(destroyed(QObject *)), this, SLOT(debugConsoleWindowClosed_SLOT()));
    m_debugConsole->show();
}

void MainWindow::debugConsoleWindowClosed_SLOT()
{
    m_debugConsole = nullptr;
}

void MainWindow::actionParamsTable_SLOT()
{
    if (m_paramsDialog)
        return;
    m_paramsDialog = new ParamsDialog(this, m_engine);
    m_paramsDialog->setAttribute(Qt::WA_DeleteOnClose);
    // finished, not only rejected: however it was closed, the next command opens a new one.
    connect(m_paramsDialog, SIGNAL(finished(int)), this, SLOT(paramsDialogClosed_SLOT()));
    m_paramsDialog->show();
}

void MainWindow::paramsDialogClosed_SLOT()
{
    m_paramsDialog = nullptr;
}

void MainWindow::actionMakeObjectsDebugFile_SLOT()
{
    if (!ObjectsDebugger::isOn()) {
        infoMB(QStringLiteral("Info"), QStringLiteral("Objects Debugget is off."));
        return;
    }
    QMessageBox box;
    box.setObjectName(QStringLiteral("objectsDebugFileChoice"));
    box.setText(tr("Make debug file for objects:"));
    QPushButton *all = box.addButton(tr("All (") + QString::number(ObjectsDebugger::debugsCount()) + QLatin1Char(')'),
                                     QMessageBox::YesRole);
    QPushButton *active = box.addButton(tr("Just active (") + QString::number(ObjectsDebugger::activeDebugsCount())
                                                + QLatin1Char(')'),
                                        QMessageBox::ActionRole);
    box.addButton(tr("Close"), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() != all && box.clickedButton() != active)
        return;
    const bool withInactive = box.clickedButton() == all;
    checkFreeThreads(QString::fromLatin1(Q_FUNC_INFO));
    // The writer holds the registry for the whole file; the GUI thread does not wait for it.
    Engine *engine = m_engine;
    QThreadPool::globalInstance()->start([engine, withInactive] {
        const QString message = ObjectsDebugger::makeDebugFile(withInactive);
        Q_EMIT engine->info_SIG(message);
    });
}

void MainWindow::actionAboutClicked_SLOT()
{
    if (AboutWindow::getInstancesCount() != 0) {
        if (AboutWindow *open = AboutWindow::getInstance())
            open->raise();
        return;
    }
    (new AboutWindow(this))->show();
}

void MainWindow::generatingTestPointsStarted_SLOT(TestType type)
{
    // The program-time calculation after every load (type 1) shows nothing.
    if (type != TestTimeWithPreview && type != TestPlanner)
        return;
    auto *dialog = new TestStatusDialog(this, m_engine);
    dialog->setModal(true);
    dialog->show();
}

void MainWindow::generatingTestPointsFinished_SLOT(TestType type, bool stopped)
{
    // The chart of a planner test opens also after a stopped run: what was planned until then is
    // what the operator wants to see. A stopped engine has no data and nothing opens.
    if (type == TestPlanner) {
        qCInfo(lcMainWindow) << "planner test finished, stopped:" << stopped;
        openTesterChartDialog(m_engine, this);
    }
}

void MainWindow::configCamInterpreter_SLOT(ConfigList *config)
{
    // The dialog takes the tree; Load has the engine apply the settings and load the cam file.
    Engine *engine = m_engine;
    auto *dialog = new ConfigCamInterpDialog(
            config,
            [engine](ConfigList *tree) {
                if (engine)
                    engine->applyCamInterpreterConfig(tree);
            },
            this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

void MainWindow::showGraphDbg_SLOT()
{
    // One counters graph at a time; a script's request to stop the debug graph reaches it.
    if (isDiagGraphOpen())
        return;
    auto *graph = new DiagGraph(this);
    graph->setModal(false);
    connect(this, &MainWindow::stopDbgGraph_SIG, graph, &DiagGraph::stopGraph_SLOT, Qt::UniqueConnection);
    graph->show();
}
