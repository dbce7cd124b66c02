# M6: manual tool change. The program waits here while the operator changes the tool: the
# spindle stops, Z rises to the tool-change height, the program pauses and the operator is told
# which tool (the program's T word) to put in. Pressing Pause again resumes the program with the
# new tool in the spindle.
import time

# Machine Z of the tool change. Z only ever rises to it: standing higher, it stays where it is.
TOOL_CHANGE_Z = 20.0

tool = d.getSelectedToolNumber()
if tool == d.getSpindleToolNumber():
    print('M6: tool %d is in the spindle already.' % tool)
else:
    d.setSpindleState(SpindleState.OFF)
    if d.getPosition(CoordMode.Machine)[2] < TOOL_CHANGE_Z:
        d.executeGCode('G53 G0 Z%s' % TOOL_CHANGE_Z)
    text = 'Tool change: put tool %d in the spindle, then press Pause to resume the program.' % tool
    print(text)
    d.setTrajectoryPause(True)
    try:
        msg.info(text, 'Tool change')
    except Exception:
        pass  # no display or no Tk: the console line and the paused program tell the operator
    while d.getTrajectoryPause() and d.getState() == State.Trajectory:
        time.sleep(0.2)
    # A program stopped instead of resumed leaves the spindle's tool as it was.
    if d.getState() == State.Trajectory:
        d.setSpindleToolNumber(tool)
