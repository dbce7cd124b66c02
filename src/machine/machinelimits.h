#pragma once

// Plausible upper bounds for counts that the controller reports. A report above a bound is
// cut to it before it sizes anything (the excess is logged and dropped), so a corrupt or
// hostile report cannot make the program allocate without end.
constexpr int kMaxModules = 64;
constexpr int kMaxIOPortsPerModule = 32;
constexpr int kMaxPinsPerPort = 256;
constexpr int kMaxMotionKitsPerModule = 32;

// Returns count limited to 0..max and logs a warning naming what was cut when it is above max.
int capReportedCount(int count, int max, const char *what);

// The machine model's numeric setters take only finite values: NaN passes every clamp built
// from std::max and std::min, and a setting reaches the controller as it is stored. Returns
// false (and logs the refusal under the setter's name) for NaN and infinities; the caller then
// keeps its old value and announces nothing.
bool acceptFiniteSetting(double value, const char *setter);
