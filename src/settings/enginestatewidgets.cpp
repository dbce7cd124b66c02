#include "settings/enginestatewidgets.h"

#include "device/devicedelegat.h"
#include "engine/engine.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

EngineStateSensibleWidget::EngineStateSensibleWidget(QWidget *parent, Engine *engine)
    : QWidget(parent), m_engine(engine ? engine : Engine::getInstance())
{
    connect(m_engine, &Engine::stateChanged_SIG, this, &EngineStateSensibleWidget::engineStateChanged);
}

void EngineStateSensibleWidget::engineStateChanged(EngineState) { }

EnableWhenEstopWidget::EnableWhenEstopWidget(QWidget *parent, Engine *engine)
    : EngineStateSensibleWidget(parent, engine)
{
    editgate::guard(this, this->engine(), editgate::estopOnly, tr("Device is not in estop state."));
    // Our own override: a derived class is not constructed yet.
    EnableWhenEstopWidget::engineStateChanged(this->engine()->getState());
}

void EnableWhenEstopWidget::engineStateChanged(EngineState state)
{
    setEnabled(state == EStop);
}

namespace editgate {
namespace {

struct Rule
{
    QPointer<Engine> engine;
    StateRule allowed;
    QString warning;
};

// One filter on the application for every guarded part; it lives in the GUI thread, as the parts
// do, and looks only at input events.
class Gate : public QObject
{
public:
    static Gate *instance()
    {
        static QPointer<Gate> gate;
        if (!gate) {
            gate = new Gate(qApp);
            qApp->installEventFilter(gate);
        }
        return gate;
    }

    void add(QWidget *root, const Rule &rule)
    {
        if (!m_rules.contains(root))
            connect(root, &QObject::destroyed, this, [this, root] { m_rules.remove(root); });
        m_rules.insert(root, rule);
    }

    // The rule of the innermost guarded part holding w when it refuses the engine's present
    // state, or null.
    const Rule *refusing(const QWidget *w) const
    {
        if (m_rules.isEmpty())
            return nullptr;
        for (; w; w = w->parentWidget()) {
            const auto it = m_rules.constFind(w);
            if (it != m_rules.constEnd()) {
                Engine *engine = it->engine;
                return engine && !it->allowed(engine->getState()) ? &*it : nullptr;
            }
            // A popup (a combo box's list, a menu) belongs to the part that opened it; another
            // window (a dialog) is not the part's input.
            if (w->isWindow() && w->windowType() != Qt::Popup)
                break;
        }
        return nullptr;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        bool first = false; // the event that begins an input warns, its follow-ups are dropped quietly
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel: // see below
        case QEvent::Shortcut:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::InputMethod:
            first = true;
            break;
        case QEvent::KeyPress:
            if (isNavigation(static_cast<QKeyEvent *>(event)))
                return false;
            first = true;
            break;
        case QEvent::KeyRelease:
            if (isNavigation(static_cast<QKeyEvent *>(event)))
                return false;
            break;
        case QEvent::MouseMove:
            if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
                return false;
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            break;
        default:
            return false;
        }
        if (!watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        const Rule *rule = refusing(w);
        if (!rule)
            return false;
        if (event->type() == QEvent::Wheel) {
            // A wheel turn edits only a part that takes the wheel; elsewhere it scrolls. A disabled
            // part takes nothing, and plain Qt passes its turns on to the parents, the page's
            // scroll area among them: so do these. Over an enabled part (the state notice not
            // here yet) the turn is refused as an edit but still goes on, not accepted, so the
            // page scrolls as it will once the part is disabled.
            if (!w->isEnabled())
                return false;
            if ((w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
                Q_EMIT rule->engine->warning_SIG(rule->warning);
            event->ignore();
            return true;
        }
        if (first)
            Q_EMIT rule->engine->warning_SIG(rule->warning);
        event->accept();
        return true;
    }

private:
    explicit Gate(QObject *parent) : QObject(parent) { }

    // Moving the focus and closing the window (Escape) change nothing and stay possible.
    static bool isNavigation(const QKeyEvent *key)
    {
        const bool plain = (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
        return plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape);
    }

public:
    void addControllerPart(QWidget *root, DeviceDelegat *device)
    {
        if (!m_controllerParts.contains(root))
            connect(root, &QObject::destroyed, this, [this, root] { m_controllerParts.remove(root); });
        m_controllerParts.insert(root, device);
    }
    // w is (in) a part that needs a connected controller, and none is connected. The windows a
    // part opens are the part's too.
    bool withoutController(const QWidget *w) const
    {
        for (; w && !m_controllerParts.isEmpty(); w = w->parentWidget()) {
            const auto it = m_controllerParts.constFind(w);
            if (it != m_controllerParts.constEnd())
                return !*it || !(*it)->isConnected();
        }
        return false;
    }

private:
    QHash<const QWidget *, Rule> m_rules;
    QHash<const QWidget *, QPointer<DeviceDelegat>> m_controllerParts;
};

} // namespace

bool estopOnly(EngineState state)
{
    return state == EStop;
}

bool estopOrIdle(EngineState state)
{
    return state == EStop || state == Idle;
}

void guard(QWidget *root, Engine *engine, StateRule allowed, const QString &warning)
{
    if (root && engine && allowed)
        Gate::instance()->add(root, Rule{engine, allowed, warning});
}

void needsController(QWidget *root, DeviceDelegat *device)
{
    if (root)
        Gate::instance()->addControllerPart(root, device);
}

bool allows(const QWidget *w)
{
    // Said by the page's notice, which names the edit as it replaces the page.
    if (Gate::instance()->withoutController(w))
        return false;
    const Rule *rule = Gate::instance()->refusing(w);
    if (!rule)
        return true;
    Q_EMIT rule->engine->warning_SIG(rule->warning);
    return false;
}

} // namespace editgate
