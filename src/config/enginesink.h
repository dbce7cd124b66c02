#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class ConfigList;
class PasswordsManager;

// What the low layers (configuration, parameters, machine model, diagnostics) need of the
// program's owner of the machine side. They never reach the engine itself: the engine
// implements these interfaces and installs itself at construction, so the low layers build and
// are tested without it (a test installs a sink of its own).

// Operator messages and the few machine facts and requests of the configuration windows.
class EngineSink
{
public:
    virtual ~EngineSink();

    // Texts for the operator: a warning, or information about something done.
    virtual void warning(const QString &text) = 0;
    virtual void info(const QString &text) = 0;

    // Whether a controller is connected now.
    virtual bool isConnected() const = 0;
    // Whether the machine is in emergency stop (the only state in which the profile may change).
    virtual bool isInEStop() const = 0;
    // Asks for a profile change, without saving the configuration when asked so.
    virtual void requestProfileChange(bool doNotSaveConfig) = 0;
    // Replaces the remembered controller of the profile ("" forgets it).
    virtual void setDefaultDeviceMac(const QString &mac) = 0;
    // The program's password manager; null while there is none.
    virtual PasswordsManager *getPasswordsManager() const = 0;
};

// The configuration tree of the whole machine side, as the configuration manager reads and
// writes it.
class ConfigProvider
{
public:
    virtual ~ConfigProvider();

    // A new tree owned by the caller, root "Engine".
    virtual ConfigList *getConfig() = 0;
    // Applies a tree read from the profile's file.
    virtual void applyConfig(ConfigList *config) = 0;
    // Whether a controller is connected (a file is trusted for writing only after a read while
    // connected).
    virtual bool isConnected() const = 0;
    // The parts of the tree (paths of node names below the root) that hold no setting an
    // operator's change of which must survive a read of the file: those the connected controller
    // builds anew at each connection, and those written but never read back.
    virtual QList<QStringList> uncarriedNodes() const { return {}; }
};

// The installed sink: the one installed last that is still installed, or null. Thread-safe.
// A sink removes itself before it is destroyed.
void installEngineSink(EngineSink *sink);
void removeEngineSink(EngineSink *sink);
EngineSink *engineSink();

// Sends an operator text to the installed sink; without one it is only logged.
void sinkWarning(const QString &text);
void sinkInfo(const QString &text);
