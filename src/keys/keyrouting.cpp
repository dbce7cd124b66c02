/*
 * Carries a key event from the application to the pressed and released actions of the window in
 * focus. The router keeps the held keys and modifiers, expands them to chords and hands these to
 * the current window's handler, which presses the functions bound to one of them and releases the
 * rest. The focus viewer decides which handler is current; a focus change first empties the held
 * keys, so functions held by a key are released before the switch. The router also turns the
 * handlers' sequences into a profile node and back, and publishes them to the keeper it is
 * attached to.
 */
#include "keys/keyrouting.h"

#include "config/configlist.h"
#include "keys/jogkeys.h"
#include "keys/screenmanagerkeys.h"
#include "screen/screenmanagerkeytarget.h"
#include "screen/widgetbase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace {
const QString kKeyEventsConfigName = QStringLiteral("KeyEventsManager");

// Key code to modifier flag, in ascending key code.
const struct
{
    int key;
    Qt::KeyboardModifier modifier;
} kModifierKeys[] = {
        {Qt::Key_Shift, Qt::ShiftModifier},
        {Qt::Key_Control, Qt::ControlModifier},
        {Qt::Key_Alt, Qt::AltModifier},
        {Qt::Key_AltGr, Qt::AltModifier},
};

// Other flags are masked out: a digit on the keypad carries KeypadModifier and would otherwise
// make another chord than the same digit in the main row.
constexpr int kChordModifiers = int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
} // namespace

// These texts also name the windows' nodes in the profile. setConfig finds a window by them, so
// rewording one would leave its stored sequences unread.
QString keyEventParentText(KeyEventParent parent)
{
    switch (parent) {
    case KeyEventParent::None:
        return QStringLiteral("None");
    case KeyEventParent::MainWindow:
        return QStringLiteral("Main window");
    case KeyEventParent::GuiEditor:
        return QStringLiteral("GUI editor");
    case KeyEventParent::ScriptEditWindow:
        return QStringLiteral("Script edit window");
    case KeyEventParent::ConfigWindow:
        return QStringLiteral("Config window");
    case KeyEventParent::AskPasswordDialog:
        return QStringLiteral("Ask password dialog");
    }
    return QString();
}

bool isModifierKey(int key)
{
    for (const auto &row : kModifierKeys) {
        if (row.key == key)
            return true;
    }
    return false;
}

QKeySequence keySequenceOf(int key, Qt::KeyboardModifiers modifiers)
{
    return QKeySequence(key | (int(modifiers) & kChordModifiers));
}

// ------------------------------------------------------------------------------- executor

KeyFunctionExecutor::KeyFunctionExecutor(std::function<void()> pressed, std::function<void()> released)
    : m_pressed(std::move(pressed)), m_released(std::move(released))
{ }

bool KeyFunctionExecutor::press()
{
    if (m_isPressed)
        return false;
    // Set before the action runs, so a press made from within the action finds the state already
    // changed and returns false.
    m_isPressed = true;
    if (m_pressed)
        m_pressed();
    return true;
}

bool KeyFunctionExecutor::release()
{
    if (!m_isPressed)
        return false;
    m_isPressed = false;
    if (m_released)
        m_released();
    return true;
}

// ------------------------------------------------------------------------------- held keys

void HeldKeys::addKey(int key)
{
    if (!isModifierKey(key))
        m_keys.insert(key);
}

void HeldKeys::removeKey(int key)
{
    m_keys.erase(key);
}

QList<Qt::KeyboardModifiers> HeldKeys::getActiveModifiers() const
{
    QList<Qt::KeyboardModifiers> active;
    for (const auto &row : kModifierKeys) {
        if (m_modifiers.testFlag(row.modifier))
            active.append(row.modifier);
    }
    return active;
}

// Example: Shift and Control give None, Shift, Control and Shift+Control. Alt alone fills two
// entries and gives None, Alt, Alt, Alt, so the list may hold repeats.
QList<Qt::KeyboardModifiers> HeldKeys::getModifierCombinations() const
{
    const QList<Qt::KeyboardModifiers> a = getActiveModifiers();
    QList<Qt::KeyboardModifiers> combinations{Qt::NoModifier};
    combinations += a;
    if (a.size() == 2) {
        combinations.append(a[0] | a[1]);
    } else if (a.size() == 3) {
        combinations.append(a[0] | a[1]);
        combinations.append(a[0] | a[2]);
        combinations.append(a[1] | a[2]);
        combinations.append(a[0] | a[1] | a[2]);
    }
    return combinations;
}

