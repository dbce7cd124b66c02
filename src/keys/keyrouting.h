#pragma once

#include "engine/keyeventsmanager.h"
#include "keys/keyfunction.h"
#include "keys/keysequencesmanager.h"

#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>

#include <functional>
#include <set>

class QEvent;
class QWidget;

// The window's name as the profile's node and the key control page's tab show it ("Main
// window", "GUI editor", ...); empty for a value outside the six.
QString keyEventParentText(KeyEventParent parent);

// Shift, Control, Alt and AltGr: keys that act only through the modifier flags.
bool isModifierKey(int key);
// The one-chord sequence of a key with the modifiers; only Shift, Control and Alt are kept.
QKeySequence keySequenceOf(int key, Qt::KeyboardModifiers modifiers);

// Runs a function's pressed or released action once per change of state.
class KeyFunctionExecutor : public QObject
{
    Q_OBJECT
public:
    KeyFunctionExecutor(std::function<void()> pressed, std::function<void()> released);

    // True when the state changed (and the action ran).
    bool press();
    bool release();
    bool isPressed() const { return m_isPressed; }

private:
    std::function<void()> m_pressed;
    std::function<void()> m_released;
    bool m_isPressed = false;
};

// The keys held down (never a modifier key) and the modifier flags of the last handled event.
class HeldKeys
{
public:
    void addKey(int key);
    void removeKey(int key);
    // Empties the keys; the modifiers stay.
    void clear() { m_keys.clear(); }
    void setModifiers(Qt::KeyboardModifiers modifiers) { m_modifiers = modifiers; }
    Qt::KeyboardModifiers getModifiers() const { return m_modifiers; }
    bool isEmpty() const { return m_keys.empty(); }

    // One entry per modifier-key row whose flag is set (Alt counts twice: its own row and AltGr's).
    QList<Qt::KeyboardModifiers> getActiveModifiers() const;
    // None, each active modifier alone, and for two or three active modifiers their pairs and
    // triple.
    QList<Qt::KeyboardModifiers> getModifierCombinations() const;
    // Every held key with every combination, then every combination alone.
    QList<QKeySequence> getKeySequences() const;

private:
    std::set<int> m_keys;
    Qt::KeyboardModifiers m_modifiers;
};

class KeyControllManager;

// The key handler of one window: its sequences and one executor per function. A derived class
// names the key groups the window has and which watched objects may press its functions.
class DialogKeyEventsManager : public QObject
{
    Q_OBJECT
public:
    explicit DialogKeyEventsManager(QObject *parent = nullptr);

    void registerKeyControllManagers();
    void registerKeyFunction(const KeyFunctionPtr &function);
    void createExecutor(const KeyFunctionPtr &function);
    // Presses every function bound to one of the chords, releases every other one. True when
    // some function changed state.
    bool updateKeyFunctions(const QList<QKeySequence> &sequences);
    KeySequencesManager *getKeySequencesManager() { return &m_keySequencesManager; }
    bool isPressed(const KeyFunctionId &id) const;

    virtual bool isKeyEventAllowed(QObject *watched);
    virtual QList<KeyControllManager *> getKeyControllManagers() = 0;
    virtual bool isWidgetAllowed(QObject *watched);

private:
    KeySequencesManager m_keySequencesManager;
    QMap<KeyFunctionId, QSharedPointer<KeyFunctionExecutor>> m_executors;
};

// The main window: the jog keys.
class MainwindowKeyEventsManager : public DialogKeyEventsManager
{
    Q_OBJECT
public:
    explicit MainwindowKeyEventsManager(QObject *parent = nullptr);
    QList<KeyControllManager *> getKeyControllManagers() override;
};

// The screen editor: its editing keys; typing into the property table's editors presses none.
class GuiEditorKeyEventsManager : public DialogKeyEventsManager
{
    Q_OBJECT
public:
    explicit GuiEditorKeyEventsManager(QObject *parent = nullptr);
    QList<KeyControllManager *> getKeyControllManagers() override;
    bool isWidgetAllowed(QObject *watched) override;
};

// Turns the application's focus changes into the window that receives key functions.
class CurrentKeyEventParentViewer : public QObject
{
    Q_OBJECT
public:
    static CurrentKeyEventParentViewer *getInstance();

    // While the screen editor is open its keys apply whichever window has the focus.
    void setGuiEditorOverride();
    void clearGuiEditorOverride();
    KeyEventParent getOverride() const { return m_override; }
    // The innermost recognised window on the widget's parent chain; any other dialog or main
    // window in between hides the windows around it.
    static KeyEventParent keyEventParentOf(QWidget *widget);

Q_SIGNALS:
    void currentKeyEventParentChanged(KeyEventParent keyEventParent);

private Q_SLOTS:
    void focusedWidgetChanged(QWidget *old, QWidget *now);

private:
    CurrentKeyEventParentViewer();
    KeyEventParent m_override = KeyEventParent::None;
};

// Every key press and release of the application reaches the key functions of the window in
// focus through here (the main window's event filter calls handleKeyEvent). It also holds the
// windows' sequences for the engine's keeper of the profile's "KeyEventsManager" node: a stored
// node is applied here, on the GUI thread, and every change is handed back to the keeper, which
// writes it with the profile.
class KeyEventsRouter : public QObject, public KeyNodeHost
{
    Q_OBJECT
public:
    // The program's router, created on first use on the GUI thread.
    static KeyEventsRouter *getInstance();
    // A router of its own (tests): its own window handlers on the program's key groups.
    explicit KeyEventsRouter(QObject *parent = nullptr);
    ~KeyEventsRouter() override;

    // True swallows the event.
    bool handleKeyEvent(QObject *watched, QEvent *event);
    bool refreshKeyFunctions();
    QList<KeyEventParent> getKeyEventParents() const { return m_managers.keys(); }
    DialogKeyEventsManager *getDialogKeyEventsManager(KeyEventParent parent) const;
    DialogKeyEventsManager *getCurrent() const { return m_current; }
    const HeldKeys &getHeldKeys() const { return m_heldKeys; }

    // Node "KeyEventsManager": one node per window, each holding its "KeySequencesManager".
    ConfigList *getConfig();
    void setConfig(ConfigList *config);

    // Joins the engine's keeper: what it stored so far is applied, and from now on it applies
    // stored nodes here and writes what this router hands it.
    void attachToKeeper(KeyEventsManager *keeper);
    // Hands the current sequences to the keeper (after the operator changed one).
    void publish();

    void applyKeyNode(const ConfigList &node) override;

public Q_SLOTS:
    void currentKeyEventParentChanged(KeyEventParent parent);

private:
    QPointer<DialogKeyEventsManager> m_current;
    QMap<KeyEventParent, DialogKeyEventsManager *> m_managers;
    HeldKeys m_heldKeys;
    KeyEventsManager *m_keeper = nullptr;
};
