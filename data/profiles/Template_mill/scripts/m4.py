# M4: spindle on, counter-clockwise, at the speed the program's S word set.
d.setSpindleState(SpindleState.CCW_ON)
