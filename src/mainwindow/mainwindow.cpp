#include "mainwindow/mainwindow.h"
#include "base/programclock.h"
#include "base/ui/windowfit.h"
#include "config/datapaths.h"
#include "device/ui/firmwareuploaddialog.h"
#include "diagnostics/objectsdebugger.h"
#include "diagnostics/ui/modfmwuploaddialog.h"
#include "diagview/diagnosticwindow.h"
#include "editors/editorentries.h"
#include "keys/keylayer.h"
#include "mainwindow/actdialog.h"
#include "mainwindow/controllerconnectionreports.h"
#include "mainwindow/controllerfaultreports.h"
#include "mainwindow/debugconsolewindow.h"
#include "mainwindow/deviceselectiondialog.h"
#include "mainwindow/logreceiverwindow.h"
#include "mainwindow/mainwindowlog.h"
#include "mainwindow/multimessagebox.h"
#include "mainwindow/operatormessages.h"
#include "mainwindow/pythonpath.h"
#include "mainwindow/screenminimum.h"
#include "mainwindow/startwindows.h"
#include "mainwindow/statusbarwidget.h"
#include "params/ui/paramsdialog.h"
#include "params/ui/toolstabledialog.h"
#include "pathview/glwidgetmanager.h"
#include "screen/openfiletoolbuttonmanager.h"
#include "screen/screenmanager.h"
#include "screeneditor/editguidialog.h"
#include "settings/workoffsets.h"
#include "trajectory/ui/starttrajdialog.h"

#include "config/datapaths.h"
#include "device/devicedelegat.h"
#include "engine/acterror.h"
#include "engine/engine.h"
#include "params/params.h"
#include "screen/mainwindowdelegate.h"
#include "screen/openfiletoolbuttonmanager.h"
#include "scripting/pythonmodules.h"
#include "scripting/pythonslot.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QWheelEvent>

namespace {

// The windows that made the engine-side connections (MainWindow::createInputConnections), one
// per engine; a destroyed window drops out of the list by itself.
QList<QPointer<MainWindow>> g_connectedWindows;

const char kIconLoad[] = ":/gfx/HugeBlackIcons/PNG/48/146115 - document documents extension file files folder ope.png";
const char kIconEdit[] = ":/gfx/HugeBlackIcons/PNG/48/146141 - document edit file note notes paper pen pencil pla.png";
const char kIconQuit[] = ":/gfx/HugeBlackIcons/PNG/48/146099 - arrow close door exit go log logout out outside si.png";
const char kIconSettings[]
        = ":/gfx/HugeBlackIcons/PNG/48/146125 - application applications configuration configure c.png";
const char kIconProfile[]
        = ":/gfx/HugeBlackIcons/PNG/256/146126 - electricity energy off on power shut shutdown swit.png";
const char kIconBackup[]
        = ":/gfx/HugeBlackIcons/PNG/48/146106 - all all reports chart charts diagram document docu.png";
const char kIconScript[]
        = ":/gfx/HugeBlackIcons/PNG/48/146139 - agree agreement business change check contract con.png";
const char kIconMonitor[]
        = ":/gfx/HugeBlackIcons/PNG/48/146137 - explore explorer find locate lookup magnifying gla.png";
const char kIconConsole[]
        = ":/gfx/HugeBlackIcons/PNG/128/146088 - about explore explorer eye find in information mag.png";
const char kIconTable[] = ":/gfx/HugeBlackIcons/PNG/48/146118 - config control document documents extension file p.png";
const char kIconAbout[] = ":/gfx/HugeBlackIcons/PNG/48/146091 - about faq help information mark query question sup.png";

// The window's first size, made smaller where the screen is.
constexpr QSize kFirstSize(1546, 966);

} // namespace

