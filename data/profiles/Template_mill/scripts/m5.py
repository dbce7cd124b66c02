# M5: spindle off.
d.setSpindleState(SpindleState.OFF)
