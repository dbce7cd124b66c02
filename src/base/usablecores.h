#pragma once

// How many processor cores this program may run on: the cores of the calling thread's affinity
// (on Linux, sched_getaffinity: a program started under taskset, in a container limited to some
// cores or moved there later), QThread::idealThreadCount() where the system tells no affinity. At
// least 1. Every pool sized by the cores takes its size from here: idealThreadCount counts every
// core of the computer, so on two allowed cores of fifteen a load made fifteen workers that took
// turns on the two.
int usableCoreCount();