MainWindow::MainWindow(QWidget *parent, Engine *engine) : QMainWindow(parent)
{
    programTimerStart();
    ObjectsDebugger::loadSettings();
    buildForm();
    MainWindowDelegate::getInstance()->setMainWindow(this);

    m_languageCode = QSettings().value(QStringLiteral("language")).toString();
    if (m_languageCode.isEmpty())
        m_languageCode = QLocale::system().name().left(2);

    setCentralWidget(createCentralArea());
    setContextMenuPolicy(Qt::NoContextMenu);
    m_engine = engine ? engine : Engine::getInstance();

    m_messages = new OperatorMessages(this, this);
    m_faultReports = new ControllerFaultReports(m_engine->getDeviceDelegat(), m_messages, this);
    m_connectionReports = new ControllerConnectionReports(m_engine, m_messages, this);
    m_deviceSelection = std::make_shared<DeviceSelectionDialog>(m_engine, this);
    m_deviceSelection->setWindowModality(Qt::WindowModal);
    m_deviceSelection->setModal(true);
    m_connectionReports->setSelectionDialog(m_deviceSelection.get());
    m_connectionReports->setFirmwareUploader(&runFirmwareUpload);
    // The operator screen replaces the empty central area once its set-up has run.
    m_screenManager = new ScreenManager(m_screenHost, m_engine, this);

    createInputConnections();
    createActionConnections();
    connectOperatorTools();
    createLanguageMenu(m_languageCode);
    connect(m_deviceSelection.get(), &DeviceSelectionDialog::requestDefaultDeviceMac_SIG, m_engine,
            &Engine::requestDefaultDeviceMac_SIG);
    connect(m_deviceSelection.get(), &DeviceSelectionDialog::setDefaultDeviceMac_SIG, m_engine,
            &Engine::setDefaultDeviceMac_SIG);
    connect(m_engine, &Engine::emitDefaultDeviceMac_SIG, m_deviceSelection.get(),
            &DeviceSelectionDialog::setDefaultDeviceMac_SLOT);
    connect(m_connectionReports, &ControllerConnectionReports::verMismatchMsgBoxResult_SIG, this,
            &MainWindow::verMismatchMsgBoxResult_SIG);
    connect(m_connectionReports, &ControllerConnectionReports::firmwareUploadFailed_SIG, this,
            &MainWindow::firmwareUploadFailed_SIG);
    connect(this, &MainWindow::setProfile_SIG, m_engine, &Engine::setProfile_SIG);

    m_statusBarWidget = new StatusBarWidget(this, m_engine);
    statusBar()->addWidget(m_statusBarWidget, 0);
    // The screen on display once a set-up has run, rather than the engine's announcement: the
    // engine announces its screen only once a controller has been chosen, while the screen is
    // shown from the start; a screen that does not load leaves another one on display; and one
    // announced while the screen is edited waits for the end of editing.
    disconnect(m_engine, SIGNAL(screenChanged_SIG(QString)), m_statusBarWidget, SLOT(screenChanged_SLOT(QString)));
    connect(m_screenManager, &ScreenManager::setScreenFinished_SIG, m_statusBarWidget, [this] {
        const QString shown = m_screenManager->screenOnDisplay();
        if (!shown.isEmpty())
            m_statusBarWidget->screenChanged_SLOT(shown);
    });

    m_screenHost->screen = [this] {
        return m_screenManager ? m_screenManager->screenWidget() : nullptr;
    };

    buildControlsDisableTable();
    stateChanged_SLOT(m_engine->getState());
    Q_EMIT emitLastUsedGCodeList_SIG();

    // Nothing of the window is usable until a controller has been chosen (or the choice declined);
    // the windows the start shows meanwhile (the controller selection among them) are.
    keepStartWindowsUsable(this);
    setEnabled(false);
    connect(m_deviceSelection.get(), &QDialog::finished, this, [this] { setEnabled(true); });

    windowfit::installScreenGuard();
    // The settings window and the other windows held above this one leave the screen's E-stop in
    // sight: the part of it the operator sees, while this window is shown.
    windowfit::keepInSight(this, [this] {
        QRect inSight;
        if (!isVisible() || isMinimized() || !m_screenManager)
            return inSight;
        for (QWidget *estop : m_screenManager->estopButtons()) {
            const QRect seen = estop->isVisible() ? estop->visibleRegion().boundingRect() : QRect();
            if (!seen.isEmpty())
                inSight |= QRect(estop->mapToGlobal(seen.topLeft()), seen.size());
        }
        return inSight;
    });

    m_graphShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+G")), this);
    m_graphShortcut->setContext(Qt::WindowShortcut);
    connect(m_graphShortcut, &QShortcut::activated, this, &MainWindow::showGraphDbg_SLOT);

    setScreenProperty("darkTheme", m_engine->isDarkMode());
    const DeviceDelegat *facade = m_engine->getDeviceDelegat();
    setScreenProperty("connected", facade && facade->isConnected());
    // Held from the start, so that the Start's announcement of the pause it holds styles nothing
    // again (a screen styled again is painted whole, the path view drawn whole, as the operator
    // waits for the Start).
    setScreenProperty("pause", m_engine->isPauseOn());
    keylayer::install(m_engine);
}

MainWindow::~MainWindow()
{
    // The window's children go after its own parts: a path view going mid-rebuild ends the views'
    // round from its destructor, and the engine may report meanwhile. No report reaches the
    // window from here on, nor one already queued for it.
    disconnect(GLWidgetManager::instance(), nullptr, this, nullptr);
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    for (QMenu *menu : m_menus) {
        if (menu->objectName() != QLatin1String("menuLanguage"))
            continue;
        for (QAction *language : menu->actions()) {
            if (language->isChecked())
                QSettings().setValue(QStringLiteral("language"), language->data());
        }
    }
    qCDebug(lcMainWindow) << "~mainWindow";
    EditGuiDialog::destroyInstance();
    // The controller log window is top-level: it goes with the window.
    delete m_logReceiverWindow;
    // So is the diagnostic window.
    delete m_diagWindow;
    // And the work offsets window, kept for the whole run.
    delete m_workOffsets;
    // The dialog is a child of the window: it goes before the window's children are deleted.
    m_deviceSelection.reset();
}

QAction *MainWindow::addAction(QMenu *menu, const char *objectName, const char *iconPath)
{
    auto *a = new QAction(this);
    a->setObjectName(QString::fromLatin1(objectName));
    if (iconPath)
        a->setIcon(QIcon(QString::fromUtf8(iconPath)));
    menu->addAction(a);
    m_actions.insert(a->objectName(), a);
    return a;
}

void MainWindow::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MainWindow"));
    resize(windowfit::boundedSize(this, kFirstSize));
    setFocusPolicy(Qt::StrongFocus);

    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    setMenuBar(bar);
    const char *const menuNames[]
            = {"menuFile", "menuConfiguration", "menuMacro", "menuDiagnostic", "menuLanguage", "menuHelp"};
    for (const char *name : menuNames) {
        auto *menu = new QMenu(bar);
        menu->setObjectName(QString::fromLatin1(name));
        bar->addMenu(menu);
        m_menus << menu;
    }
    QMenu *file = m_menus[0], *config = m_menus[1], *macro = m_menus[2], *diag = m_menus[3], *help = m_menus[5];

    addAction(file, "actionLoad_G_Code", kIconLoad);
    addAction(file, "actionEdit", kIconEdit);
    addAction(file, "actionClose_G_code");
    addAction(file, "actionRecentFiles")->setMenu(OpenFileToolButtonManager::getInstance()->menu());
    file->addSeparator();
    addAction(file, "actionQuit", kIconQuit);

    addAction(config, "actionSettings", kIconSettings);
    addAction(config, "actionChangeProfile", kIconProfile);
    addAction(config, "actionBackup", kIconBackup);
    addAction(config, "actionSetScreen");
    addAction(config, "actionReloadScreen");
    addAction(config, "actionSetPythonPath");
    addAction(config, "actionOpenEdit_GUI")->setCheckable(true);
    addAction(config, "actionCloseEdit_GUI");
    addAction(config, "actionDevice_Selection");
    addAction(config, "actionWorkOffsets");

    addAction(macro, "actionShowScriptEditor", kIconScript);
    addAction(macro, "actionStopAllScripts");

    addAction(diag, "actionZERBIN_IP_Monitor", kIconMonitor);
    addAction(diag, "actionShowDebugConsole", kIconConsole);
    addAction(diag, "actionParameters_table", kIconTable);
    addAction(diag, "actionActions_table");
    addAction(diag, "actionMakeObjectsDebugFile");
    addAction(diag, "actionTimersDebug");

    addAction(help, "actionAbout", kIconAbout);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("statusBar"));
    status->setSizeGripEnabled(false);
    setStatusBar(status);
    retranslateForm();
}

