/*
 * Runs the embedded Python modules in a real python3 and checks what they send and accept on the
 * wire. Each snippet is put behind a preamble that starts a small TCP server inside the same
 * Python process, so the module under test and its partner share one script and the checks are
 * Python assertions. A failed assertion ends the interpreter with a nonzero exit code, which run()
 * hands back to the test. The frame helpers of the preamble are separate code, so an error in the
 * modules' own framing cannot cancel itself out. One test stays in C++ and checks how
 * guardPythonModules keeps the module files current.
 */
#include "scripting/pythonmodules.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "scripting/scripttestutil.h"
#include "support/testutil.h"

namespace {

// A fake program for the script modules to talk to, and frame helpers written apart from the
// modules under test.
const char *const kPreamble = R"PY(
import sys, os, socket, threading, binascii, time
sys.path.insert(0, os.environ['KESTRIN_TEST_MODULES'])

def frame(payload, upper=False):
    body = (str(len(payload.encode('utf-16-le')) // 2) + ':' + payload).encode('utf-8')
    crc = '%08x' % (binascii.crc32(body) & 0xffffffff)
    return (crc.upper() if upper else crc).encode('ascii') + body

def frames(data):
    out = []
    text = data.decode('utf-8')
    while text:
        crc, rest = text[:8], text[8:]
        length, rest = rest.split(':', 1)
        units, taken = 0, 0
        while units < int(length):
            units += 2 if ord(rest[taken]) > 0xFFFF else 1
            taken += 1
        payload, text = rest[:taken], rest[taken:]
        body = (length + ':' + payload).encode('utf-8')
        assert int(crc, 16) == binascii.crc32(body) & 0xffffffff, 'bad crc from the module'
        assert crc == crc.upper(), 'the modules write uppercase digits'
        out.append(payload)
    return out

class FakeKestrin:
    def __init__(self):
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.bind(('127.0.0.1', 0))
        self.server.listen(8)
        self.port = self.server.getsockname()[1]
        self.conns = []
        self.data = {}
        self.lock = threading.Lock()
        threading.Thread(target=self._accept, daemon=True).start()
    def _accept(self):
        while True:
            conn, _ = self.server.accept()
            with self.lock:
                index = len(self.conns)
                self.conns.append(conn)
                self.data[index] = b''
            threading.Thread(target=self._read, args=(conn, index), daemon=True).start()
    def _read(self, conn, index):
        while True:
            try:
                chunk = conn.recv(4096)
            except OSError:
                return
            if not chunk:
                return
            with self.lock:
                self.data[index] += chunk
    def messages(self, index=0, count=None, timeout=5):
        end = time.time() + timeout
        while time.time() < end:
            with self.lock:
                got = frames(self.data.get(index, b''))
            if count is None or len(got) >= count:
                return got
            time.sleep(0.01)
        raise AssertionError('missing messages: %r' % got)
    def push(self, data, index=0):
        while True:
            with self.lock:
                if len(self.conns) > index:
                    self.conns[index].sendall(data)
                    return
            time.sleep(0.01)
    def close(self, index=0):
        with self.lock:
            self.conns[index].shutdown(socket.SHUT_RDWR)
            self.conns[index].close()

fake = FakeKestrin()
)PY";

// Gives each test its own module folder and working folder. A frame in the snippets is eight hex
// digits of CRC-32, then the payload length in UTF-16 units, a colon and the payload; the checksum
// covers the length, the colon and the payload. The fake server binds port 0 to get a free port
// and numbers its connections in the order of acceptance, so index 0 in messages, push and close
// is the first Comm that connected.
class PythonModulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        python = scripttest::python3Interpreter();
        // ASSERT leaves SetUp at once, and the test body is then skipped, so no snippet is started
        // with an empty program name.
        ASSERT_FALSE(python.isEmpty()) << "python3 is needed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(guardPythonModules(modules.path()));
    }

