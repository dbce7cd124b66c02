#pragma once

namespace testutil {

// Called by a test program (at static initialisation) whose tests start scripts on engines of
// their own: the shared main then makes the program's engine in the program's thread once the
// test environments are set up, before the first test, instead of leaving it to a script's first
// command, which would make it in a pool thread (tests/support/testmain.cpp).
void makeProgramEngineBeforeTheTests();

} // namespace testutil