void MainWindow::retranslateForm()
{
    setWindowTitle(tr("Kestrin™"));
    const struct
    {
        const char *name;
        const char *text;
        const char *tip;
    } texts[] = {
            {"actionLoad_G_Code", QT_TR_NOOP("Open"), nullptr},
            {"actionEdit", QT_TR_NOOP("Edit"), nullptr},
            {"actionClose_G_code", QT_TR_NOOP("Close G-code"), nullptr},
            {"actionRecentFiles", QT_TR_NOOP("Recent Files"), nullptr},
            {"actionQuit", QT_TR_NOOP("Quit"), nullptr},
            {"actionSettings", QT_TR_NOOP("Settings"), nullptr},
            {"actionChangeProfile", QT_TR_NOOP("Change Profile"), QT_TR_NOOP("Change Configuration Profile")},
            {"actionBackup", QT_TR_NOOP("Backup"), nullptr},
            {"actionSetScreen", QT_TR_NOOP("Set screen"), nullptr},
            {"actionReloadScreen", QT_TR_NOOP("Reload screen"), nullptr},
            {"actionSetPythonPath", QT_TR_NOOP("Set Python Path"), nullptr},
            {"actionOpenEdit_GUI", QT_TR_NOOP("Open GUI editor"), nullptr},
            {"actionCloseEdit_GUI", QT_TR_NOOP("Close GUI editor"), nullptr},
            {"actionDevice_Selection", QT_TR_NOOP("Device Selection"), QT_TR_NOOP("Show Device Selection Dialog")},
            {"actionWorkOffsets", QT_TR_NOOP("Work offsets"), QT_TR_NOOP("Show the work coordinate systems")},
            {"actionShowScriptEditor", QT_TR_NOOP("Show Script Editor"), nullptr},
            {"actionStopAllScripts", QT_TR_NOOP("Stop all scripts"), nullptr},
            {"actionZERBIN_IP_Monitor", QT_TR_NOOP("Zerbin/IP Monitor"), QT_TR_NOOP("Open Zerbin/IP Monitor Window")},
            {"actionShowDebugConsole", QT_TR_NOOP("Show Debug Console"), QT_TR_NOOP("Show Debug Console Window")},
            {"actionParameters_table", QT_TR_NOOP("Parameters table"), nullptr},
            {"actionActions_table", QT_TR_NOOP("Actions table"), nullptr},
            {"actionMakeObjectsDebugFile", QT_TR_NOOP("Make objects debug file"), nullptr},
            {"actionTimersDebug", QT_TR_NOOP("Timers debug"), QT_TR_NOOP("Reset the timers of the debug registry")},
            {"actionAbout", QT_TR_NOOP("About"), nullptr},
    };
    for (const auto &t : texts) {
        QAction *a = m_actions.value(QString::fromLatin1(t.name));
        a->setText(tr(t.text));
        a->setToolTip(t.tip ? tr(t.tip) : a->text());
    }
    const char *const titles[] = {QT_TR_NOOP("File"),       QT_TR_NOOP("Configuration"), QT_TR_NOOP("Macro"),
                                  QT_TR_NOOP("Diagnostic"), QT_TR_NOOP("Language"),      QT_TR_NOOP("Help")};
    for (int i = 0; i < m_menus.size(); ++i)
        m_menus[i]->setTitle(tr(titles[i]));
    // The menus and windows the window makes beside its form, which live on through a change of
    // language.
    retranslatePidMenus();
    if (m_workOffsets)
        m_workOffsets->setWindowTitle(tr("Work offsets"));
}

QAction *MainWindow::action(const QString &objectName) const
{
    return m_actions.value(objectName);
}