    // Runs the preamble and the code; returns the exit code, with stdout and stderr.
    int run(const QByteArray &code, QByteArray *out = nullptr, QByteArray *err = nullptr)
    {
        // The same file is written anew for each call. That works because run() waits for the
        // interpreter to end before it returns.
        const QString script = work.filePath(QStringLiteral("snippet.py"));
        EXPECT_TRUE(testutil::writeFile(script, QByteArray(kPreamble) + code));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KESTRIN_TEST_MODULES"), modules.path());
        // A port inherited from the surrounding environment is taken out, so that the snippets
        // depend only on the port they pass to Comm.
        environment.remove(QStringLiteral("KESTRIN_SCRIPT_PORT"));
        process.setProcessEnvironment(environment);
        // Files that a snippet creates by relative name, such as the script logs, land in the
        // temporary folder and go away with it.
        process.setWorkingDirectory(work.path());
        process.start(python, {script});
        // The limit is wider than the five seconds messages() waits in the preamble, so a missing
        // message normally ends as a Python assertion with its text and not as a timeout here.
        EXPECT_TRUE(process.waitForFinished(30000));
        const QByteArray stdOut = process.readAllStandardOutput();
        const QByteArray stdErr = process.readAllStandardError();
        if (out)
            *out = stdOut;
        if (err)
            *err = stdErr;
        // Adds the interpreter's output to the test result, since the exit code alone would not
        // tell which assertion failed. An ended process is not enough: a crash also counts as a
        // failure, whatever its exit code.
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            ADD_FAILURE() << "python said:\n" << stdOut.constData() << "\n" << stdErr.constData();
        return process.exitCode();
    }

    QString python;
    // Goes to the front of sys.path through the environment variable, so that imports find the
    // guarded copies.
    QTemporaryDir modules;
    QTemporaryDir work;
};

} // namespace

