# The programming interface of user scripts: one Device object is one connection to Kestrin, and
# each of its methods sends one script command and converts the reply.
import sys
import socket
import numbers
import os as _os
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


class Device:
    def __init__(self, ip='localhost', password=''):
        self.port = _portFor(ip)
        self.password = password
        self.comm = Comm(ip, self.port, password)
        self.ip = ip

    def getComm(self):
        return self.comm

    def isConnected(self):
        return self.comm.sendAndWait('isConnected:') == 'True'

    def getState(self):
        return State[self.comm.sendAndWait('getState:')]

    def getProfileName(self):
        return self.comm.sendAndWait('getProfileName:')
