#pragma once

#include "base/act.h"
#include "base/engineerror.h"
#include "base/enginestate.h"
#include "base/vectors.h"
#include "config/configlist.h"
#include "config/descriptor.h"
#include "config/passwordsmanager.h"
#include "link/udpclient.h"
#include "machine/axistypes.h"
#include "machine/devicetypes.h"
#include "mainwindow/controlsdisable.h"
#include "protocol/linktypes.h"
#include "trajectory/testtype.h"
#include "trajectory/trajpointreport.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>

class ScreenHost;
class ScreenManager;

class ActDialog;
class AxisPidConfigWindow;
class ConfigWindow;
class ControllerConnectionReports;
class ControllerFaultReports;
class DebugConsoleWindow;
class DiagnosticWindow;
class ModFmwUploadDialog;
class DeviceSelectionDialog;
class Engine;
class LanguageMenu;
class MKitPidConfigWindow;
class ParamsDialog;
class ZerbinLogReceiverWindow;
class MultiMessageBox;
class OffsetsConfigWidget;
class OperatorMessages;
class QAction;
class QMenu;
class QShortcut;
class StatusBarWidget;

// The program's one top-level window: menus, status bar and the central area that holds the
// operator screen. It is the application's event filter (close question, wheel guard, key events
// to the keyboard layer), keeps its menu actions in step with the engine state, and reaches the
// engine through signal connections made once at construction.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Uses the given engine, or the program's one (Engine::getInstance) when none is given.
    explicit MainWindow(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~MainWindow() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The actions of the menus, by object name ("actionSettings", ...).
    QAction *action(const QString &objectName) const;
    QList<QMenu *> menus() const { return m_menus; }
    StatusBarWidget *statusBarWidget() const { return m_statusBarWidget; }
    // A value published to the operator screen ("state", "zerbinState", "pause", "darkTheme",
    // "connected").
    QVariant screenProperty(const QString &name) const { return m_screenProperties.value(name); }
    // The language code read at construction (the "language" setting or the system's).
    QString languageCode() const { return m_languageCode; }
    DeviceSelectionDialog *deviceSelectionDialog() const { return m_deviceSelection.get(); }
    OperatorMessages *operatorMessages() const { return m_messages; }
    // The message collector, null while none is open.
    MultiMessageBox *messageCollector() const;
    // Opens the message collector when none is open.
    void ensureMessageCollector();

    void restorePositionAndSize();
    void setVisible(bool visible) override;
    void savePositionAndSize();
    // Has the engine run its Python check; true when the interpreter can be used. A failure is
    // shown with its cause and may be retried from the message at once.
    bool checkPython();

    // Makes the engine-side connections unless another living window holds them on the same
    // engine (then it logs and does nothing): one window at a time takes the engine's reports, and
    // a window made after that one has gone takes them in its turn.
    void createInputConnections();
    void createActionConnections();

    // The operator's tools (mainwindowtools.cpp, mainwindowfiles.cpp).
    ScreenManager *screenManager() const { return m_screenManager; }
    // The widget that holds the operator screen (inside the central scroll area).
    QWidget *screenHost() const;
    LanguageMenu *languageMenu() const { return m_languageMenu; }
    ParamsDialog *paramsDialog() const;
    ActDialog *actDialog() const;
    DebugConsoleWindow *debugConsoleWindow() const;
    ZerbinLogReceiverWindow *logReceiverWindow() const;
    OffsetsConfigWidget *workOffsetsWindow() const;
    QMenu *pidManualTuningMenu() const;
    QMenu *pidAutoTuningMenu() const;
    // The PID tuning window the menus opened, null while none is open (at most one of the two is).
    MKitPidConfigWindow *motionKitPidWindow() const;
    AxisPidConfigWindow *axisAutotuningWindow() const;
    // Fills the Language menu from the program's translations and applies startCode's entry.
    void createLanguageMenu(const QString &startCode);
    // Rebuilds (true) or only removes (false) a PID tuning menu at the end of the Configuration menu.
    void createPidManualTuningMenu(bool build);
    void createPidAutoTuningMenu(bool build);
    // The operator's choices; tests replace them. The program file chooser runs the G-code open
    // dialog (FileLoader); the interpreter chooser returns the chosen file (empty: cancelled); the
    // password check answers whether the password of that kind was given (no password: true).
    std::function<QString(const QString &caption, const QString &folder, const QString &filters,
                          QString *selectedFilter)>
            programFileChooser;
    std::function<QString()> pythonPathChooser;
    std::function<bool(PasswordType type)> passwordCheck;

public Q_SLOTS:
    void start_SLOT();
    void showProfilesDialog_SLOT();
    // The program's end without the question (the profile selection closed while this window is
    // hidden, at a profile change): the message collector and every other window of the program
    // close as at this window's close, so none keeps the ended program alive (the profile
    // change's warning of unsaved settings is in the collector then).
    void closeWindowsForTheEnd();

    // Controls by engine state.
    void updateControlsDisable_SLOT(EngineState state, bool longOperation);
    void updateControlsDisable_SLOT(EngineState state);
    void longOperationStarted_SLOT();
    void longOperationFinished_SLOT();
    void stateChanged_SLOT(EngineState state);
    void ctrlStateChanged_SLOT(ZerbinCtrlState state);
    void pauseStateChanged_SLOT(bool on);

    // Operator messages.
    void infoMB(QString title, QString text);
    void warningMB(QString title, QString text);
    void errorMB(QString title, QString text);
    bool questionMB(QString title, QString text, bool defaultYes);
    bool questionMB(QString title, QString text);
    void info_SLOT(QString text);
    void warning_SLOT(QString text);

    // Controller connection and reports.
    void deviceConnectionFinished_SLOT(ConnectionResult result);
    void connectionLost_SLOT(UdpClientStatus status);
    void connectionFailed_SLOT(ConnectionResult result);
    void ctrlEnableResultReceived_SLOT(EmcyConditionsCheckResult result);
    void verMismatchMsgBoxShow_SLOT();
    void uploadFirmware_SLOT();
    void modFmwUploadStarted_SLOT(ModuleDescriptor module, uint16_t version);
    void deviceSelectionActionTriggered_SLOT();
    void assertInfoReceived_SLOT(AssertInfo info);
    void hfInfoReceived_SLOT(HFInfoData info);
    void emcyHomingError_SLOT(int axis, HomingError error, AxisState state);

    // Axes, homing, probing.
    void axisPosLimitMinusChanged_SLOT(int axis, double value);
    void axisPosLimitPlusChanged_SLOT(int axis, double value);
    void axisPosLimitEnableChanged_SLOT(int axis, bool value);
    void refPositionChanged_SLOT(Vector6 position);
    void rotAxisChanged_SLOT(bool value);
    void workOffsetChanged_SLOT(Vector6 offset);
    void onProbeClicked();
    void executeHomingOnAllAxes_SLOT();
    void executeHomingOnAxisX_SLOT();
    void executeHomingOnAxisY_SLOT();
    void executeHomingOnAxisZ_SLOT();
    void executeHomingOnAxisA_SLOT();
    void executeHomingOnAxisB_SLOT();
    void executeHomingOnAxisC_SLOT();
    void trajpointsPut_SLOT(const TrajPointReports &points);
    void axisHomingStatusChanged_SLOT(int axis, HomingStatus status);
    void axisEnableChanged_SLOT(int axis, bool value);
    void autotuningComplete_SLOT(int axis, bool success);
    void executeAutotuning_SLOT(int axis, double stiffness, double distance);
    void maxGraphVelocityChanged_SLOT(double value);
    void zPointColorMinChanged_SLOT(double value);
    void zPointColorMaxChanged_SLOT(double value);
    void actionMKitPidCfgTriggered_SLOT();
    void actionAxisPidAutoTuningTriggered_SLOT();
    void forceDarkModeChanged_SLOT(bool value);

    // Program files.
    void onOpenGCodeClicked();
    void onGcodeDataChanged_SLOT(EngineError::Code code, QStringList lines, bool defaultEye);
    void loadingGCodeFileStarted_SLOT(bool load);
    void lastUsedGCodeList_SLOT(QList<QString> files);
    void gcodeFileClosed_SLOT(bool success);
    void actionEditGCodeClicked_SLOT();
    void showSTMDialog_SLOT(bool exactAvailable);
    void lastSelectedGCodeFileChosen_SLOT(QAction *action);
    void fileChanged_SLOT(QString path);
    void languageChosen_SLOT(QAction *action);

    // Menus and windows.
    void onActionQuitTriggered();
    void showSettingsWindow();
    void showToolTableWindow();
    void backupButtonClicked_SLOT();
    void changeProfileButtonClicked_SLOT();
    void setScreenButtonClicked_SLOT();
    void reloadScreenButtonClicked_SLOT();
    void setPythonPathButtonClicked_SLOT();
    void guiEditOpenClicked_SLOT(bool checked);
    void guiEditingCloseRequest_SLOT();
    void actionShowScriptEditor_SLOT();
    void actionStopAllScripts_SLOT();
    void zerbinIPMonitorActionTriggered_SLOT(bool checked);
    void actionShowDebugConsole_SLOT();
    void actionParamsTable_SLOT();
    void actionActionsTable_SLOT();
    void actionMakeObjectsDebugFile_SLOT();
    void actionAboutClicked_SLOT();
    void generatingTestPointsStarted_SLOT(TestType type);
    void generatingTestPointsFinished_SLOT(TestType type, bool stopped);
    void configCamInterpreter_SLOT(ConfigList *config);
    void showGraphDbg_SLOT();
    void actDialogClosed_SLOT();
    void configWindowClosed_SLOT();
    void paramsDialogClosed_SLOT();
    void debugConsoleWindowClosed_SLOT();
    void openLogReceiverWindow_SLOT();
    void diagWindowClosed_SLOT();
    void logReceiverWindowClosed_SLOT();
    void showScriptEditor_SLOT(QString path);
    void setScreenStarted_SLOT();
    // Shows the work offsets window, made once at construction and kept.
    void showWorkOffsets_SLOT();
    // A new timers debug dialog on every call.
    void showTimerDbg_SLOT();

private Q_SLOTS:
    QMessageBox::StandardButton connectionErrorMsgBox(QString text);

Q_SIGNALS:
    void checkPython_SIG(ActSource source);
    void ctrlStateEnable(bool on);
    void showProfilesDialog_SIG();
    void setProfile_SIG(QString profile);
    void emitLastUsedGCodeList_SIG();
    void verMismatchMsgBoxResult_SIG(bool uploadFirmware);
    void firmwareUploadFailed_SIG(ConnectionResult result);
    void generatingView_SIG(int percent);
    void stopDbgGraph_SIG();

protected:
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildForm();
    void retranslateForm();
    // The PID tuning menus' titles and entries in the language in force.
    void retranslatePidMenus();
    // The central area that holds the operator screen: a scroll area around the screen's host.
    QWidget *createCentralArea();
    // Publishes a value to the operator screen's widgets as a dynamic property.
    void setScreenProperty(const char *name, const QVariant &value);
    void buildControlsDisableTable();
    // Opens the controller selection; the window is enabled again when it has finished.
    void showControllerSelection();
    // One run of the Python check: empty when the interpreter can run scripts, else what failed.
    QString pythonCheckFailure();
    // The chosen profile's configuration, loaded by the engine while the window waits: its
    // passwords and values are in force from here on.
    void loadProfileConfiguration();
    // The start after a passed Python check: the screen, then the controller choice.
    void startWithConfiguration();
    // "Close Kestrin ?", and what the program's end would leave unsaved.
    QString closeQuestionText();
    void closeProgram();
    bool filterEvent(QObject *watched, QEvent *event);
    QAction *addAction(QMenu *menu, const char *objectName, const char *iconPath = nullptr);
    // Opens an image in the laser engraving or loads a G-code program; both enter the recent files.
    void openFileOrImage(const QString &path);
    bool askPassword(PasswordType type);
    bool isEStopOrIdle() const;
    // Ends the editing of the screen (the screen manager asks about unsaved changes); false when
    // the operator chose to stay in the editor.
    bool endScreenEditing();
    // Closes the open PID tuning window, manual or autotuning, before another one opens.
    void closePidWindows();
    // Wires the operator tools once, at construction.
    void connectOperatorTools();

    Engine *m_engine = nullptr;
    QList<QMenu *> m_menus;
    QMap<QString, QAction *> m_actions;
    StatusBarWidget *m_statusBarWidget = nullptr;
    QShortcut *m_graphShortcut = nullptr;
    ControlsDisableTable m_controlsDisable;
    QVariantMap m_screenProperties;
    QString m_languageCode;
    bool m_pythonCheckConnected = false;
    OperatorMessages *m_messages = nullptr;
    ControllerConnectionReports *m_connectionReports = nullptr;
    ControllerFaultReports *m_faultReports = nullptr;
    std::shared_ptr<DeviceSelectionDialog> m_deviceSelection;
    QPointer<ActDialog> m_actDialog;
    QPointer<ConfigWindow> m_configWindow;
    ScreenManager *m_screenManager = nullptr;
    // The widget the screen manager puts the operator screen in, inside the central scroll area.
    ScreenHost *m_screenHost = nullptr;
    // The operator tools.
    LanguageMenu *m_languageMenu = nullptr;
    QPointer<ParamsDialog> m_paramsDialog;
    QPointer<DebugConsoleWindow> m_debugConsole;
    QPointer<ZerbinLogReceiverWindow> m_logReceiverWindow;
    QPointer<DiagnosticWindow> m_diagWindow;
    QPointer<ModFmwUploadDialog> m_modFmwUploadDialog;
    QPointer<OffsetsConfigWidget> m_workOffsets;
    QPointer<QMenu> m_pidManualMenu;
    QPointer<QMenu> m_pidAutoMenu;
    QPointer<MKitPidConfigWindow> m_mkitPidWindow;
    QPointer<AxisPidConfigWindow> m_axisPidWindow;
    bool m_fileChangedQuestionOpen = false;
    // The close question is being asked (the engine's answer awaited, or the question open).
    bool m_closeAsked = false;
    // The contents' place restorePositionAndSize wanted and the one it gave, fitted again with the
    // window's own frame once the window system has framed it (before, the frame was a guess).
    QRect m_wantedPlace;
    QRect m_placedGeometry;
    bool m_placeAgainWhenFramed = false;
};
