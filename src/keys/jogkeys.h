#pragma once

#include "keys/keyfunction.h"

#include <QPointer>

class Engine;

// The key group "Jog": an axis function per axis and direction (X, Y, Z, A, B, C), and "Fast"
// (Shift alone) and "Step" (Control alone), which hold the jog speed or mode while held.
class JogKeyFunctionsManager : public KeyFunctionsManager
{
    Q_OBJECT
public:
    explicit JogKeyFunctionsManager(QObject *parent = nullptr);

Q_SIGNALS:
    void xPlusPressed_SIG();
    void xPlusReleased_SIG();
    void xMinusPressed_SIG();
    void xMinusReleased_SIG();
    void yPlusPressed_SIG();
    void yPlusReleased_SIG();
    void yMinusPressed_SIG();
    void yMinusReleased_SIG();
    void zPlusPressed_SIG();
    void zPlusReleased_SIG();
    void zMinusPressed_SIG();
    void zMinusReleased_SIG();
    void aPlusPressed_SIG();
    void aPlusReleased_SIG();
    void aMinusPressed_SIG();
    void aMinusReleased_SIG();
    void bPlusPressed_SIG();
    void bPlusReleased_SIG();
    void bMinusPressed_SIG();
    void bMinusReleased_SIG();
    void cPlusPressed_SIG();
    void cPlusReleased_SIG();
    void cMinusPressed_SIG();
    void cMinusReleased_SIG();
    void fastPressed_SIG();
    void fastReleased_SIG();
    void stepPressed_SIG();
    void stepReleased_SIG();

protected:
    void createKeyFunctions() override;
};

// Turns the jog keys into the engine's jog requests. The jog event numbers run A, B, C, X, Y, Z:
// 4 x slot + 2 x direction (plus 0, minus 1) + action (press 0, release 1). Keyboard jogging
// is off until a screen switch ("Key Control") turns it on; releases are always sent, so a
// jog never outlives its key.
class JogKeyControllManager : public KeyControllManager
{
    Q_OBJECT
    Q_PROPERTY(bool on READ isOn)
public:
    static JogKeyControllManager *getInstance();
    explicit JogKeyControllManager(QObject *parent = nullptr);

    bool isOn() const { return m_on; }
    // The engine the requests go to; the program's engine until set (tests use their own). Once
    // the set engine is gone, nothing is sent; null goes back to the program's engine.
    void setEngine(Engine *engine);
    JogKeyFunctionsManager *getJogKeyFunctionsManager() { return &m_jogKeyFunctionsManager; }

    static constexpr int kFastJogSpeed = 100;
    static constexpr int kStepJogMode = 1;

Q_SIGNALS:
    void onChanged_SIG(bool v);

public Q_SLOTS:
    void setOn_SLOT(bool on);

private Q_SLOTS:
    void xPlusPressed_SLOT();
    void xPlusReleased_SLOT();
    void xMinusPressed_SLOT();
    void xMinusReleased_SLOT();
    void yPlusPressed_SLOT();
    void yPlusReleased_SLOT();
    void yMinusPressed_SLOT();
    void yMinusReleased_SLOT();
    void zPlusPressed_SLOT();
    void zPlusReleased_SLOT();
    void zMinusPressed_SLOT();
    void zMinusReleased_SLOT();
    void aPlusPressed_SLOT();
    void aPlusReleased_SLOT();
    void aMinusPressed_SLOT();
    void aMinusReleased_SLOT();
    void bPlusPressed_SLOT();
    void bPlusReleased_SLOT();
    void bMinusPressed_SLOT();
    void bMinusReleased_SLOT();
    void cPlusPressed_SLOT();
    void cPlusReleased_SLOT();
    void cMinusPressed_SLOT();
    void cMinusReleased_SLOT();
    void fastPressed_SLOT();
    void fastReleased_SLOT();
    void stepPressed_SLOT();
    void stepReleased_SLOT();

private:
    Engine *engine() const;
    void pressed(int event);
    void released(int event);

    bool m_on = false;
    int m_savedJogSpeed = 1;
    int m_savedJogMode = 0;
    // Watched: a test engine may go before this program-wide object.
    QPointer<QObject> m_engine;
    bool m_engineSet = false;
    JogKeyFunctionsManager m_jogKeyFunctionsManager;
};
