#include "engine/engine.h"

#include "config/passwordsmanager.h"

#include <QDebug>

Engine *Engine::getInstance()
{
    // Never destroyed: components own threads and timers that must not outlive the
    // application object, so the engine is torn down by its orderly stop, not at exit.
    static Engine *instance = [] {
        auto *engine = new Engine;
        engine->createObjects();
        return engine;
    }();
    return instance;
}

Engine::Engine(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Engine"));
    qRegisterMetaType<PasswordType>("PasswordType");
    qRegisterMetaType<EngineState>("EngineState");
}

Engine::~Engine()
{
    delete m_passwordsManager;
}

void Engine::createObjects()
{
    m_passwordsManager = new PasswordsManager();
}
