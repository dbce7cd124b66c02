#pragma once

// Registers the descriptor and value types of the machine model as meta-types so they can
// travel by value in queued signals. Idempotent; the engine calls it once at start, tests
// that use queued connections call it themselves.
void registerMachineMetaTypes();