QWidget *MainWindow::createCentralArea()
{
    // The operator screen is laid out in a scroll area: a screen taller or wider than the
    // screen's available area scrolls instead of growing the window past the screen's edges,
    // where its menus and E-stop could no longer be reached.
    auto *central = new QScrollArea(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    central->setFrameShape(QFrame::NoFrame);
    central->setWidgetResizable(true);
    central->setFocusPolicy(Qt::NoFocus);
    // Holds the operator screen once the screen manager places it here; below the size the screen
    // needs to show its widgets' contents whole, the screen scrolls.
    m_screenHost = new ScreenHost;
    central->setWidget(m_screenHost);
    return central;
}

void MainWindow::setScreenProperty(const char *name, const QVariant &value)
{
    m_screenProperties.insert(QString::fromLatin1(name), value);
    if (m_screenManager)
        m_screenManager->setProperty(QByteArray(name), value);
    if (QWidget *central = centralWidget()) {
        central->setProperty(name, value);
        for (QWidget *w : central->findChildren<QWidget *>())
            w->setProperty(name, value);
    }
}

// ---------------------------------------------------------------------------------------------
// Wiring

void MainWindow::createInputConnections()
{
    g_connectedWindows.removeAll(QPointer<MainWindow>());
    for (const QPointer<MainWindow> &window : qAsConst(g_connectedWindows)) {
        if (window->m_engine == m_engine) {
            qCWarning(lcMainWindow) << Q_FUNC_INFO << "Connections already done!";
            return;
        }
    }
    g_connectedWindows << this;
    Params *params = m_engine->getParams();
    DeviceDelegat *device = m_engine->getDeviceDelegat();

    if (device) {
        connect(device, &DeviceDelegat::executeAutotuning_SIG, this, &MainWindow::executeAutotuning_SLOT);
        connect(device, &DeviceDelegat::autotuningComplete_SIG, this, &MainWindow::autotuningComplete_SLOT);
        connect(device, &DeviceDelegat::axisEnableChanged_SIG, this, &MainWindow::axisEnableChanged_SLOT);
        connect(device, &DeviceDelegat::axisHomingStatusChanged_SIG, this, &MainWindow::axisHomingStatusChanged_SLOT);
        connect(device, &DeviceDelegat::axisPosLimitEnableChanged_SIG, this,
                &MainWindow::axisPosLimitEnableChanged_SLOT);
        connect(device, &DeviceDelegat::axisPosLimitMinusChanged_SIG, this, &MainWindow::axisPosLimitMinusChanged_SLOT);
        connect(device, &DeviceDelegat::axisPosLimitPlusChanged_SIG, this, &MainWindow::axisPosLimitPlusChanged_SLOT);
        connect(device, &DeviceDelegat::connectionFinished_SIG, this, &MainWindow::deviceConnectionFinished_SLOT);
        connect(device, &DeviceDelegat::ctrlEnableResultReceived_SIG, this, &MainWindow::ctrlEnableResultReceived_SLOT);
        connect(device, &DeviceDelegat::ctrlStateChanged_SIG, this, &MainWindow::ctrlStateChanged_SLOT);
        connect(device, &DeviceDelegat::modUploadStarted_SIG, this, &MainWindow::modFmwUploadStarted_SLOT);
        // The screen's "connected" property: what shows machine values can look stale without a
        // controller.
        connect(device, &DeviceDelegat::deviceDisconnected_SIG, this,
                [this] { setScreenProperty("connected", false); });
    }

    Engine *e = m_engine;
    connect(e, &Engine::assertInfoReceived_SIG, this, &MainWindow::assertInfoReceived_SLOT);
    connect(e, &Engine::configCamInterpreter_SIG, this, &MainWindow::configCamInterpreter_SLOT);
    connect(e, &Engine::connectionLost_SIG, this, &MainWindow::connectionLost_SLOT);
    connect(e, &Engine::connectionFailed_SIG, this, &MainWindow::connectionFailed_SLOT);
    connect(e, &Engine::editGCode_SIG, this, &MainWindow::actionEditGCodeClicked_SLOT);
    connect(e, &Engine::emcyHomingError_SIG, this, &MainWindow::emcyHomingError_SLOT);
    connect(e, &Engine::gcodeDataLoaded_SIG, this, &MainWindow::onGcodeDataChanged_SLOT);
    connect(e, &Engine::gcodeFileClosed_SIG, this, &MainWindow::gcodeFileClosed_SLOT);
    connect(e, &Engine::generatingTestPointsFinished_SIG, this, &MainWindow::generatingTestPointsFinished_SLOT);
    connect(e, &Engine::generatingTestPointsStarted_SIG, this, &MainWindow::generatingTestPointsStarted_SLOT);
    connect(e, &Engine::hfInfoReceived_SIG, this, &MainWindow::hfInfoReceived_SLOT);
    connect(e, &Engine::info_SIG, this, &MainWindow::info_SLOT);
    connect(e, &Engine::lastUsedGCodeList_SIG, this, &MainWindow::lastUsedGCodeList_SLOT);
    // The engine side waits until the window has taken note of the load; it never emits this
    // from the GUI thread.
    connect(e, &Engine::loadingGCodeFileStarted_SIG, this, &MainWindow::loadingGCodeFileStarted_SLOT,
            Qt::BlockingQueuedConnection);
    connect(e, &Engine::longOperationFinished_SIG, this, &MainWindow::longOperationFinished_SLOT);
    connect(e, &Engine::longOperationStarted_SIG, this, &MainWindow::longOperationStarted_SLOT);
    connect(e, &Engine::pauseStateChanged_SIG, this, &MainWindow::pauseStateChanged_SLOT);
    connect(e, &Engine::rotAxisChanged_SIG, this, &MainWindow::rotAxisChanged_SLOT);
    connect(e, &Engine::showProfilesDialog_SIG, this, &MainWindow::showProfilesDialog_SLOT);
    connect(e, &Engine::showSTMDialog_SIG, this, &MainWindow::showSTMDialog_SLOT);
    connect(e, &Engine::stateChanged_SIG, this, &MainWindow::stateChanged_SLOT);
    connect(e, &Engine::stopDbgGraph_SIG, this, &MainWindow::stopDbgGraph_SIG);
    connect(e, &Engine::trajpointsPut_SIG, this, &MainWindow::trajpointsPut_SLOT);
    connect(e, &Engine::uploadFirmware_SIG, this, &MainWindow::uploadFirmware_SLOT);
    connect(e, &Engine::verMismatchMsgBoxShow_SIG, this, &MainWindow::verMismatchMsgBoxShow_SLOT);
    connect(e, &Engine::warning_SIG, this, &MainWindow::warning_SLOT);
    connect(e, &Engine::fileChanged_SIG, this, &MainWindow::fileChanged_SLOT);
    connect(e, &Engine::forceDarkModeChanged_SIG, this, &MainWindow::forceDarkModeChanged_SLOT);
    connect(e, &Engine::maxGraphVelocityChanged_SIG, this, &MainWindow::maxGraphVelocityChanged_SLOT);
    connect(e, &Engine::zPointColorMinChanged_SIG, this, &MainWindow::zPointColorMinChanged_SLOT);
    connect(e, &Engine::zPointColorMaxChanged_SIG, this, &MainWindow::zPointColorMaxChanged_SLOT);
    OpenFileToolButtonManager *recent = OpenFileToolButtonManager::getInstance();
    connect(recent, &OpenFileToolButtonManager::open, this, &MainWindow::onOpenGCodeClicked);
    if (recent->menu())
        connect(recent->menu(), &QMenu::triggered, this, &MainWindow::lastSelectedGCodeFileChosen_SLOT);

    if (params) {
        connect(params, &Params::refPositionChanged_SIG, this, &MainWindow::refPositionChanged_SLOT);
        connect(params, QOverload<const Vector6 &>::of(&Params::workOffsetChanged_SIG), this,
                &MainWindow::workOffsetChanged_SLOT);
    }

    // The path views' rebuilds are long operations for the window's controls as the engine's are.
    GLWidgetManager *views = GLWidgetManager::instance();
    connect(views, &GLWidgetManager::longOperationFinished_SIG, this, &MainWindow::longOperationFinished_SLOT);
    connect(views, &GLWidgetManager::longOperationStarted_SIG, this, &MainWindow::longOperationStarted_SLOT);
}

void MainWindow::createActionConnections()
{
    connect(this, &MainWindow::emitLastUsedGCodeList_SIG, m_engine, &Engine::emitLastUsedGCodeList_SIG);
    connect(this, &MainWindow::firmwareUploadFailed_SIG, m_engine, &Engine::connectionFailed_SLOT);
    connect(this, &MainWindow::verMismatchMsgBoxResult_SIG, m_engine, &Engine::verMismatchMsgBoxResult_SLOT);

    auto on = [this](const char *name) {
        return m_actions.value(QString::fromLatin1(name));
    };
    connect(on("actionAbout"), &QAction::triggered, this, &MainWindow::actionAboutClicked_SLOT);
    connect(on("actionActions_table"), &QAction::triggered, this, &MainWindow::actionActionsTable_SLOT);
    connect(on("actionBackup"), &QAction::triggered, this, &MainWindow::backupButtonClicked_SLOT);
    connect(on("actionZERBIN_IP_Monitor"), &QAction::triggered, this, &MainWindow::zerbinIPMonitorActionTriggered_SLOT);
    connect(on("actionChangeProfile"), &QAction::triggered, this, &MainWindow::changeProfileButtonClicked_SLOT);
    connect(on("actionCloseEdit_GUI"), &QAction::triggered, this, &MainWindow::guiEditingCloseRequest_SLOT);
    connect(on("actionClose_G_code"), &QAction::triggered, m_engine, &Engine::closeGCodeFile_SIG);
    connect(on("actionEdit"), &QAction::triggered, this, &MainWindow::actionEditGCodeClicked_SLOT);
    connect(on("actionLoad_G_Code"), &QAction::triggered, this, &MainWindow::onOpenGCodeClicked);
    connect(on("actionMakeObjectsDebugFile"), &QAction::triggered, this, &MainWindow::actionMakeObjectsDebugFile_SLOT);
    connect(on("actionOpenEdit_GUI"), &QAction::triggered, this, &MainWindow::guiEditOpenClicked_SLOT);
    connect(on("actionParameters_table"), &QAction::triggered, this, &MainWindow::actionParamsTable_SLOT);
    connect(on("actionQuit"), &QAction::triggered, this, &MainWindow::onActionQuitTriggered);
    connect(on("actionReloadScreen"), &QAction::triggered, this, &MainWindow::reloadScreenButtonClicked_SLOT);
    connect(on("actionSetPythonPath"), &QAction::triggered, this, &MainWindow::setPythonPathButtonClicked_SLOT);
    connect(on("actionSetScreen"), &QAction::triggered, this, &MainWindow::setScreenButtonClicked_SLOT);
    connect(on("actionSettings"), &QAction::triggered, this, &MainWindow::showSettingsWindow);
    connect(on("actionShowDebugConsole"), &QAction::triggered, this, &MainWindow::actionShowDebugConsole_SLOT);
    connect(on("actionShowScriptEditor"), &QAction::triggered, this, &MainWindow::actionShowScriptEditor_SLOT);
    connect(on("actionStopAllScripts"), &QAction::triggered, this, &MainWindow::actionStopAllScripts_SLOT);
    connect(on("actionDevice_Selection"), &QAction::triggered, this, &MainWindow::deviceSelectionActionTriggered_SLOT);
    connect(on("actionWorkOffsets"), &QAction::triggered, this, &MainWindow::showWorkOffsets_SLOT);
    connect(on("actionTimersDebug"), &QAction::triggered, this, &MainWindow::showTimerDbg_SLOT);
}

// ---------------------------------------------------------------------------------------------
// Start, profile change, close

bool MainWindow::checkPython()
{
    // A failed check says what failed and offers to run it again at once: a busy computer may
    // have kept the interpreter from starting in time, and an interpreter installed meanwhile
    // needs no restart of the program.
    for (;;) {
        // Scripts import the program's modules from the folder of the started file.
        guardPythonModules(defaultScriptsDir());
        if (!currentProfileName().isEmpty())
            guardPythonModules(profileScriptsDir());
        if (!pythonpath::ensurePathFile(pythonInstallationPathFile(), pythonpath::defaultInterpreter())) {
            warningMB(tr("Python"), tr("Python problem. Can't write python installation path file."));
            qCWarning(lcMainWindow) << "Can't write python installation path file";
            return false;
        }
        const QString failure = pythonCheckFailure();
        if (failure.isEmpty())
            return true;
        qCWarning(lcMainWindow).noquote() << "Python check failed:" << failure;
        // The failure's text ends with its own way on: one instruction, where one helps.
        if (!m_messages->retryMB(tr("Python"), failure))
            return false;
    }
}

QString MainWindow::pythonCheckFailure()
{
    const QString interpreter = readPythonInstallationPath();
    const QString shownInterpreter = interpreter.isEmpty() ? tr("(none)") : interpreter;
    // What keeps any script from starting is said at once, without the engine's wait for a script
    // that cannot come.
    if (pythonpath::findInterpreter(interpreter).isEmpty())
        return tr("The Python interpreter was not found: %1 (named in %2).\nInstall Python 3, or choose its "
                  "interpreter with Configuration > Set Python Path.")
                .arg(shownInterpreter, QDir::toNativeSeparators(pythonInstallationPathFile()));
    if (!QFileInfo(testScriptPath()).isFile())
        return tr("The program's Python test script is missing: %1.\nThe program's installation is incomplete: "
                  "build or install it again.")
                .arg(QDir::toNativeSeparators(testScriptPath()));
    if (!m_pythonCheckConnected) {
        // The engine starts its test script in its own thread while the window waits.
        connect(this, &MainWindow::checkPython_SIG, m_engine, &Engine::checkPythonInstallation_SLOT,
                m_engine->thread() == thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
        m_pythonCheckConnected = true;
    }
    Q_EMIT checkPython_SIG(ActSource(ActSourceType::mainWindowCheckPython, 0));
    const ActError::Code result = m_engine->getPythonCheckResult();
    switch (result) {
    case ActError::Ok:
        return QString();
    case ActError::ScriptCantStart:
        return tr("The Python interpreter %1 did not start the test script within %2 s: the computer may be "
                  "busy, or the interpreter cannot run the program's script modules.\nRetry the check, or "
                  "choose another interpreter with Configuration > Set Python Path.")
                .arg(shownInterpreter)
                .arg(Python::kStartWaitMs / 1000);
    case ActError::ScriptNonZeroExit:
        return tr("The test script %1 ended with an error under the Python interpreter %2: the interpreter "
                  "cannot run the program's scripts (Diagnostic > Show Debug Console shows what the script "
                  "wrote).\nChoose another interpreter with Configuration > Set Python Path.")
                .arg(QDir::toNativeSeparators(testScriptPath()), shownInterpreter);
    default:
        return tr("The Python check could not run: %1").arg(actErrorText(result));
    }
}

void MainWindow::start_SLOT()
{
    // The profile's configuration before the Python check: its configuration password guards
    // every entry the window offers once the check has failed (Set Python Path among them, which
    // names the program every script runs under), and the settings show and keep the profile's
    // values, not built-in ones or those of the profile before. Until it is in force the window
    // takes no input (after a profile change as at the program's start).
    setEnabled(false);
    loadProfileConfiguration();
    if (!checkPython()) {
        setEnabled(true);
        return;
    }
    startWithConfiguration();
}

void MainWindow::loadProfileConfiguration()
{
    // Its Python actions may run scripts as soon as it is applied: the modules they import are
    // in the profile's scripts folder first.
    guardPythonModules(defaultScriptsDir());
    if (!currentProfileName().isEmpty())
        guardPythonModules(profileScriptsDir());
    QEventLoop loop;
    connect(m_engine, &Engine::setConfigFromXmlCompleted_SIG, &loop, &QEventLoop::quit);
    Q_EMIT m_engine->setConfigurationFromConfigXml_SIG();
    loop.exec();
}

void MainWindow::startWithConfiguration()
{
    if (QAction *python = action(QStringLiteral("actionSetPythonPath")))
        python->setEnabled(false);
    // The profile's screen, when the data root has screens (a bare data root keeps the empty
    // central area rather than warning about a missing screen).
    if (QDir(screensDir()).exists())
        m_screenManager->executeScreen(false);
    showControllerSelection();
}

void MainWindow::showControllerSelection()
{
    m_deviceSelection->setDefaultDeviceBlocked(false);
    m_deviceSelection->clearDevices();
    m_deviceSelection->show();
}

void MainWindow::showProfilesDialog_SLOT()
{
    // Shown again for the next profile's start, the window takes no input before that profile's
    // configuration is in force (its passwords, its values).
    hide();
    setEnabled(false);
    Q_EMIT showProfilesDialog_SIG();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    return filterEvent(watched, event);
}

bool MainWindow::filterEvent(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        return keylayer::filterKeyEvent(watched, event);
    case QEvent::Close: {
        if (watched != this)
            return false;
        // A close asked for while the last one is still being asked (the engine's answer awaited,
        // the question open) is that one.
        if (m_closeAsked) {
            event->ignore();
            return true;
        }
        m_closeAsked = true;
        // The editors close first, each asking about its unsaved changes: one the operator keeps
        // open keeps the program open. So does a screen being edited whose changes the operator
        // chose neither to save nor to drop.
        const bool close
                = questionMB(tr("Close"), closeQuestionText(), false) && closeEditors(this) && endScreenEditing();
        m_closeAsked = false;
        if (close) {
            closeProgram();
            event->accept();
        } else {
            event->ignore();
        }
        return true;
    }
    case QEvent::Wheel:
        return watched->inherits("QTabBar") || watched->inherits("QComboBox");
    default:
        return false;
    }
}

QString MainWindow::closeQuestionText()
{
    // Settings changed while no controller was connected go with the program unless one is
    // connected first: the operator is told before answering, as a profile change tells it.
    const QString question = tr("Close Kestrin ?");
    return m_engine->leavesSettingsUnsaved() ? question + QStringLiteral("\n\n") + Engine::unsavedSettingsText()
                                             : question;
}

void MainWindow::closeProgram()
{
    closeWindowsForTheEnd();
    m_engine->stop(StopActSource(ActSource(ActSourceType::mainWindowCloseEvent, 0), ActSource(ActSourceType::none, 0),
                                 ActStopReason::closeMainWindow));
    savePositionAndSize();
}

void MainWindow::closeWindowsForTheEnd()
{
    // What the windows' clean-up and the engine's stop report from here on goes to the log: a
    // message collector opened now would keep the closed program alive.
    m_messages->setClosing();
    if (MultiMessageBox *collector = messageCollector())
        collector->close();
    // The screen editor's window goes with the others below without a question of its own: the
    // screen's editing has ended already.
    m_screenManager->closeEditor();
    // Every other open window closes as its close button closes it, while the engine still runs:
    // its clean-up runs (a tuning window stores its place, an autotuning run stops the drive),
    // and no window without a parent is left keeping the program alive.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = top->windowType();
        if (top != this && top->isVisible() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool))
            top->close();
    }
}

