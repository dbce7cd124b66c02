# Optional per-script debug log, written while Kestrin starts the script with a debug id above 0.
import logging as kestrinLogging
import os as kestrinOs
import time as kestrinTime

from ___ARGV import Argv as kestrinArgv


class Debugger:
    def __init__(self, name):
        self.debugId = 0
        self.scriptName = ''
        self.debugOn = False
        self.getValuesFromArgv()
        self.config(name)

    def getTimestamp(self):
        return int(kestrinTime.time())

    def addTimeStamp(self, txt):
        return str(self.getTimestamp()) + ': ' + txt

    def getDebugId(self):
        return self.debugId

    def getScriptName(self):
        return self.scriptName

    def getValuesFromArgv(self):
        argv = kestrinArgv()
        self.debugId = argv.getDebugId()
        self.scriptName = kestrinOs.path.basename(argv.getFilePath())

    def getModifiedScriptName(self):
        return self.scriptName.replace('.', '_').replace(' ', '_')

    def getNotDebuggedSripts(self):
        return ['test.py', '___GUIUPD.py']

    def isDebuggedScript(self):
        return self.scriptName not in self.getNotDebuggedSripts()

    def createFileName(self, name):
        return (str(self.getTimestamp()) + '_' + self.getModifiedScriptName() + '_' + name + '_'
                + str(self.debugId) + '.log')

    def configLogger(self, name):
        kestrinLogging.basicConfig(filename='_script_log_' + self.createFileName(name),
                                   level=kestrinLogging.DEBUG)

    def configDebugOn(self):
        self.debugOn = self.debugId > 0

    def isDebugOn(self):
        return self.debugOn and self.isDebuggedScript()

    def config(self, name):
        self.configDebugOn()
        if self.isDebugOn():
            self.configLogger(name)

    def dbg(self, txt):
        if self.isDebugOn():
            kestrinLogging.debug(self.addTimeStamp(txt))

    def off(self):
        self.debugOn = False
