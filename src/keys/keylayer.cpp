#include "keys/keylayer.h"

#include "engine/engine.h"
#include "keys/jogkeys.h"
#include "keys/keyrouting.h"
#include "screen/engineuiadapter.h"
#include "screen/screenmanagerkeytarget.h"

#include <QEvent>

void keylayer::install(Engine *engine)
{
    // The keeper first: made before the router, it is destroyed after it at the program's exit,
    // when the router leaves it.
    KeyEventsManager *keeper = KeyEventsManager::instance();
    KeyEventsRouter *router = KeyEventsRouter::getInstance();
    router->attachToKeeper(keeper);
    // The keeper writes the defaults until a profile's sequences are applied.
    router->publish();
    JogKeyControllManager::getInstance()->setEngine(engine);
    // Handed over without making the program's adapter: the screen's adapter, made when the
    // first screen binds a value, then connects the switch like its other partners.
    EngineUiAdapter::provideJogKeyControllManager(JogKeyControllManager::getInstance());
    ScreenManagerKeyTarget::setEditorOpenHook([](bool open) {
        if (open)
            CurrentKeyEventParentViewer::getInstance()->setGuiEditorOverride();
        else
            CurrentKeyEventParentViewer::getInstance()->clearGuiEditorOverride();
    });
}

bool keylayer::filterKeyEvent(QObject *watched, QEvent *event)
{
    return KeyEventsRouter::getInstance()->handleKeyEvent(watched, event);
}
