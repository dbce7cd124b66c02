#pragma once
// What the keyboard layer's tests share: an engine without a machine model that records the jog
// requests the keys send, and key events as Qt delivers them.
#include "engine/engine.h"
#include "keys/jogkeys.h"
#include "keys/keyrouting.h"

#include "config/configlist.h"

#include <QDomElement>
#include <QKeyEvent>
#include <QList>

namespace keystest {

// Runs in the test's thread, so the requests arrive directly and in order.
class RecordingEngine : public Engine
{
public:
    RecordingEngine()
    {
        createObjects();
        QObject::connect(this, &Engine::jogEvent_SIG, &m_receiver, [this](JOG_EVENT e) { jogEvents << int(e); });
        QObject::connect(this, &Engine::setJogSpeed_SIG, &m_receiver, [this](float s) { speeds << s; });
        QObject::connect(this, &Engine::setJogMode_SIG, &m_receiver, [this](int m) { modes << m; });
    }
    void clearRecords()
    {
        jogEvents.clear();
        speeds.clear();
        modes.clear();
    }
    QList<int> jogEvents;
    QList<float> speeds;
    QList<int> modes;

private:
    QObject m_receiver;
};

// Points the program's jog keys at an engine for the life of the object, keyboard jogging off.
class JogKeysOn
{
public:
    explicit JogKeysOn(Engine *engine, bool on = true)
    {
        JogKeyControllManager::getInstance()->setEngine(engine);
        JogKeyControllManager::getInstance()->setOn_SLOT(on);
    }
    ~JogKeysOn()
    {
        // Off while the engine is still set (its releases go there, or nowhere once it is gone),
        // then back to the program's engine.
        JogKeyControllManager *jog = JogKeyControllManager::getInstance();
        jog->setOn_SLOT(false);
        jog->setEngine(nullptr);
    }
};

// The modifier state a key event carries when its modifiers() are to read m: for a modifier
// key Qt flips that key's own flag (the platform reports the state before the key).
inline Qt::KeyboardModifiers rawModifiers(int key, Qt::KeyboardModifiers m)
{
    if (key == Qt::Key_Shift)
        return m ^ Qt::ShiftModifier;
    if (key == Qt::Key_Control)
        return m ^ Qt::ControlModifier;
    if (key == Qt::Key_Alt)
        return m ^ Qt::AltModifier;
    return m;
}

// Events whose modifiers() are m.
inline bool press(KeyEventsRouter &router, QObject *watched, int key, Qt::KeyboardModifiers m = Qt::NoModifier,
                  bool autoRepeat = false)
{
    QKeyEvent event(QEvent::KeyPress, key, rawModifiers(key, m), QString(), autoRepeat);
    return router.handleKeyEvent(watched, &event);
}

inline bool release(KeyEventsRouter &router, QObject *watched, int key, Qt::KeyboardModifiers m = Qt::NoModifier,
                    bool autoRepeat = false)
{
    QKeyEvent event(QEvent::KeyRelease, key, rawModifiers(key, m), QString(), autoRepeat);
    return router.handleKeyEvent(watched, &event);
}

// A configuration node of an XML element: children for child elements, else the text.
inline ConfigList *configFromXml(const QDomElement &element)
{
    bool hasChildren = !element.firstChildElement().isNull();
    auto *node = new ConfigList(element.tagName(), hasChildren ? QString() : element.text());
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        node->addChild(configFromXml(e));
    return node;
}

inline KeyFunctionId jogId(const char *name)
{
    return KeyFunctionId(QStringLiteral("Jog"), QString::fromLatin1(name));
}

} // namespace keystest
