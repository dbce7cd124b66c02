#include "engine/engine.h"

Engine *Engine::getInstance()
{
    static Engine instance;
    return &instance;
}

Engine::Engine(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Engine"));
}
