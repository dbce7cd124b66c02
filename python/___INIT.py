# Start module of every script that Kestrin starts: prepares the names that user scripts use
# without importing anything, connects to Kestrin, then runs the user's script.
import sys as kestrinSys
import os as kestrinOs
from ___DEBUGGER import Debugger as kestrinDebugger
from ___ARGV import Argv as kestrinArgv
from ___DEVICE import *
from ___MSG import Msg

d = Device()
msg = Msg()

try:
    from ___GUI import Gui
    gui = Gui(d.getComm())
except Exception:
    pass

fileName = kestrinArgv().getFilePath()

if kestrinOs.path.basename(fileName) == '___GUIUPD.py':
    from ___GUIUPD import generateGui
    generateGui(d.getComm())
else:
    with open(fileName, encoding='utf-8') as kestrinScriptFile:
        kestrinScriptText = kestrinScriptFile.read()
    del kestrinScriptFile
    exec(compile(kestrinScriptText, fileName, 'exec'), globals())
