# M30: end of program: spindle and coolant off.
d.setSpindleState(SpindleState.OFF)
d.setMistState(MistState.OFF)
d.setFloodState(FloodState.OFF)