// Example: A held with Shift gives A, Shift+A and Shift alone, so a function bound to plain A also
// matches while Shift is down.
QList<QKeySequence> HeldKeys::getKeySequences() const
{
    const QList<Qt::KeyboardModifiers> combinations = getModifierCombinations();
    QList<QKeySequence> chords;
    for (int key : m_keys) {
        for (Qt::KeyboardModifiers m : combinations)
            chords.append(keySequenceOf(key, m));
    }
    for (Qt::KeyboardModifiers m : combinations) {
        if (m != Qt::NoModifier)
            chords.append(QKeySequence(int(m)));
    }
    return chords;
}

// ------------------------------------------------------------------------------- window handlers

DialogKeyEventsManager::DialogKeyEventsManager(QObject *parent) : QObject(parent) { }

// Called from the derived constructors: getKeyControllManagers is pure virtual here, and a call
// from the base constructor could not reach the override.
void DialogKeyEventsManager::registerKeyControllManagers()
{
    for (KeyControllManager *controll : getKeyControllManagers()) {
        if (!controll || !controll->getKeyFunctionsManager())
            continue;
        for (const KeyFunctionPtr &function : controll->getKeyFunctionsManager()->getKeyFunctions())
            registerKeyFunction(function);
    }
}

void DialogKeyEventsManager::registerKeyFunction(const KeyFunctionPtr &function)
{
    createExecutor(function);
    m_keySequencesManager.addKeyFunction(function->id, function->defaultSequence);
    // Refused when another function holds the default already: the function stays unbound.
    m_keySequencesManager.setKeySequence(function->id, function->defaultSequence);
}

void DialogKeyEventsManager::createExecutor(const KeyFunctionPtr &function)
{
    // The id is the key, its place included, so it must be numbered by now. Inserting under an
    // equivalent id replaces the executor, and the new one starts released.
    m_executors.insert(function->id,
                       QSharedPointer<KeyFunctionExecutor>::create(function->pressed, function->released));
}

bool DialogKeyEventsManager::updateKeyFunctions(const QList<QKeySequence> &sequences)
{
    const QList<KeyFunctionId> matched = m_keySequencesManager.findKeyFunctions(sequences);
    bool changed = false;
    for (auto it = m_executors.cbegin(); it != m_executors.cend(); ++it) {
        // The call stands left of ||. With changed first, one change would short-circuit the rest,
        // and later functions would be neither pressed nor released.
        if (matched.contains(it.key()))
            changed = it.value()->press() || changed;
        else
            changed = it.value()->release() || changed;
    }
    return changed;
}

bool DialogKeyEventsManager::isPressed(const KeyFunctionId &id) const
{
    // Scanned with == instead of looked up: the map compares places first, so an id built from
    // group and name alone has place 0 and would miss a function at place 3.
    for (auto it = m_executors.cbegin(); it != m_executors.cend(); ++it) {
        if (it.key() == id)
            return it.value()->isPressed();
    }
    return false;
}

bool DialogKeyEventsManager::isKeyEventAllowed(QObject *watched)
{
    if (!isWidgetAllowed(watched))
        return false;
    // An object that is no widget skips the walk and is allowed. For a widget, one blocking screen
    // widget on its chain, itself included, refuses the press.
    auto *widget = qobject_cast<QWidget *>(watched);
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        const auto *screenWidget = dynamic_cast<const WidgetBase *>(w);
        if (screenWidget && screenWidget->getBlockKeyEvents())
            return false;
    }
    return true;
}

bool DialogKeyEventsManager::isWidgetAllowed(QObject *)
{
    return true;
}

MainwindowKeyEventsManager::MainwindowKeyEventsManager(QObject *parent) : DialogKeyEventsManager(parent)
{
    registerKeyControllManagers();
}

