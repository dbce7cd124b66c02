#pragma once

#include "diagnostics/objectsdebugger.h"

#include <QString>

// A received message as traces may show it: the password field of a connection request is
// replaced (every field after the head when the request is short of fields), every other text
// is returned unchanged.
QString redactedScriptMessage(const QString &text);
