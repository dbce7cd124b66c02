#pragma once

#include "base/act.h"

#include <QList>
#include <QString>

// The fields of one act at one moment, taken together (Engine::getActRecords).
struct ActRecord
{
    ActState state = ActState::Idle;
    ActId id;
    ActSource startSource;
    QString scriptName;
    int execCnt = 0;

    static ActRecord of(const Act &act)
    {
        return ActRecord{act.getState(), act.getActId(), act.getStartSource(), act.getScriptName(), act.getExecCnt()};
    }
};
