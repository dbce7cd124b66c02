#pragma once

#include "engine/enginestate.h"

#include <QObject>
#include <QString>

class ConfigList;
class PasswordsManager;

// The program-wide owner of the machine side. It grows with the machine side; for now it owns
// the configuration components, loads and saves them as one tree, and is the sink of operator
// warnings and information texts.
class Engine : public QObject
{
    Q_OBJECT
public:
    // The one engine, constructed (with its components) on first use.
    static Engine *getInstance();
    ~Engine() override;

    PasswordsManager *getPasswordsManager() const { return m_passwordsManager; }

    EngineState getState() const { return m_state; }
    bool isStopped() const { return m_stopped; }

Q_SIGNALS:
    void warning_SIG(QString text);
    void info_SIG(QString text);

protected:
    explicit Engine(QObject *parent = nullptr);
    // Creates the components in their fixed order.
    void createObjects();

private:
    PasswordsManager *m_passwordsManager = nullptr;
    EngineState m_state = EStop;
    bool m_stopped = false;
};
