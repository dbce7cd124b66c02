# The script's standard output and error, sent to Kestrin as console text through the script's
# connections (and still written to the interpreter's own channels).
import sys as kestrinSys


class _Logger:
    def __init__(self, stream):
        self.log_destination = [stream]
        # key -> the connections registered under it, oldest first; the first one carries the text
        self.comm = {}
        # key -> how many registrations the key has
        self.commRefs = {}

    def streamText(self, message):
        return message

    def key(self, comm):
        return comm.getAppAddr()

    def write(self, message):
        text = self.streamText(message)
        for stream in self.log_destination:
            try:
                stream.write(text)
            except Exception:
                pass
        for comms in list(self.comm.values()):
            if comms:
                comms[0].console(message)

    def flush(self):
        for stream in self.log_destination:
            try:
                stream.flush()
            except Exception:
                pass

    def add_log_file(self, stream):
        self.log_destination.append(stream)

    def addComm(self, comm):
        key = self.key(comm)
        if key is None:
            return
        self.comm.setdefault(key, []).append(comm)
        self.commRefs[key] = self.commRefs.get(key, 0) + 1

    def removeComm(self, comm):
        key = self.key(comm)
        if key is None or key not in self.commRefs:
            return
        comms = self.comm.get(key, [])
        for i, registered in enumerate(comms):
            if registered is comm:
                del comms[i]
                break
        if self.commRefs[key] > 1 and comms:
            self.commRefs[key] -= 1
        else:
            del self.commRefs[key]
            del self.comm[key]

    # Anything else (encoding, isatty, ...) is the interpreter's own stream's.
    def __getattr__(self, attr):
        return getattr(self.log_destination[0], attr)


class _OutLogger(_Logger):
    def streamText(self, message):
        # The interpreter's own output may not take every character; Kestrin gets them all.
        return message.encode('utf-8', 'replace').decode('ascii', 'ignore')

    def key(self, comm):
        host, port = comm.getAppAddr()
        if host in ('127.0.0.1', 'localhost'):
            return ('localhost', port)
        return None


class LoggerOut:
    instance = None

    def __init__(self):
        if LoggerOut.instance is None:
            LoggerOut.instance = _OutLogger(kestrinSys.stdout)

    def __getattr__(self, attr):
        return getattr(LoggerOut.instance, attr)

    def write(self, message):
        LoggerOut.instance.write(message)

    def flush(self):
        LoggerOut.instance.flush()


class LoggerErr:
    instance = None

    def __init__(self):
        if LoggerErr.instance is None:
            LoggerErr.instance = _Logger(kestrinSys.stderr)

    def __getattr__(self, attr):
        return getattr(LoggerErr.instance, attr)

    def write(self, message):
        LoggerErr.instance.write(message)

    def flush(self):
        LoggerErr.instance.flush()
