#pragma once

#include <QString>

// A program duration as operators read it: "1 d 01 h 01 m 01 s ", "01 m 02 s ", "05 s " (always
// ending in a blank), rounded to the nearest second, and "> 1 year" from 31622400 s on. A
// negative or NaN duration reads as "00 s ".
QString secondsToTimeString(double seconds);
