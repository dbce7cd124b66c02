# The script side of Kestrin's script link: one TCP connection per Comm object, every message
# in a frame of 8 hexadecimal CRC-32 digits, the payload length in UTF-16 code units, ':' and
# the payload, all UTF-8.
import atexit as kestrinAtexit
import base64
import binascii as kestrinBinascii
import codecs as kestrinCodecs
import os as kestrinOs
import socket as kestrinSocket
import sys as kestrinSys
import time as kestrinTime
import weakref as kestrinWeakref

from ___ARGV import Argv as kestrinArgv
from ___DEBUGGER import Debugger as kestrinDebugger
from ___LOGGER import LoggerErr as kestrinLoggerErr
from ___LOGGER import LoggerOut as kestrinLoggerOut

_HEX_DIGITS = '0123456789abcdefABCDEF'
_DEC_DIGITS = '0123456789'


class KestrinException(Exception):
    def __init__(self, value):
        Exception.__init__(self, value)
        self.value = value

    def __str__(self):
        return repr(self.value)


def _utf16Len(text):
    return len(text.encode('utf-16-le', 'surrogatepass')) // 2


def _programPort():
    # Kestrin tells the scripts it starts where it listens; 60000 otherwise.
    try:
        return int(kestrinOs.environ.get('KESTRIN_SCRIPT_PORT', '60000'))
    except ValueError:
        return 60000


def _redacted(msg):
    # The password of a connection request never goes into a trace.
    if msg.startswith('connectionRequest:'):
        return ':'.join(msg.split(':')[:4]) + ':<password hidden>'
    return msg


