// The whole-window tests of this program run the Python check's test script and the screens'
// update script on engines of their own; those scripts' commands reach the program's engine,
// which is made before the first test, in the program's own thread.
#include "support/programengine.h"

namespace {

[[maybe_unused]] const bool g_programEngineFirst = (testutil::makeProgramEngineBeforeTheTests(), true);

} // namespace
