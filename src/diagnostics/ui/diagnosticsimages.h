#pragma once

// Registers the diagnostics' pictures (":/icon_warning.png" with its doubled variant and
// ":/warning_notification.png", drawn by scripts/warning-icon.py); the user-interface library is
// static, so its resources are registered by the code that uses them. Safe to call often.
void initDiagnosticsImages();
