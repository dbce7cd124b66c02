#pragma once

// Registers the editors' icons (src/editors/editoricons.qrc) with the resource system: the UI
// library is static, so its resources are made known by the windows that use them. Safe to call
// more than once.
void initEditorIcons();