QList<KeyControllManager *> MainwindowKeyEventsManager::getKeyControllManagers()
{
    return {JogKeyControllManager::getInstance()};
}

GuiEditorKeyEventsManager::GuiEditorKeyEventsManager(QObject *parent) : DialogKeyEventsManager(parent)
{
    registerKeyControllManagers();
}

QList<KeyControllManager *> GuiEditorKeyEventsManager::getKeyControllManagers()
{
    return {ScreenManagerKeyControllManager::getInstance()};
}

bool GuiEditorKeyEventsManager::isWidgetAllowed(QObject *watched)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return true;
    const bool input = qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget)
                       || qobject_cast<QComboBox *>(widget) || qobject_cast<QCheckBox *>(widget)
                       || qobject_cast<QSpinBox *>(widget) || qobject_cast<QDoubleSpinBox *>(widget);
    // From here on only input widgets are left, and of these the ones inside a TableWidget are
    // refused; a line edit elsewhere passes.
    if (!input)
        return true;
    // The screen editor's property table: typing there edits a property, it presses no key.
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->inherits("TableWidget"))
            return false;
    }
    return true;
}

// ------------------------------------------------------------------------------- focus viewer

CurrentKeyEventParentViewer *CurrentKeyEventParentViewer::getInstance()
{
    static CurrentKeyEventParentViewer viewer;
    return &viewer;
}

CurrentKeyEventParentViewer::CurrentKeyEventParentViewer()
{
    qRegisterMetaType<KeyEventParent>("KeyEventParent");
    // The application must exist at the first use: the instance is made once, and without this
    // connection it hears no focus change.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &CurrentKeyEventParentViewer::focusedWidgetChanged);
}

void CurrentKeyEventParentViewer::setGuiEditorOverride()
{
    // Only stored here; the router learns of it with the next focus change. The same holds for
    // clearing it.
    m_override = KeyEventParent::GuiEditor;
}

void CurrentKeyEventParentViewer::clearGuiEditorOverride()
{
    if (m_override == KeyEventParent::GuiEditor)
        m_override = KeyEventParent::None;
}

KeyEventParent CurrentKeyEventParentViewer::keyEventParentOf(QWidget *widget)
{
    // By class name: the windows live in the areas above this one.
    static const struct
    {
        const char *className;
        KeyEventParent parent;
    } windows[] = {
            {"MainWindow", KeyEventParent::MainWindow},
            {"EditGuiDialog", KeyEventParent::GuiEditor},
            {"ScriptEditWindow", KeyEventParent::ScriptEditWindow},
            {"ConfigWindow", KeyEventParent::ConfigWindow},
            {"AskPasswordDialog", KeyEventParent::AskPasswordDialog},
    };
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        for (const auto &window : windows) {
            if (w->inherits(window.className))
                return window.parent;
        }
        // Tested after the names, so a recognised window that is itself a dialog still counts. An
        // unknown dialog ends the walk: its parent may be the main window, whose functions would
        // otherwise react to keys typed in the dialog.
        if (qobject_cast<QDialog *>(w) || qobject_cast<QMainWindow *>(w))
            return KeyEventParent::None;
    }
    return KeyEventParent::None;
}

void CurrentKeyEventParentViewer::focusedWidgetChanged(QWidget *, QWidget *now)
{
    // The new widget is null when the application loses the focus; without an override that gives
    // None, which has no handler. The signal goes out even when the focus moves within one window.
    const KeyEventParent parent = m_override != KeyEventParent::None ? m_override : keyEventParentOf(now);
    Q_EMIT currentKeyEventParentChanged(parent);
}

// ------------------------------------------------------------------------------- router

KeyEventsRouter *KeyEventsRouter::getInstance()
{
    static KeyEventsRouter router;
    return &router;
}

KeyEventsRouter::KeyEventsRouter(QObject *parent) : QObject(parent)
{
    // The handlers are children of the router and go with it. No window is current yet, so keys
    // press nothing until a focus change is reported.
    m_managers.insert(KeyEventParent::MainWindow, new MainwindowKeyEventsManager(this));
    m_managers.insert(KeyEventParent::GuiEditor, new GuiEditorKeyEventsManager(this));
    connect(CurrentKeyEventParentViewer::getInstance(), &CurrentKeyEventParentViewer::currentKeyEventParentChanged,
            this, &KeyEventsRouter::currentKeyEventParentChanged);
}