TEST_F(PythonModulesTest, EmbeddedModulesAreWrittenAndKeptCurrent)
{
    const QStringList names = embeddedPythonModules();
    for (const char *name : {"___ARGV.py", "___COMM.py", "___DEBUGGER.py", "___DEVICE.py", "___GUIUPD.py", "___INIT.py",
                             "___LOGGER.py", "___MSG.py"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    const QString comm = QDir(modules.path()).filePath(QStringLiteral("___COMM.py"));
    EXPECT_EQ(testutil::readFile(comm), embeddedPythonModule(QStringLiteral("___COMM.py")));
    // A changed or read-only copy is replaced, a stale compiled cache dropped.
    ASSERT_TRUE(testutil::writeFile(comm, "# edited\n"));
    // Without write permission the file cannot simply be opened and overwritten, so the guard has
    // to deal with the permission as well as with the changed text.
    QFile::setPermissions(comm, QFile::ReadOwner);
    QDir(modules.path()).mkdir(QStringLiteral("__pycache__"));
    const QString cache = QDir(modules.path()).filePath(QStringLiteral("__pycache__/___COMM.cpython-311.pyc"));
    ASSERT_TRUE(testutil::writeFile(cache, "stale"));
    ASSERT_TRUE(guardPythonModules(modules.path()));
    EXPECT_EQ(testutil::readFile(comm), embeddedPythonModule(QStringLiteral("___COMM.py")));
    EXPECT_FALSE(QFile::exists(cache));

    // A compiled file beside a module goes at every guard, also beside a current copy, which is
    // left as it is; other files of the folder stay.
    const QString beside = QDir(modules.path()).filePath(QStringLiteral("___MSG.pyc"));
    const QString other = QDir(modules.path()).filePath(QStringLiteral("mine.pyc"));
    const QString msg = QDir(modules.path()).filePath(QStringLiteral("___MSG.py"));
    ASSERT_TRUE(testutil::writeFile(beside, "stale"));
    ASSERT_TRUE(testutil::writeFile(other, "kept"));
    // The time is taken before the next guard and compared afterwards. Equal content alone would
    // not show whether the current copy was left alone or written again.
    const QDateTime written = QFileInfo(msg).lastModified();
    ASSERT_TRUE(guardPythonModules(modules.path()));
    EXPECT_FALSE(QFile::exists(beside));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_EQ(QFileInfo(msg).lastModified(), written);
    EXPECT_EQ(testutil::readFile(msg), embeddedPythonModule(QStringLiteral("___MSG.py")));
}

// A reply may be pushed before its request, because the bytes wait in the socket until sendAndWait
// reads them. After "commandExecuted:ok:" the rest is returned whole: "a:b:" keeps its colons, and
// a reply that ends after "ok" gives an empty string. A reply without "ok" raises KestrinException
// with its text, leading blank included. The checksum digits are accepted in lower and upper case.
// Six messages are expected in the end: the connection request and the five commands.
TEST_F(PythonModulesTest, RepliesAreSplitAtColons)
{
    EXPECT_EQ(run(R"PY(
from ___COMM import Comm, KestrinException
c = Comm('127.0.0.1', fake.port, '')
fake.push(frame('commandExecuted:ok'))
assert c.sendAndWait('a:') == ''
fake.push(frame('commandExecuted:ok:a:b:'))
assert c.sendAndWait('b:') == 'a:b:'
fake.push(frame('commandExecuted:ok:\u00e9\U0001D11E', upper=False))
assert c.sendAndWait('c:') == '\u00e9\U0001D11E'
fake.push(frame('commandExecuted:ok:x', upper=True))
assert c.sendAndWait('d:') == 'x'
fake.push(frame('commandExecuted: Wrong argument type, expected float'))
try:
    c.sendAndWait('e:')
    raise AssertionError('no exception')
except KestrinException as e:
    assert e.value == ' Wrong argument type, expected float', repr(e.value)
    assert str(e) == repr(' Wrong argument type, expected float')
sent = fake.messages(count=6)
assert sent[0] == 'connectionRequest:1:0:externalProgram 0:', sent[0]
assert sent[1:] == ['a:', 'b:', 'c:', 'd:', 'e:'], sent
)PY"),
              0);
}

// Cuts one frame at each position, so the split also falls inside the checksum, the length and the
// payload. The first piece must report an incomplete datagram and the second must complete it.
// clearData comes first in each round, because a rest of the previous round would be joined to the
// new piece. The second half sends single bytes, which also splits the UTF-8 bytes of one
// character; the thread is needed because sendAndWait blocks while they arrive.
TEST_F(PythonModulesTest, ReplyPiecesAreAssembledWhereverTheyAreSplit)
{
    EXPECT_EQ(run(R"PY(
from ___COMM import Comm
c = Comm('127.0.0.1', fake.port, '')
whole = frame('commandExecuted:ok:\u00fc\U0001F600z').decode('utf-8')
for cut in range(1, len(whole)):
    c.clearData()
    assert not c.fillData(whole[:cut]), cut
    assert c.fillData(whole[cut:]), cut
    assert c.datagram == 'commandExecuted:ok:\u00fc\U0001F600z', (cut, c.datagram)
    c.checkCRC(c.datagram)
# Bytes of one character split between two reads are joined by the incremental decoding.
raw = frame('commandExecuted:ok:\u00fc\U0001F600')
def pushSlowly():
    for i in range(len(raw)):
        fake.push(raw[i:i + 1])
        time.sleep(0.002)
threading.Thread(target=pushSlowly).start()
assert c.sendAndWait('q:') == '\u00fc\U0001F600'
)PY"),
              0);
}

TEST_F(PythonModulesTest, LengthCountsUtf16UnitsLikeTheProgram)
{
    // The payload "console:" has 8 units, the accented letter 1 and the character beyond U+FFFF 2,
    // which gives the 11 expected below. Counting code points would give 10 and counting UTF-8
    // bytes 14, so each wrong way of counting is caught. The slice steps back over "11:" and the
    // eight checksum digits to the start of the second frame.
    EXPECT_EQ(run(R"PY(
from ___COMM import Comm
c = Comm('127.0.0.1', fake.port, '')
c.console('\u00e9\U0001D11E')
msgs = fake.messages(count=2)
assert msgs[1] == 'console:\u00e9\U0001D11E', msgs
raw = fake.data[0].decode('utf-8')
second = raw[raw.index('console') - len('11:') - 8:]
assert second[8:11] == '11:', second[:12]
)PY"),
              0);
}

// The number is the first field of the connection request. The two objects get 1 and 2, and the
// one made after the first has finished must announce 4, so the 1 that became free is not handed
// out again. The password travels as Base64 of its UTF-8 bytes, and an empty one leaves the field
// empty. Calling finish a second time must add no message.
TEST_F(PythonModulesTest, InstanceNumbersAreNeverReused)
{
    EXPECT_EQ(run(R"PY(
from ___COMM import Comm
first = Comm('127.0.0.1', fake.port, 'p\u00e4ss')
second = Comm('127.0.0.1', fake.port, '')
first.finish()
third = Comm('127.0.0.1', fake.port, '')
import base64
assert fake.messages(0, 2) == ['connectionRequest:1:0:externalProgram 0:' + base64.b64encode('p\u00e4ss'.encode()).decode(), 'scriptFinished']
assert fake.messages(1, 1)[0].startswith('connectionRequest:2:')
assert fake.messages(2, 1)[0].startswith('connectionRequest:4:')
first.finish()
assert fake.messages(0, 2) == fake.messages(0)  # one end message only
)PY"),
              0);
}

// Waiting for the connection request first makes sure that the server has accepted the connection;
// close() would otherwise find no entry at index 0. A reader that took the empty read of a closed
// socket for "nothing yet" would loop forever, so the wait has to end in SystemExit.
TEST_F(PythonModulesTest, ClosedConnectionEndsTheWaitInsteadOfLooping)
{
    QByteArray err;
    EXPECT_EQ(run(R"PY(
from ___COMM import Comm
c = Comm('127.0.0.1', fake.port, '')
fake.messages(count=1)
fake.close()
try:
    c.sendAndWait('getState:')
    raise AssertionError('returned')
except SystemExit as e:
    assert 'Connection closed' in str(e), str(e)
# Nothing more is sent, and ending the object does not raise.
c.console('after')
c.finish()
)PY",
                  nullptr, &err),
              0);
}

TEST_F(PythonModulesTest, BrokenRepliesEndTheScript)
{
    // Each reply breaks one part of the frame: checksum digits that are not hexadecimal, an "x" in
    // front of the length, and a well-formed checksum of zero that does not match "2:ok". The
    // messages differ, so a case cannot pass because another check rejected it.
    const struct
    {
        const char *reply;
        const char *message;
    } cases[] = {{"b'zzzzzzzz3:abc'", "Incorrect datagram (crc is not int)"},
                 {"b'00000000x3:abc'", "Incorrect datagram (len is not int)"},
                 {"b'000000002:ok'", "CRC error 1"}};
    for (const auto &c : cases) {
        QByteArray code = R"PY(
from ___COMM import Comm
c = Comm('127.0.0.1', fake.port, '')
fake.push(REPLY)
try:
    c.sendAndWait('x:')
    raise AssertionError('accepted')
except SystemExit as e:
    assert str(e) == MESSAGE, str(e)
)PY";
        // Fills the two placeholders in the Python text. The reply is already written as a Python
        // bytes literal, while the message still needs its quotes.
        code.replace("REPLY", c.reply);
        code.replace("MESSAGE", QByteArray("'") + c.message + "'");
        EXPECT_EQ(run(code), 0) << c.reply;
    }
}

