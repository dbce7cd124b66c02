#pragma once

class Device;
class TrajectoryPointsMaker;

// The device model's reports the maker answers, connected as the engine does once at its start:
// the free places of the controller's buffer (direct, so the maker answers on the link's thread
// inside its cycle, which waits for that answer), the buffer size learnt at the first report
// after a connect (queued to the maker's thread) and the end of a connection (connectionEnded).
// The lists go back through the facade the installed engine names. False when a connection
// could not be made.
bool connectPointsMakerToDevice(Device *device, TrajectoryPointsMaker *maker);
// Only the end of a connection; the engine's connection table makes the other two.
bool connectPointsMakerToConnectionEnd(Device *device, TrajectoryPointsMaker *maker);
