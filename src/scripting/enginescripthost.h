#pragma once

// Installs the script host that makes the engine's script objects (the Python actions, the
// screen-event actions, the logging hub, the script slots and the program-wide script-connection
// controller). Called once by the program and by the test programs before their first engine;
// calling it again changes nothing.
void installEngineScriptHost();
