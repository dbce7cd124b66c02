#pragma once

#include "config/qobjectconf.h"

#include <QMetaType>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

class ConfigList;

// The window that receives the operator's key functions.
enum class KeyEventParent : int {
    None = 0,
    MainWindow = 1,
    GuiEditor = 2,
    ScriptEditWindow = 3,
    ConfigWindow = 4,
    AskPasswordDialog = 5,
};
Q_DECLARE_METATYPE(KeyEventParent)

// The keyboard layer as the keeper sees it: it applies a stored "KeyEventsManager" node on its
// own (the GUI) thread and then hands back what it holds through publishKeyNode.
class KeyNodeHost
{
public:
    virtual ~KeyNodeHost() = default;
    virtual void applyKeyNode(const ConfigList &node) = 0;
};

// The program's one keeper of the operator's key sequences, as the profile stores them: node
// "KeyEventsManager" with one node per window that has key functions ("Main window" and
// "GUI editor", written as Main_window and GUI_editor), each holding that window's
// "KeySequencesManager" node (one element per key group, inside it one element per function
// whose text is the sequence in Qt's portable text form).
//
// Without a keyboard layer (headless programs and tests) it keeps what the profile holds and
// writes it back unchanged, so no operator setting is lost on a save. Once the main window's
// keyboard layer joins (setKeyNodeHost), a stored node is applied by the layer on its thread
// while the caller waits (bounded), and what is written is what the layer last handed back:
// the layer builds its node on its own thread after every change, so the engine's writes never
// wait for the GUI thread (which may itself be waiting for the engine at the program's stop).
class KeyEventsManager : public QObjectConf
{
    Q_OBJECT
public:
    // The one instance, created on first use (thread-safe), destroyed at program exit.
    static KeyEventsManager *instance();

    explicit KeyEventsManager(QObject *parent = nullptr);
    ~KeyEventsManager() override;

    // The windows with key functions, in the order their nodes are written.
    static QStringList windowNames();
    // The stored sequence of a function of a window's group (empty when none is stored).
    QString getKeySequence(const QString &window, const QString &group, const QString &function) const;

    ConfigList *getConfig() override;
    // Takes each window's "KeySequencesManager" node whole, or, when it is damaged (a sequence
    // Qt cannot read, an element nested deeper than a function), not at all: that window keeps
    // what it had and the refusal is logged.
    void setConfig(ConfigList *config) override;
    // The manager has no value signals.
    void emitAllValues() override { }
    void setDefaultConfigName() override;

    // The keyboard layer: context is the object whose thread applies stored nodes. What the
    // keeper holds so far is applied at once. Null for both leaves the keeper on its own.
    void setKeyNodeHost(QObject *context, KeyNodeHost *host);
    // The layer's current sequences (a "KeyEventsManager" node): from now on what getConfig writes.
    void publishKeyNode(const ConfigList &node);

private:
    void applyOnHost(const ConfigList &node);

    struct Window;
    mutable QMutex m_mutex;
    std::vector<std::unique_ptr<Window>> m_windows;
    QObject *m_hostContext = nullptr;
    KeyNodeHost *m_host = nullptr;
};
