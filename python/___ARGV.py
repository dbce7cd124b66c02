# Start arguments of a script started by Kestrin:
#   0 path of ___INIT.py, 1 path of the user's script, 2 slot number, 3 start source text,
#   4 access code, 5 debug id.
import sys as kestrinSys


class Argv:
    def getArg(self, index):
        return kestrinSys.argv[index]

    def getFilePath(self):
        return self.getArg(1)

    def getAppNr(self):
        return int(self.getArg(2))

    def getStartActSource(self):
        return self.getArg(3)

    def getSecretCode(self):
        return self.getArg(4)

    def getDebugId(self):
        return int(self.getArg(5))

    def getKestrinArgvLen(self):
        return 6

    def isKestrinArgvLen(self):
        return len(kestrinSys.argv) == self.getKestrinArgvLen()

    # A marker that tells a start by Kestrin from any other start of the same script. It is no
    # secret and grants nothing: anyone can pass it.
    def getKestrinSecretCode(self):
        return 'KestrinScriptSlot'

    def argumentsContainSecretCode(self):
        return self.getSecretCode() == self.getKestrinSecretCode()

    def isRunFromKestrin(self):
        # The length test comes first, so a shorter argument list is never indexed.
        return self.isKestrinArgvLen() and self.argumentsContainSecretCode()
