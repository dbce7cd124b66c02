# M9: all coolant off.
d.setMistState(MistState.OFF)
d.setFloodState(FloodState.OFF)