// A print call arrives as two console messages, the text and the line end, because Python writes
// them separately. Both objects reach the same port under different host texts, so standard output
// goes only to the first until that one finishes, and then to the second. The counts passed to
// messages() follow from this: 5 is the request, three console messages and the end message; 4 is
// the request, "oops" and the two parts of "later".
TEST_F(PythonModulesTest, OutputReachesTheProgramOncePerPortAndAsciiLocally)
{
    QByteArray out;
    EXPECT_EQ(run(R"PY(
from ___COMM import Comm
first = Comm('localhost', fake.port, '')
second = Comm('127.0.0.1', fake.port, '')
print('gr\u00fc\u00dfe')
sys.stderr.write('oops\n')
first.finish()
print('later')
assert [m for m in fake.messages(0, 5) if m.startswith('console:')] == ['console:gr\u00fc\u00dfe', 'console:\n', 'console:oops\n'], fake.messages(0)
# Standard output goes once per port; standard error to each distinct host text and port.
assert [m for m in fake.messages(1, 4) if m.startswith('console:')] == ['console:oops\n', 'console:later', 'console:\n'], fake.messages(1)
)PY",
                  &out),
              0);
    // The local copy drops the characters outside ASCII and does not replace them, so the printed
    // word loses two letters and leaves "gre".
    EXPECT_TRUE(out.contains("gre\nlater\n")) << out.constData();
}

