#pragma once

// Waits the given milliseconds in a local event loop, so the calling thread keeps
// processing its events meanwhile.
void sleepInEventLoop(int ms);
