#pragma once

#include "diagnostics/objectsdebugger.h"

#include <QString>

// Appends an entry to an object-debugger record while object debugging is on; the texts are
// only built then.
#define KESTRIN_TRACE(record, indicator, info) \
    do { \
        if ((record) && ObjectsDebugger::isOn()) \
            (record)->log(QString::fromUtf8(Q_FUNC_INFO), (indicator), (info)); \
    } while (0)

// A received message as traces may show it: the password field of a connection request is
// replaced (every field after the head when the request is short of fields), every other text
// is returned unchanged.
QString redactedScriptMessage(const QString &text);