class Comm:
    _comm_instances = 0
    _live = []

    def __init__(self, kestrinIp, kestrinPort, kestrinPassword, ownAct=False):
        """Connects to Kestrin. A script that Kestrin started connects on its start's behalf: the
        stops that end the script end the connection. With ownAct the connection stands for
        itself, as an outside program's does, whoever started the script."""
        Comm._comm_instances += 1
        self.instance_number = Comm._comm_instances
        self._finished = False
        self._closed = False
        self.debugger = None
        argv = kestrinArgv()
        self.isRunFromKestrin = argv.isRunFromKestrin()
        if self.isRunFromKestrin and not ownAct:
            self.debugger = kestrinDebugger("COMM")
            self.appNr = argv.getAppNr()
            self.startActSrc = argv.getStartActSource()
        else:
            self.appNr = 0
            self.startActSrc = "externalProgram 0"
        self.password = kestrinPassword
        self.appAddr = (kestrinIp, kestrinPort)
        self.socket = kestrinSocket.socket(kestrinSocket.AF_INET, kestrinSocket.SOCK_STREAM)
        self.socket.connect(self.appAddr)
        self._pending = ''
        self._decoder = kestrinCodecs.getincrementaldecoder('utf-8')('replace')
        self.clearData()
        self.sendConnectionRequest()
        kestrinLoggerOut().addComm(self)
        kestrinLoggerErr().addComm(self)
        kestrinSys.stdout = kestrinLoggerOut()
        kestrinSys.stderr = kestrinLoggerErr()
        Comm._live.append(kestrinWeakref.ref(self))

    def __del__(self):
        self.finish()

    def finish(self):
        """Ends this connection: the end message is sent once, however often this is called."""
        if getattr(self, '_finished', True):
            return
        self._finished = True
        Comm._comm_instances += 1
        kestrinLoggerOut().removeComm(self)
        kestrinLoggerErr().removeComm(self)
        if self.debugger is not None:
            self.debugger.off()
        self.send("scriptFinished")
        self._closed = True

    def _dbg(self, txt):
        if self.debugger is not None:
            self.debugger.dbg(txt)

    def getAppAddr(self):
        return self.appAddr

    def sendConnectionRequest(self):
        encoded = base64.b64encode(self.password.encode('utf-8')).decode('ascii')
        self.send("connectionRequest:" + str(self.instance_number) + ":" + str(self.appNr) + ":"
                  + self.startActSrc + ":" + encoded)

    def clearData(self):
        self.crcStr = ''
        self.crcReady = False
        self.crc = 0
        self.lenStr = ''
        self.lenReady = False
        self.len = 0
        self.datagram = ''
        self._units = 0

    def calcCRC32(self, data):
        return kestrinBinascii.crc32(data) & 0xffffffff

    def addLen(self, txt):
        return str(_utf16Len(txt)) + ':' + txt

    def addCRC(self, txt):
        return '%08X' % self.calcCRC32(txt.encode('utf-8')) + txt

    def _sendable(self, msg):
        # Text that UTF-8 cannot carry (lone surrogates) is replaced before it is counted.
        return msg.encode('utf-8', 'replace').decode('utf-8')

    def prepareMsg(self, msg):
        return self.addCRC(self.addLen(self._sendable(msg)))

    def send(self, msg):
        if self._closed:
            return
        msg = self._sendable(msg)
        frame = self.prepareMsg(msg)
        self._dbg('send: ' + frame[:len(frame) - len(msg)] + _redacted(msg))
        try:
            self.socket.sendall(frame.encode('utf-8'))
        except OSError:
            # Kestrin has closed the connection; the script goes on without it.
            self._closed = True

    def console(self, txt):
        self.send("console:" + txt)

    def waitClosed(self, timeout):
        """Waits until Kestrin closes this connection; False when it is still open after timeout
        seconds. Anything received meanwhile is dropped."""
        if self._closed:
            return True
        end = kestrinTime.monotonic() + timeout
        try:
            while True:
                left = end - kestrinTime.monotonic()
                if left <= 0:
                    return False
                self.socket.settimeout(left)
                if not self.socket.recv(1024):
                    self._closed = True
                    return True
        except kestrinSocket.timeout:
            return False
        except OSError:
            self._closed = True
            return True
        finally:
            try:
                self.socket.settimeout(None)
            except OSError:
                pass

    def _exit(self, message):
        self._closed = True
        kestrinSys.exit(message)

    def checkCRC(self, data):
        if self.calcCRC32(self.addLen(data).encode('utf-8')) != self.crc:
            self._exit("CRC error 1")

    def fillData(self, txt):
        """Takes the next decoded piece of a reply; True once the reply is complete. What follows
        the reply in the piece is kept for the next reply."""
        if not self.crcReady:
            need = 8 - len(self.crcStr)
            self.crcStr += txt[:need]
            txt = txt[need:]
            if len(self.crcStr) < 8:
                return False
            self.crcReady = True
            if any(c not in _HEX_DIGITS for c in self.crcStr):
                self._exit("Incorrect datagram (crc is not int)")
            self.crc = int(self.crcStr, 16)
        if not self.lenReady:
            if not txt:
                return False
            colon = txt.find(':')
            if colon < 0:
                self.lenStr += txt
                txt = ''
            else:
                self.lenStr += txt[:colon]
                txt = txt[colon + 1:]
                self.lenReady = True
            if any(c not in _DEC_DIGITS for c in self.lenStr) or (self.lenReady and not self.lenStr):
                self._exit("Incorrect datagram (len is not int)")
            if not self.lenReady:
                return False
            self.len = int(self.lenStr)
        taken = 0
        while self._units < self.len and taken < len(txt):
            self._units += 2 if ord(txt[taken]) > 0xFFFF else 1
            taken += 1
        self.datagram += txt[:taken]
        self._pending = txt[taken:]
        return self._units >= self.len

    def getReceivedData(self):
        piece = self._pending
        self._pending = ''
        while True:
            if piece and self.fillData(piece):
                return
            try:
                data = self.socket.recv(1024)
            except OSError:
                data = b''
            if not data:
                # An empty read is the end of the connection, not a reply.
                self._exit("Connection closed by Kestrin")
            piece = self._decoder.decode(data)
            self._dbg('received part: ' + piece)

    def sendAndWait(self, msg):
        if self._closed:
            self._exit("Connection closed by Kestrin")
        self.send(msg)
        self.clearData()
        self.getReceivedData()
        self._dbg('received message: ' + self.datagram)
        self.checkCRC(self.datagram)
        fields = self.datagram.split(':')
        if len(fields) >= 2 and fields[0] == 'commandExecuted' and fields[1] == 'ok':
            return ':'.join(fields[2:])
        raise KestrinException(':'.join(fields[1:]))


def _finishAll():
    # Module globals may already be gone when the last objects are collected, so every live
    # connection sends its end message while the interpreter still runs.
    for ref in list(Comm._live):
        comm = ref()
        if comm is not None:
            comm.finish()


kestrinAtexit.register(_finishAll)


def createComm():
    return Comm('localhost', _programPort(), '')
