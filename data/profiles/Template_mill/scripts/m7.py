# M7: mist coolant on.
d.setMistState(MistState.ON)
