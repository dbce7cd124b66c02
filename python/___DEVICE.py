# The programming interface of user scripts: one Device object is one connection to Kestrin, and
# each of its methods sends one script command and converts the reply.
import sys
import socket
import numbers
import os as _os
import time as _time
from enum import Enum

from ___COMM import Comm, KestrinException


class Axis(Enum):
    X = 0
    Y = 1
    Z = 2
    A = 3
    B = 4
    C = 5


class State(Enum):
    EStop = 0
    Idle = 1
    Homing = 2
    Trajectory = 3
    JOG = 4
    MDI = 5
    MPG = 6


class SpindleState(Enum):
    OFF = 0
    CW_ON = 1
    CCW_ON = 2


class FloodState(Enum):
    OFF = 0
    ON = 1


class MistState(Enum):
    OFF = 0
    ON = 1


class ModuleType(Enum):
    IP = 0
    IO = 1
    MPG = 2
    ENC = 3
    TST = 4
    DRV = 5


class IOPortDir(Enum):
    InputPort = 0
    OutputPort = 1


class DIOPinVal(Enum):
    PinReset = 0
    PinSet = 1


class CoordMode(Enum):
    Machine = 0
    Program = 1


IOFunctionId = Enum('IOFunctionId', [(name, value) for value, name in enumerate([
    'iofnEStop', 'iofnHome', 'iofnIndex', 'iofnLimitP', 'iofnLimitN', 'iofnDriveFault', 'iofnTrajTrig',
    'iofnProbe', 'iofnThcUp', 'iofnThcDown', 'iofnThcTorchOnDig', 'iofnThcTorchOnAnalog', 'iofnThcAnalog',
    'iofnDriveEnable', 'iofnDriveReset', 'iofnTrajSyncOut', 'iofnSpindleCw', 'iofnSpindleCcw', 'iofnSpindleAO',
    'iofnFlood', 'iofnMist', 'iofnHvEnable', 'iofnPyFunctionRun', 'iofnMPGEncPosition', 'iofnMPGEncSpeed',
    'iofnMPGStatus', 'iofnSpindleSpeed', 'iofnExtRateOverrideEnable', 'iofnExtRateOverrideRegulator',
    'iofnMPGAxisXSelect', 'iofnMPGAxisYSelect', 'iofnMPGAxisZSelect', 'iofnMPGAxisASelect', 'iofnMPGAxisBSelect',
    'iofnMPGAxisCSelect', 'iofnMPGIncrementSelect_x1', 'iofnMPGIncrementSelect_x10',
    'iofnMPGIncrementSelect_x100', 'iofnLimitsOverride', 'iofnSpindleFault', 'iofnPSupplyFault', 'iofnMPGInhibit',
    'iofnLaserAOut'])])


class DSignalVal(Enum):
    signalActive = 0
    signalInactive = 1


class LaserMode(Enum):
    Off = 0
    Image = 1
    Manual = 2
    Cut = 3


class RasterOrientation(Enum):
    Horizontal = 0
    Vertical = 1


class ImgColorMode(Enum):
    Grayscale = 0
    Threshold = 1
    Dithering = 2


class Direction(Enum):
    Negative = 0
    Positive = 1


class ThcState(Enum):
    Off = 0
    On = 1


class JogMode(Enum):
    Continous = 0
    Step = 1


def _portFor(ip):
    # Kestrin tells the scripts it starts where it listens on this host; 60000 otherwise.
    if ip in ('localhost', '127.0.0.1'):
        try:
            return int(_os.environ.get('KESTRIN_SCRIPT_PORT', '60000'))
        except ValueError:
            return 60000
    return 60000


def _six(values):
    # Elements 0 to 5 only; fewer than six raise IndexError before anything is sent.
    return ';'.join([str(values[i]) for i in range(6)])


def _lines(lines):
    return str(len(lines)) + ':' + ';'.join(lines)


def _split(text):
    # An empty reply value is an empty list, not one empty element.
    return text.split(';') if text != '' else []