void MainWindow::setVisible(bool visible)
{
    // Placed before the window system maps the window: a place given while it maps (from the
    // show event) races the window manager's own placement and framing.
    const bool showing = visible && !isVisible();
    // Hidden while another profile is chosen, the window comes back where the operator had it, as
    // it does at the next start after a close.
    if (!visible && isVisible())
        savePositionAndSize();
    if (showing)
        restorePositionAndSize();
    QMainWindow::setVisible(visible);
    // A window system that frames the window at once tells its frame only now: the whole window,
    // frame included, is kept on the screen with it. Elsewhere the frame comes later and the
    // screen guard keeps it on the screen after the first paint.
    if (showing)
        windowfit::keepOnScreen(this);
}

void MainWindow::restorePositionAndSize()
{
    // The stored place is that of the window's contents: the window system keeps it as given,
    // whatever frame it adds, so the window stands still over any number of restarts. The whole
    // window, frame included, stays within the screen's available area, so the menus and the
    // screen's E-stop can always be reached.
    QSettings settings;
    settings.beginGroup(QStringLiteral("MainWindow"));
    QPoint pos = settings.value(QStringLiteral("pos"), QPoint(0, 0)).toPoint();
    pos.setX(qMax(0, pos.x()));
    pos.setY(qMax(0, pos.y()));
    // Kept relative to the available area, which a frame not known yet does not change.
    pos += windowfit::availableArea(this).topLeft();
    const QRect area = windowfit::clientArea(this);
    // Without a stored size (the first start) the window takes the size of its screen, as far as
    // the available area holds it.
    const QScreen *holder = screen();
    const QSize screenSize = holder ? holder->geometry().size() : kFirstSize;
    const QSize size = settings.value(QStringLiteral("size"), screenSize).toSize();
    m_wantedPlace = QRect(pos, size.isValid() ? size : screenSize);
    setGeometry(windowfit::fitted(area, pos, m_wantedPlace.size(), minimumSize()));
    // Before the window system has framed the window, the area was made smaller by a guessed
    // frame (none where windows have no frames).
    m_placeAgainWhenFramed = frameGeometry() == geometry() && !windowfit::frameMargins(this).isNull();
    m_placedGeometry = geometry();
    // The state only: the window is being shown already, and showing it from here would place it again.
    if (settings.value(QStringLiteral("maximized"), false).toBool())
        setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowFullScreen)) | Qt::WindowMaximized);
    settings.endGroup();
}