KeyEventsRouter::~KeyEventsRouter()
{
    if (m_keeper)
        m_keeper->setKeyNodeHost(nullptr, nullptr);
}

DialogKeyEventsManager *KeyEventsRouter::getDialogKeyEventsManager(KeyEventParent parent) const
{
    return m_managers.value(parent, nullptr);
}

void KeyEventsRouter::currentKeyEventParentChanged(KeyEventParent parent)
{
    // The refresh must still reach the old window's handler, or a function held there would stay
    // pressed, as the key's release goes to the new one. A key held across the change has to be
    // pressed anew, since its repeats are ignored.
    m_heldKeys.clear();
    // With the keys gone only the modifier-only chords of the kept modifiers stay pressed.
    refreshKeyFunctions();
    m_current = m_managers.value(parent, nullptr);
}

bool KeyEventsRouter::handleKeyEvent(QObject *watched, QEvent *event)
{
    auto *keyEvent = dynamic_cast<QKeyEvent *>(event);
    // Auto-repeat may send releases as well as presses while a key stays down; taking them would
    // release and press the held function over and over.
    if (!keyEvent || keyEvent->isAutoRepeat())
        return false;
    // Qt shows every key event to the window first, then to the widget: the widget's counts.
    if (watched && watched->inherits("QWidgetWindow"))
        return false;
    // A press needs a permitting widget, a release does not: a key let go over a blocked widget
    // must still leave the set, or its function would stay pressed.
    if (event->type() == QEvent::KeyPress) {
        if (!m_current || !m_current->isKeyEventAllowed(watched))
            return false;
        m_heldKeys.addKey(keyEvent->key());
    } else if (event->type() == QEvent::KeyRelease) {
        m_heldKeys.removeKey(keyEvent->key());
    } else {
        return false;
    }
    m_heldKeys.setModifiers(keyEvent->modifiers());
    // True only when some function changed state, so a key bound to nothing still goes on to its
    // widget.
    return refreshKeyFunctions();
}

bool KeyEventsRouter::refreshKeyFunctions()
{
    if (!m_current)
        return false;
    return m_current->updateKeyFunctions(m_heldKeys.getKeySequences());
}

ConfigList *KeyEventsRouter::getConfig()
{
    auto *root = new ConfigList(kKeyEventsConfigName, QString());
    for (auto it = m_managers.cbegin(); it != m_managers.cend(); ++it) {
        auto *window = new ConfigList(keyEventParentText(it.key()), QString());
        window->addChild(it.value()->getKeySequencesManager()->getConfig());
        root->addChild(window);
    }
    return root;
}

void KeyEventsRouter::setConfig(ConfigList *config)
{
    if (!config)
        return;
    const ConfigList *node = config->findChild(kKeyEventsConfigName);
    if (!node)
        return;
    // A window whose node is missing keeps the sequences it has.
    for (auto it = m_managers.cbegin(); it != m_managers.cend(); ++it) {
        const QString name = normaliseConfigName(keyEventParentText(it.key()));
        for (int i = 0; i < node->childCount(); ++i) {
            if (node->getChild(i)->getName() == name) {
                it.value()->getKeySequencesManager()->setConfig(node->getChild(i));
                break;
            }
        }
    }
}

void KeyEventsRouter::applyKeyNode(const ConfigList &node)
{
    setConfig(const_cast<ConfigList *>(&node));
    // Handed back at once, so that the published node also covers a window the applied node did
    // not mention.
    publish();
}

void KeyEventsRouter::attachToKeeper(KeyEventsManager *keeper)
{
    // Set before the host is handed over: if the keeper applies a stored node within that call,
    // publish already needs this pointer.
    m_keeper = keeper;
    if (keeper)
        keeper->setKeyNodeHost(this, this);
}

void KeyEventsRouter::publish()
{
    if (!m_keeper)
        return;
    std::unique_ptr<ConfigList> node(getConfig());
    // The tree is freed when this returns, so the keeper has to take what it needs during the
    // call.
    m_keeper->publishKeyNode(*node);
}
