#pragma once

#include <QLoggingCategory>

// The controller link's log ("kestrin.link"): transport, cycle, records, discovery, device log.
Q_DECLARE_LOGGING_CATEGORY(lcLink)
