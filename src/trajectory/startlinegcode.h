#pragma once

#include <QString>

// The G-code line that sets one modal parameter to its value at a chosen program line, as the
// start-from-line settings and the G-code list's view rebuild send it before the line: a prefix
// by parameter ("G" for the modal G-code groups, "T", "G43H", "G64 P", "F", "S", "#<n>=" for
// the canned-cycle values and every other parameter), the value (whole-number codes truncated
// toward zero, other values with four decimals), and a comment on the canned-cycle values.
QString startLineGCode(int paramNr, double value);
// Whether the parameter's value is a whole-number code.
bool startLineParamIsInteger(int paramNr);
