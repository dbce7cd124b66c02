# M6: manual tool change. The program waits here while the operator changes the tool: the
# spindle stops, Z rises to the tool-change height, the program pauses and the operator is told
# which tool (the program's T word) to put in. One confirmation resumes the program with the new
# tool in the spindle: OK in the tool change box, or, where Python can show no box (no Tk, no
# display), Pause again.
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
    d.setTrajectoryPause(True)
    print('Tool change: put tool %d in the spindle.' % tool)
    try:
        # Shown in front of the program's windows; it returns when the operator clicks OK.
        msg.info('Put tool %d in the spindle, then click OK to resume the program.' % tool, 'Tool change')
        confirmed = True
    except Exception:
        confirmed = False
    if confirmed:
        # OK is the confirmation: the program goes on, unless it was stopped meanwhile.
        if d.getState() == State.Trajectory:
            d.setTrajectoryPause(False)
    else:
        print('Tool change: put tool %d in the spindle, then press Pause to resume the program.' % tool)
        while d.getTrajectoryPause() and d.getState() == State.Trajectory:
            time.sleep(0.2)
    # A program stopped instead of resumed leaves the spindle's tool as it was.
    if d.getState() == State.Trajectory:
        d.setSpindleToolNumber(tool)
        print('Tool change: tool %d is in the spindle, the program goes on.' % tool)
