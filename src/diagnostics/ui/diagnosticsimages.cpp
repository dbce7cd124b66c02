#include "diagnostics/ui/diagnosticsimages.h"

#include <QtGlobal>

// Outside any namespace: the resource's initialiser is declared where this expands.
static void registerDiagnosticsImages()
{
    Q_INIT_RESOURCE(diagnosticsimages);
}

void initDiagnosticsImages()
{
    static const bool done = (registerDiagnosticsImages(), true);
    Q_UNUSED(done);
}
