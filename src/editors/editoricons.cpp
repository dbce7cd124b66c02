/*
 * Initialises the compiled-in editoricons resource from global scope, as Q_INIT_RESOURCE requires.
 */
#include "editors/editoricons.h"

#include <QtGlobal>

void initEditorIcons()
{
    Q_INIT_RESOURCE(editoricons);
}
