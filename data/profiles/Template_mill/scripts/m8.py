# M8: flood coolant on.
d.setFloodState(FloodState.ON)
