# M3: spindle on, clockwise, at the speed the program's S word set.
d.setSpindleState(SpindleState.CW_ON)
