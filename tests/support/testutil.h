#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <thread>

namespace testutil {

// Processes events until the predicate holds or the time is up; returns the predicate's last value.
// The default bound is far above any plausible delay (a sanitizer build on two busy cores): a
// condition that holds ends the wait at once, so only a failing test pays for it.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 30000);
// The factor every test bound is stretched by (KESTRIN_TEST_WAIT_SCALE; 1 when unset).
int waitScale();
// Waits for work to announce its end (`ended`) for as long as it is under way (`underWay`, asked
// about once a second), however slowly it goes: the program's loads and the path views' builds
// run on lowered threads, which beside other busy programs may take minutes where they take a
// second alone. Once the work is no longer under way its announcement gets `timeoutMs` to arrive;
// false when it does not.
bool waitForWork(const std::function<bool()> &ended, const std::function<bool()> &underWay, int timeoutMs = 30000);

// A temporary folder that also becomes the program's data root (KESTRIN_DATA_DIR) while it lives,
// so code under test never writes outside it. The previous value is restored on destruction.
class TempDataRoot
{
public:
    TempDataRoot();
    ~TempDataRoot();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &data);

// Work that a test runs in a child process of its own program, to kill it part way (a crash or a
// power cut in the middle of writing). Registered by name at start-up through a static
// `const bool x = testutil::registerChildWork("name", [] { ...; return 0; });`; the shared main
// runs it instead of the tests when the program is started with KESTRIN_TEST_CHILD=name, and the
// work's result is the exit code. The child inherits the environment (the data root of a
// TempDataRoot among it).
bool registerChildWork(const char *name, std::function<int()> work);
// The shared main's side: runs the work named by KESTRIN_TEST_CHILD; -1 when that names none.
int runChildWork(const QByteArray &name);
// The program and environment that start this test program as the named child.
QString childProgram();
QStringList childEnvironment(const char *name);

// A pipe (FIFO) that a test hands the program where a file is expected: should the program open
// it for reading after all, a writer comes after the bound (stretched by waitScale) so that the
// opening returns and the test fails instead of hanging; a reader that refused the pipe never meets
// this writer. unblocked() says whether one came.
class PipeUnblocker
{
public:
    explicit PipeUnblocker(const QString &fifo, int boundMs = 20000);
    ~PipeUnblocker();
    PipeUnblocker(const PipeUnblocker &) = delete;
    PipeUnblocker &operator=(const PipeUnblocker &) = delete;
    bool unblocked() const { return m_unblocked; }

private:
    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_unblocked{false};
    std::thread m_thread;
};

// Makes a pipe (FIFO) at path with no writer; false when the system makes none.
bool makePipe(const QString &path);

// Files that hold a reader that opens them by their name, made in folder with the suffix a real
// file of the kind has (".png", ".gcd"): a pipe with no writer ("photo<suffix>": its opening waits
// for one), a link to /dev/zero ("zero<suffix>": no end), a folder ("folder<suffix>") and a PNG
// whose header announces 20000 x 20000 pixels ("liar<suffix>": gigabytes to decode). made is false
// when one could not be made.
struct HoldingFiles
{
    QString pipe;
    QString zero;
    QString folder;
    QString liar;
    bool made = false;
};
HoldingFiles makeHoldingFiles(const QString &folder, const QString &suffix);

// A whole PNG file of one bit per pixel, all black: a picture of any size in few bytes (16000 x
// 16000 pixels take some 32 KB), as a compressing program writes it.
QByteArray blackPng(int width, int height);
// A PNG file whose header announces width x height pixels and which holds a few bytes of pixel
// data: the header is all a decoder reads before it makes the whole picture.
QByteArray lyingPng(int width, int height);

// Where a test keeps what it leaves for people to look at (screenshots): the build folder's
// "artefacts" folder, made when missing, joined with the file name.
QString artefactPath(const QString &fileName);

} // namespace testutil