void MainWindow::savePositionAndSize()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("MainWindow"));
    // A maximized window keeps the place and size it had before, for the next time it is not.
    const QRect contents = isMaximized() ? normalGeometry() : geometry();
    const QPoint pos = contents.topLeft() - windowfit::availableArea(this).topLeft();
    settings.setValue(QStringLiteral("size"), contents.size());
    qCDebug(lcMainWindow) << "position" << pos;
    settings.setValue(QStringLiteral("pos"), QPoint(qMax(0, pos.x()), qMax(0, pos.y())));
    settings.setValue(QStringLiteral("maximized"), isMaximized());
    settings.endGroup();
}

bool MainWindow::event(QEvent *event)
{
    // The first paint comes after the window system has mapped and framed the window: the wanted
    // place is fitted again with the real frame, so a place that fits with it is taken exactly.
    // Done at once, before the screen guard's check, and only while the window has the size it
    // was placed with: a size given since stays. Its position is not asked: the window manager
    // may have moved the window a little while it framed it (a pixel up, at times, on a busy
    // machine), and that is no place anyone chose.
    if (event->type() == QEvent::Paint && m_placeAgainWhenFramed) {
        m_placeAgainWhenFramed = false;
        const auto placeAgain = [this] {
            if (!isVisible() || size() != m_placedGeometry.size()
                || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
                return;
            if (frameGeometry() == geometry()) {
                // Not framed yet (the window manager's word can come after the first paint):
                // the next paint looks again.
                m_placeAgainWhenFramed = true;
                return;
            }
            windowfit::place(this, m_wantedPlace.topLeft(), m_wantedPlace.size());
        };
        if (frameGeometry() != geometry())
            placeAgain();
        else
            QTimer::singleShot(0, this, placeAgain);
    }
    return QMainWindow::event(event);
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateForm();
    QMainWindow::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Controls by engine state

void MainWindow::buildControlsDisableTable()
{
    const QList<EngineState> allButEStop = {Idle, Homing, Trajectory, JOG, MDI, MPG};
    const QList<EngineState> moving = {Homing, Trajectory, JOG, MDI, MPG};
    const struct
    {
        const char *name;
        const QList<EngineState> &disabled;
    } rows[] = {
            {"actionSettings", allButEStop},  {"actionOpenEdit_GUI", allButEStop},
            {"actionSetScreen", allButEStop}, {"actionReloadScreen", allButEStop},
            {"actionQuit", moving},           {"actionEdit", moving},
            {"actionChangeProfile", moving},
    };
    for (const auto &row : rows)
        m_controlsDisable.append({action(QString::fromLatin1(row.name)), row.disabled});
}

void MainWindow::updateControlsDisable_SLOT(EngineState state, bool longOperation)
{
    applyControlsDisable(m_controlsDisable, state, longOperation);
}

void MainWindow::updateControlsDisable_SLOT(EngineState state)
{
    updateControlsDisable_SLOT(state, false);
}

void MainWindow::longOperationStarted_SLOT()
{
    updateControlsDisable_SLOT(Idle, true);
}

void MainWindow::longOperationFinished_SLOT()
{
    updateControlsDisable_SLOT(m_engine->getState(), false);
}

void MainWindow::stateChanged_SLOT(EngineState state)
{
    qCDebug(lcMainWindow) << "State changed:" << engineStateDisplayName(int(state));
    setScreenProperty("state", engineStatePropertyText(int(state)));
    updateControlsDisable_SLOT(state, false);
}

void MainWindow::ctrlStateChanged_SLOT(ZerbinCtrlState state)
{
    Q_EMIT ctrlStateEnable(state == zcsRun);
    setScreenProperty("zerbinState", ctrlStatePropertyText(int(state)));
}

void MainWindow::pauseStateChanged_SLOT(bool on)
{
    setScreenProperty("pause", on);
}

// ---------------------------------------------------------------------------------------------
// Operator messages: the message collector and the modal questions.

MultiMessageBox *MainWindow::messageCollector() const
{
    return m_messages->messageCollector();
}

void MainWindow::ensureMessageCollector()
{
    m_messages->ensureMessageCollector();
}

void MainWindow::infoMB(QString title, QString text)
{
    m_messages->infoMB(title, text);
}

void MainWindow::warningMB(QString title, QString text)
{
    m_messages->warningMB(title, text);
}

void MainWindow::errorMB(QString title, QString text)
{
    m_messages->errorMB(title, text);
}

bool MainWindow::questionMB(QString title, QString text, bool defaultYes)
{
    return m_messages->questionMB(title, text, defaultYes);
}

bool MainWindow::questionMB(QString title, QString text)
{
    return m_messages->questionMB(title, text, false);
}

QMessageBox::StandardButton MainWindow::connectionErrorMsgBox(QString text)
{
    return m_messages->connectionErrorMsgBox(text);
}

void MainWindow::info_SLOT(QString text)
{
    m_messages->info_SLOT(text);
}

void MainWindow::warning_SLOT(QString text)
{
    m_messages->warning_SLOT(text);
}

// ---------------------------------------------------------------------------------------------
// Controller connection and reports: the report windows and their texts join here.

void MainWindow::deviceConnectionFinished_SLOT(ConnectionResult result)
{
    qCInfo(lcMainWindow) << "connection finished:" << connectionResultName(result);
    setEnabled(true);
    const DeviceDelegat *facade = m_engine->getDeviceDelegat();
    setScreenProperty("connected", facade && facade->isConnected());
    if (result == crOk) {
        // Without the controller's PID capability both menus stay away.
        const DeviceDelegat *device = m_engine->getDeviceDelegat();
        const bool pid = device && device->getDeviceDescriptor().features.pidTuning != 0;
        createPidManualTuningMenu(pid);
        createPidAutoTuningMenu(pid);
    }
}

void MainWindow::connectionLost_SLOT(UdpClientStatus status)
{
    m_connectionReports->connectionLost_SLOT(status);
}

void MainWindow::connectionFailed_SLOT(ConnectionResult result)
{
    setEnabled(true);
    m_connectionReports->connectionFailed_SLOT(result);
}

void MainWindow::ctrlEnableResultReceived_SLOT(EmcyConditionsCheckResult result)
{
    m_connectionReports->ctrlEnableResultReceived_SLOT(result);
}

void MainWindow::verMismatchMsgBoxShow_SLOT()
{
    m_connectionReports->verMismatchMsgBoxShow_SLOT();
}

void MainWindow::uploadFirmware_SLOT()
{
    m_connectionReports->uploadFirmware_SLOT();
}

void MainWindow::modFmwUploadStarted_SLOT(ModuleDescriptor module, uint16_t version)
{
    qCInfo(lcMainWindow) << "module firmware upload started, version" << version;
    if (!m_modFmwUploadDialog) {
        m_modFmwUploadDialog = new ModFmwUploadDialog(this);
        m_modFmwUploadDialog->hide();
    }
    // A second start while the dialog is open continues in it.
    if (m_modFmwUploadDialog->isVisible())
        return;
    m_modFmwUploadDialog->setupWidget(m_engine->getDeviceDelegat());
    // The dialog's own start slot was not connected yet when this start was announced.
    QMetaObject::invokeMethod(m_modFmwUploadDialog, "modUploadStarted_SLOT", Q_ARG(ModuleDescriptor, module),
                              Q_ARG(uint16_t, version));
    m_modFmwUploadDialog->setWindowFlags((m_modFmwUploadDialog->windowFlags() & ~Qt::WindowCloseButtonHint)
                                         | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    m_modFmwUploadDialog->setModal(true);
    m_modFmwUploadDialog->show();
}

void MainWindow::deviceSelectionActionTriggered_SLOT()
{
    m_connectionReports->deviceSelectionActionTriggered_SLOT();
}

void MainWindow::assertInfoReceived_SLOT(AssertInfo info)
{
    m_faultReports->assertInfoReceived_SLOT(info);
}

void MainWindow::hfInfoReceived_SLOT(HFInfoData info)
{
    m_faultReports->hfInfoReceived_SLOT(info);
}

void MainWindow::emcyHomingError_SLOT(int axis, HomingError error, AxisState state)
{
    m_faultReports->emcyHomingError_SLOT(axis, error, state);
}

// ---------------------------------------------------------------------------------------------
// Axes, homing, probing (the other slots of the group are in mainwindowtools.cpp)

void MainWindow::rotAxisChanged_SLOT(bool)
{
    if (Params *params = m_engine->getParams())
        refPositionChanged_SLOT(params->getRefPosition());
}

void MainWindow::workOffsetChanged_SLOT(Vector6)
{
    rotAxisChanged_SLOT(false);
}

// ---------------------------------------------------------------------------------------------
// Program files

void MainWindow::showSTMDialog_SLOT(bool exactAvailable)
{
    auto *dialog = new StartTrajDialog(exactAvailable, this, m_engine);
    dialog->setModal(true);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

// ---------------------------------------------------------------------------------------------
// Menus and windows

void MainWindow::onActionQuitTriggered()
{
    close();
}

void MainWindow::showToolTableWindow()
{
    auto *dialog = new ToolsTableDialog(this, m_engine);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->show();
}
void MainWindow::actionActionsTable_SLOT()
{
    // One table at a time, as the parameters table and the debug console: an open one is left as it is.
    if (m_actDialog)
        return;
    m_actDialog = new ActDialog(this, m_engine);
    m_actDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_actDialog, &QDialog::finished, this, &MainWindow::actDialogClosed_SLOT);
    m_actDialog->show();
}

void MainWindow::actDialogClosed_SLOT()
{
    m_actDialog = nullptr;
}

QWidget *MainWindow::screenHost() const
{
    return m_screenHost;
}
