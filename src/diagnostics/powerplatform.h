#pragma once

#include <memory>

// The platform calls that a controller connection makes: raising the processor minimum state
// of the active power scheme (and putting it back at exit) and keeping the display and the
// system awake. Tests put a recording stand-in in its place.
class PowerPlatform
{
public:
    virtual ~PowerPlatform() = default;
    // Sets the minimum state to percent; previous receives the value that was in force, or -1
    // when it could not be read. False when the value could not be set.
    virtual bool setMinCpuPercent(int percent, int &previous) = 0;
    // Keeps the display and the system from sleeping from now on (for the calling thread).
    virtual void keepAwake() = 0;

    // The platform's own implementation.
    static std::unique_ptr<PowerPlatform> createSystem();
};