// The program is recognised only by exactly five arguments with the exact marker word in fourth
// place: four arguments, six, or a marker with one wrong letter count as an outside start and
// announce 0 and "externalProgram 0". The last argument is the debug id, where 0 writes no log and
// 12 does. The log name turns blanks and dots of the script name into underscores.
// logging.shutdown flushes the log before it is read, and a script called test.py gets no
// debugging even with id 12.
TEST_F(PythonModulesTest, StartByTheProgramIsRecognisedFromTheArguments)
{
    EXPECT_EQ(run(R"PY(
from ___ARGV import Argv
from ___COMM import Comm
import glob
script = os.path.join(os.getcwd(), 'my script.v2.py')
cases = [
    ([script, '7', 'python 7', 'KestrinScriptSlot'], False),
    ([script, '7', 'python 7', 'KestrinScriptSlot', '0', 'x'], False),
    ([script, '7', 'python 7', 'KestrinScriptSlox', '0'], False),
    ([script, '7', 'python 7', 'KestrinScriptSlot', '0'], True),
]
for index, (args, fromKestrin) in enumerate(cases):
    sys.argv = ['___INIT.py'] + args
    assert Argv().isRunFromKestrin() == fromKestrin, args
    Comm('127.0.0.1', fake.port, '')
    expected = 'connectionRequest:%d:7:python 7:' % (index + 1) if fromKestrin else 'connectionRequest:%d:0:externalProgram 0:' % (index + 1)
    assert fake.messages(index, 1)[0] == expected, (fake.messages(index), expected)
assert glob.glob('_script_log_*') == [], 'debug id 0 writes no log'
sys.argv = ['___INIT.py', script, '7', 'python 7', 'KestrinScriptSlot', '12']
Comm('127.0.0.1', fake.port, 'secret')
logs = glob.glob('_script_log_*')
assert len(logs) == 1 and logs[0].endswith('_my_script_v2_py_COMM_12.log'), logs
import base64, logging
logging.shutdown()
text = open(logs[0], encoding='utf-8').read()
assert 'connectionRequest:5:7:python 7:' in text, text
assert base64.b64encode(b'secret').decode() not in text, 'the password went into the log'
sys.argv = ['___INIT.py', os.path.join(os.getcwd(), 'test.py'), '7', 'python 7', 'KestrinScriptSlot', '12']
from ___DEBUGGER import Debugger
assert not Debugger('COMM').isDebugOn()
)PY"),
              0);
}
