#pragma once

#include "base/enginestate.h"
#include "link/udpclient.h"
#include "machine/devicetypes.h"

#include <QWidget>

class DeviceDelegat;
class Engine;
class StatusBarLabel;

// The main window's status bar row: engine state, controller connection, profile and screen.
// Every change arrives as a signal of the engine or of its device facade. Each field keeps what it
// was last told (a lost link with its status, a disconnection, the connected controller's name
// and serial number, ...), and a language change says the same in the new words.
class StatusBarWidget : public QWidget
{
    Q_OBJECT
public:
    // Uses the given engine, or the program's one when none is given.
    explicit StatusBarWidget(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~StatusBarWidget() override;

    // The label texts and the state label's style, for the window and its tests.
    QString stateText() const;
    QString stateStyle() const;
    QString connectionText() const;
    QString profileText() const;
    QString screenText() const;
    // The notice of a run's start that waits (empty, and the notice hidden, while none waits).
    QString startWaitText() const;
    bool startWaitShown() const;

    // The style sheet of the state label for an engine state value.
    static QString stateStyleSheet(int state);
    // The name of a link status as the connection label shows it ("unknown" outside the table).
    static QString linkStatusName(int status);

public Q_SLOTS:
    void engineStateChanged_SLOT(EngineState state);
    void connectionFinished_SLOT(ConnectionResult result);
    void connectionLost_SLOT(UdpClientStatus status);
    void deviceDisconnected_SLOT();
    void setProfile_SLOT(QString profile);
    void screenChanged_SLOT(QString screen);
    // The engine's word on a run's start that waits (Engine::StartWaitReason).
    void startWaitChanged_SLOT(int reason);

protected:
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // What the connection field says: nothing told yet, a controller connected (its name and
    // serial number), a connect that failed, a lost link (its status) or a disconnection.
    enum class Connection { Untold, Connected, Failed, Lost, Disconnected };

    void retranslate();
    // The fields' texts in the language in force, from what they were told.
    void showState();
    void showConnection();
    void showProfile();
    void showScreen();
    void showStartWait();
    // Shares the bar's width out among the labels (see the definition).
    void shareRoom();

    Engine *m_engine = nullptr;
    DeviceDelegat *m_device = nullptr;
    StatusBarLabel *m_state = nullptr;
    StatusBarLabel *m_connection = nullptr;
    StatusBarLabel *m_profile = nullptr;
    StatusBarLabel *m_screen = nullptr;
    // Shown beside the state while a run's start waits: the state stays Idle meanwhile, and the
    // machine will start moving without another press.
    StatusBarLabel *m_startWait = nullptr;
    int m_startWaitReason = 0;
    EngineState m_stateShown = EStop;
    Connection m_connectionShown = Connection::Untold;
    QString m_controllerName;
    QString m_controllerSerial;
    int m_lostStatus = 0;
    // The profile and the screen announced last (null before the first).
    QString m_profileName;
    QString m_screenName;
};