def _floats(text):
    return [float(x) for x in _split(text)]


def _ints(text):
    return [int(x) for x in _split(text)]


class Device:
    class Module:
        def __init__(self, type, id, comm):
            self.comm = comm
            self.type = type
            self.id = id

        def _field(self):
            return str(self.type) + ';' + str(self.id)

        def _send(self, name, *fields):
            return self.comm.sendAndWait(name + ':' + ':'.join(list(fields) + [self._field()]))

        def getAnalogIO(self, direction, analogPin):
            return float(self._send('getAnalogIO', direction.name, str(analogPin)))

        def getDigitalIO(self, direction, digitalPin):
            return DIOPinVal[self._send('getDigitalIO', direction.name, str(digitalPin))]

        def getEncoderIOAngle(self, channel=0):
            return float(self._send('getEncoderIOAngle', str(channel)))

        def getEncoderIOPosition(self, channel=0):
            return int(self._send('getEncoderIOPosition', str(channel)))

        def getEncoderIORPM(self, channel=0):
            return float(self._send('getEncoderIORPM', str(channel)))

        def setAnalogIO(self, analogPin, value):
            self._send('setAnalogIO', str(analogPin), str(value))

        def setDigitalIO(self, digitalPin, value):
            self._send('setDigitalIO', str(digitalPin), value.name)

        def getDigitalIOCount(self, direction):
            return int(self._send('getDigitalIOCount', direction.name))

        def getAnalogIOCount(self, direction):
            return int(self._send('getAnalogIOCount', direction.name))

        def getDigitalIOs(self, direction):
            return [DIOPinVal[x] for x in _split(self._send('getDigitalIOs', direction.name))]

        def getAnalogIOs(self, direction):
            return _floats(self._send('getAnalogIOs', direction.name))

        # The encoder counts and lists address the module given as argument.
        def _sendFor(self, name, data):
            return self.comm.sendAndWait(name + ':' + data._field())

        def getEncoderIOPositionCount(self, data):
            return int(self._sendFor('getEncoderIOPositionCount', data))

        def getEncoderIOVelocityCount(self, data):
            return int(self._sendFor('getEncoderIOVelocityCount', data))

        def getEncoderIOAngleCount(self, data):
            return int(self._sendFor('getEncoderIOAngleCount', data))

        def getEncoderIOPositions(self, data):
            return _ints(self._sendFor('getEncoderIOPositions', data))

        def getEncoderIOVelocities(self, data):
            return _floats(self._sendFor('getEncoderIOVelocities', data))

        def getEncoderIOAngles(self, data):
            return _floats(self._sendFor('getEncoderIOAngles', data))

    def __init__(self, ip='localhost', password=''):
        self.port = _portFor(ip)
        self.password = password
        self.comm = Comm(ip, self.port, password)
        self.ip = ip

    def getComm(self):
        return self.comm

    def _send(self, name, *fields):
        return self.comm.sendAndWait(name + ':' + ':'.join(fields))

    # ---- G-code programs
    def isGcodeFileLoaded(self):
        return self._send('isGcodeFileLoaded') == 'True'

    def executeGCode(self, data):
        self._send('executeGCode', data)

    def openGCodeFile(self, data):
        self._send('openGCodeFile', data)

    def executeGCodeList(self, data):
        self._send('executeGCodeList', _lines(data))

    def getGCodeFilePath(self):
        return self._send('getGCodeFilePath')

    def getGCodeCurrentLine(self):
        return self._send('getGCodeCurrentLine')

    def getGCodeLine(self, data):
        return self._send('getGCodeLine', str(data))

    def getGCodeLinesCount(self):
        return int(self._send('getGCodeLinesCount'))

    def getGCodeCurrentLineNumber(self):
        return int(self._send('getGCodeCurrentLineNumber'))

    def setGCodeCurrentLineNumber(self, data):
        self._send('setGCodeCurrentLineNumber', str(data))

    def closeGCodeFile(self):
        self._send('closeGCodeFile')

    def setGCodeNextLine(self):
        self._send('setGCodeNextLine')

    def rewindTrajectory(self):
        self._send('rewindTrajectory')

    # ---- trajectory and overrides
    def getFeedrate(self):
        return float(self._send('getFeedrate'))

    def getFRO(self):
        return int(self._send('getFRO'))

    def getSRO(self):
        return int(self._send('getSRO'))

    def getTrajectoryPause(self):
        return self._send('getTrajectoryPause') == 'True'

    def setFeedrate(self, data):
        self._send('setFeedrate', str(data))

    def setFRO(self, data):
        self._send('setFRO', str(data))

    def setSRO(self, data):
        self._send('setSRO', str(data))

    def setTrajectoryPause(self, data):
        self._send('setTrajectoryPause', str(data))

    def startTrajectory(self):
        """Starts the loaded program from its current line and returns at once.

        The run belongs to this connection: when the program ends, Kestrin stops the run's act
        and with it this connection's, and closes the connection about a second later; a start
        that Kestrin refuses closes it too. So "startTrajectory(), wait for Idle, read the
        position, start the next program" ends with "Connection closed by Kestrin" at the
        first program's end. To run a program and go on afterwards use runTrajectory(), or
        start the run from a Device of its own and watch it from this one.
        """
        self._send('startTrajectory')

    def runTrajectory(self, timeout=None):
        """Runs the loaded program from its current line to its end and returns the state the
        machine is then in (State.Idle).

        The run is started through a second connection made for it, which Kestrin closes when
        the run ends, and watched from this one, which stays open: read positions, load and run
        the next program afterwards.

        Raises KestrinException
        - with Kestrin's reply when the run does not start;
        - when the run ends before the end of the program, naming what stopped it: the
          operator's Stop, a script's stopButton(), a script, an M-code script that failed or
          an E-stop;
        - when timeout seconds (None: no limit) pass before the run ends: the run is then
          stopped as stopTrajectory() stops it, and the exception comes once the machine is at
          rest (waited for at most a minute).
        After the exception the machine is no longer running the program, and the next
        runTrajectory() runs the program loaded then.
        """
        ended = self._trajectoryEnd()[0]
        how = None
        cause = None
        runner = Comm(self.ip, self.port, self.password, ownAct=True)
        try:
            try:
                runner.sendAndWait('startTrajectory:')
            except SystemExit as closed:
                raise KestrinException(str(closed))
            end = None if timeout is None else _time.monotonic() + timeout
            while True:
                count, how, cause = self._trajectoryEnd()
                # Kestrin records the run's end once the motion is at rest, just before the state
                # goes back.
                if count != ended and self.getState() != State.Trajectory:
                    break
                if end is not None and _time.monotonic() > end:
                    how = self._stopRun(ended)
                    if how != 'Finished':
                        raise KestrinException('The run has not ended within %s s and was stopped' % timeout)
                    break
                _time.sleep(0.02)
            if how == 'Finished':
                # Kestrin closes the run's connection once it has ended the run; a start before
                # that would still find the run's act stopping.
                runner.waitClosed(30)
        finally:
            runner.finish()
        state = self.getState()
        if how != 'Finished':
            said = Device._RUN_STOP_CAUSES.get(cause)
            if said is None:
                said = ' by an E-stop' if state == State.EStop else (' (%s)' % cause if cause else '')
            raise KestrinException('The run was stopped before the end of the program' + said)
        return state

    # What stopped a run, as Kestrin records it, in runTrajectory()'s message.
    _RUN_STOP_CAUSES = {
        'Stop': " by the operator's Stop",
        'ScriptStopButton': " by a script's stopButton()",
        'Script': ' by a script',
        'MCode': ' by an M-code script that failed',
        'EStop': ' by an E-stop',
    }

    # The longest runTrajectory() waits for the machine to come to rest after it stopped a run.
    _REST_WAIT = 60

    def _trajectoryEnd(self):
        """How many runs have ended so far, how the last one ended ('Finished', 'Stopped' before
        the end of the program, or 'None' before the first) and what ended it (a word of
        _RUN_STOP_CAUSES, 'End' for the program's end, or the name of another stop reason)."""
        fields = self._send('getTrajectoryEnd').split(';')
        return int(fields[0]), fields[1], (fields[2] if len(fields) > 2 else '')

    def _stopRun(self, ended):
        """Stops the run that began after the ended-th run's end and waits, bounded, until it has
        ended and the machine is at rest; how the run ended."""
        self.stopTrajectory()
        end = _time.monotonic() + Device._REST_WAIT
        while True:
            count, how, _ = self._trajectoryEnd()
            if count != ended and self.getState() != State.Trajectory:
                break
            if _time.monotonic() > end:
                return how if count != ended else 'Stopped'
            _time.sleep(0.02)
        self.waitForZeroVelocity(max(end - _time.monotonic(), 0.001))
        return how

    def stopTrajectory(self):
        self._send('stopTrajectory')

    def finishTrajectory(self):
        self._send('finishTrajectory')

    def simpleStopTrajectory(self):
        self._send('simpleStopTrajectory')

    def stopButton(self):
        self._send('stopButton')

    # ---- Python actions, debug records, screens
    def runPyAction(self, data):
        self._send('runPyAction', data)

    def makePointsDbgFile(self, data):
        self._send('makePointsDbgFile', data)

    def stopDbgGraph(self):
        self._send('stopDbgGraph')

    def makeExecSegDbgFile(self):
        self._send('makeExecSegDbgFile')

    def resetPointsDbgParams(self):
        self._send('resetPointsDbgParams')

    def getScreenName(self):
        return self._send('getScreenName')

    # ---- positions, work offsets, machine parameters
    def getCurrentWorkOffset(self):
        return _floats(self._send('getCurrentWorkOffset'))

    def getMachineParam(self, data):
        return float(self._send('getMachineParam', str(data)))

    def getPosition(self, data):
        return _floats(self._send('getPosition', data.name))

    def getProbingPosition(self, data):
        return _floats(self._send('getProbingPosition', data.name))

    def getWorkOffset(self, data):
        return _floats(self._send('getWorkOffset', str(data)))

    def getWorkOffsetNumber(self):
        return int(self._send('getWorkOffsetNumber'))

    def setAxisProgPosition(self, axis, value):
        self._send('setAxisProgPosition', axis.name, str(value))

    def setMachineParam(self, paramNumber, value):
        self._send('setMachineParam', str(paramNumber), str(value))

    def setWorkOffset(self, workOffsetIndex, workOffsetValues):
        self._send('setWorkOffset', str(workOffsetIndex), _six(workOffsetValues))

    def setCurrentWorkOffset(self, data):
        self._send('setCurrentWorkOffset', _six(data))

    def setWorkOffsetNumber(self, data):
        self._send('setWorkOffsetNumber', str(data))

    # ---- machine state, homing, limits
    def executeHoming(self):
        self._send('executeHoming')

    def executeAxisHoming(self, data):
        self._send('executeAxisHoming', data.name)

    def getState(self):
        return State[self._send('getState')]

    def enableMachine(self, data):
        self._send('enableMachine', str(data))

    def setTangentialAxisEnable(self, data):
        self._send('setTangentialAxisEnable', str(data))

    def isConnected(self):
        return self._send('isConnected') == 'True'

    def getTangentialAxisEnable(self):
        return self._send('getTangentialAxisEnable') == 'True'

    def setSoftLimitsState(self, axis, state):
        self._send('setSoftLimitsState', axis.name, str(state))

    def getSoftLimitsState(self, data):
        return self._send('getSoftLimitsState', data.name) == 'True'

    def getSoftLimitValue(self, direction, axis):
        return float(self._send('getSoftLimitValue', direction.name, axis.name))

    def getProfileName(self):
        return self._send('getProfileName')

    # ---- motion and probing
    def executeProbing(self, coordMode, position, probeIndex, velocity):
        return self._send('executeProbing', coordMode.name, _six(position), str(probeIndex), str(velocity)) == 'True'

    def waitForZeroVelocity(self, data=0):
        return self._send('waitForZeroVelocity', str(data)) == 'True'

    def getCurrentXYZVelocity(self):
        return float(self._send('getCurrentXYZVelocity'))

    def moveAxisIncremental(self, axis, distance, velocity):
        self._send('moveAxisIncremental', axis.name, str(distance), str(velocity))

    def moveToPosition(self, coordMode, position, velocity):
        self._send('moveToPosition', coordMode.name, _six(position), str(velocity))

    def parallelMoveToPosition(self, coordMode, axis, position, velocity):
        self._send('parallelMoveToPosition', coordMode.name, axis.name, str(position), str(velocity))

    # ---- jog
    def setJogSpeed(self, data):
        self._send('setJogSpeed', str(data))

    def setJogStep(self, data):
        self._send('setJogStep', str(data))

    def getJogSpeed(self):
        return float(self._send('getJogSpeed'))

    def getJogStep(self):
        return float(self._send('getJogStep'))

    def setJogMode(self, data):
        self._send('setJogMode', data.name)

    def getJogMode(self):
        return JogMode[self._send('getJogMode')]

    # ---- modules
    def getModuleList(self):
        fields = _split(self._send('getModuleList'))
        return [Device.Module(fields[i], fields[i + 1], self.comm) for i in range(0, len(fields) - 1, 2)]

    def getModule(self, type, ID):
        fields = self._send('getModule', type.name, str(ID)).split(';')
        return Device.Module(fields[0], fields[1], self.comm)

    # ---- IO signal values
    def getAnalogIOSignalValue(self, signalFunction, index=0):
        return float(self._send('getAnalogIOSignalValue', signalFunction.name, str(index)))

    def getAngleIOSignalValue(self, signalFunction, index=0):
        return float(self._send('getAngleIOSignalValue', signalFunction.name, str(index)))

    def getVelocityIOSignalValue(self, signalFunction, index=0):
        return float(self._send('getVelocityIOSignalValue', signalFunction.name, str(index)))

    def getDigitalIOSignalValue(self, signalFunction, index=0):
        return DSignalVal[self._send('getDigitalIOSignalValue', signalFunction.name, str(index))]

    def getPositionIOSignalValue(self, signalFunction, index=0):
        return int(self._send('getPositionIOSignalValue', signalFunction.name, str(index)))

    # ---- spindle and coolant
    def getFloodState(self):
        return FloodState[self._send('getFloodState')]

    def getMistState(self):
        return MistState[self._send('getMistState')]

    def getSpindleState(self):
        return SpindleState[self._send('getSpindleState')]

    def getSpindleSpeed(self):
        return float(self._send('getSpindleSpeed'))

    def getSpindleToolNumber(self):
        return int(self._send('getSpindleToolNumber'))

    def setFloodState(self, data):
        self._send('setFloodState', data.name)

    def setMistState(self, data):
        self._send('setMistState', data.name)

    def setSpindleState(self, data):
        self._send('setSpindleState', data.name)

    def setSpindleSpeed(self, data):
        self._send('setSpindleSpeed', str(data))

    def setSpindleToolNumber(self, data):
        self._send('setSpindleToolNumber', str(data))

    def waitForSpindleSetSpeed(self, data):
        self._send('waitForSpindleSetSpeed', str(data))

    # ---- tools
    def getSelectedToolNumber(self):
        return int(self._send('getSelectedToolNumber'))

    def getToolOffsetNumber(self):
        return int(self._send('getToolOffsetNumber'))

    def getToolDiameter(self, data):
        return float(self._send('getToolDiameter', str(data)))

    def getToolLength(self, data):
        return float(self._send('getToolLength', str(data)))

    def getToolDiameterWear(self, data):
        return float(self._send('getToolDiameterWear', str(data)))

    def getToolOffset(self, data):
        return _floats(self._send('getToolOffset', str(data)))

    def getToolWearOffset(self, data):
        return _floats(self._send('getToolWearOffset', str(data)))

    def setSelectedToolNumber(self, data):
        self._send('setSelectedToolNumber', str(data))

    def setToolOffsetNumber(self, data):
        self._send('setToolOffsetNumber', str(data))

    def setToolDiameter(self, toolNumber, toolDiameter):
        self._send('setToolDiameter', str(toolNumber), str(toolDiameter))

    def setToolLength(self, toolNumber, toolLength):
        self._send('setToolLength', str(toolNumber), str(toolLength))

    def setToolDiameterWear(self, toolNumber, toolDiameterWear):
        self._send('setToolDiameterWear', str(toolNumber), str(toolDiameterWear))

    def setToolOffset(self, toolNumber, toolOffset):
        self._send('setToolOffset', str(toolNumber), _six(toolOffset))

    def setToolWearOffset(self, toolNumber, toolOffsetWear):
        self._send('setToolWearOffset', str(toolNumber), _six(toolOffsetWear))

    # ---- torch height
    def setThcState(self, data):
        self._send('setThcState', data.name)

    def getThcState(self):
        return ThcState[self._send('getThcState')]

    # ---- laser
    def setLaserMode(self, data):
        self._send('setLaserMode', data.name)

    def setLaserRasterOrientation(self, data):
        self._send('setLaserRasterOrientation', data.name)

    def setLaserImgColorMode(self, data):
        self._send('setLaserImgColorMode', data.name)

    def getLaserMode(self):
        return LaserMode[self._send('getLaserMode')]

    def getLaserRasterOrientation(self):
        return RasterOrientation[self._send('getLaserRasterOrientation')]

    def getLaserImgColorMode(self):
        return ImgColorMode[self._send('getLaserImgColorMode')]

    def setLaserManualOut(self, data):
        self._send('setLaserManualOut', str(data))

    def setLaserImgBrightness(self, data):
        self._send('setLaserImgBrightness', str(data))

    def setLaserImgContrast(self, data):
        self._send('setLaserImgContrast', str(data))

    def setLaserImgBWThreshold(self, data):
        self._send('setLaserImgBWThreshold', str(data))

    def setLaserImgPixelSize(self, data):
        self._send('setLaserImgPixelSize', str(data))

    def setLaserImgWidth(self, data):
        self._send('setLaserImgWidth', str(data))

    def setLaserImgHeight(self, data):
        self._send('setLaserImgHeight', str(data))

    def setLaserKeepAspectRatio(self, data):
        self._send('setLaserKeepAspectRatio', str(data))

    def getLaserManualOut(self):
        return float(self._send('getLaserManualOut'))

    def getLaserImgPixelSize(self):
        return float(self._send('getLaserImgPixelSize'))

    def getLaserImgWidth(self):
        return float(self._send('getLaserImgWidth'))

    def getLaserImgHeight(self):
        return float(self._send('getLaserImgHeight'))

    def getLaserImgBrightness(self):
        return int(self._send('getLaserImgBrightness'))

    def getLaserImgContrast(self):
        return int(self._send('getLaserImgContrast'))

    def getLaserImgBWThreshold(self):
        return int(self._send('getLaserImgBWThreshold'))

    def getLaserKeepAspectRatio(self):
        return self._send('getLaserKeepAspectRatio') == 'True'

    def setLaserPowerCurve(self, grayLevel_1, voltage_1, grayLevel_2, voltage_2):
        self._send('setLaserPowerCurve', str(grayLevel_1), str(voltage_1), str(grayLevel_2), str(voltage_2))

    def getLaserPowerCurve(self):
        return _floats(self._send('getLaserPowerCurve'))

    def setLaserDefaultPowerCurve(self):
        self._send('setLaserDefaultPowerCurve')

    def setLaserImgDefaultConfig(self):
        self._send('setLaserImgDefaultConfig')

    def openLaserImage(self, data):
        self._send('openLaserImage', data)
