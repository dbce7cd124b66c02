/*
 * Turns a fatal signal into a dump file, a bounded E-stop request and a message, then lets the
 * process die of that same signal. Before any crash, install copies the settings into fixed
 * buffers, opens two pipes, starts the watcher thread and only then sets the handlers; the two
 * setters refresh the profile folder and the MAC while the program runs. In a crash, the handler
 * sends a byte through the request pipe, writes and moves the dump, and waits on the acknowledge
 * pipe before it starts the reporter. Uninstall takes this apart with the handlers first, so that
 * they never meet a closed pipe.
 */
#include "diagnostics/crashhandler.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace crashhandler {
namespace {

constexpr int kPathMax = 4096;
const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = int(sizeof(kSignals) / sizeof(kSignals[0]));

// Everything the handler reads is prepared here beforehand, as plain bytes.
struct Prepared
{
    char dumpDir[kPathMax] = {};
    char reporter[kPathMax] = {};
    char workingDir[kPathMax] = {};
    // Two buffers per changing text: the writer fills the one not in use, then flips the index.
    char profileDir[2][kPathMax] = {};
    // Names the buffer that readers use. It is stored only after the other buffer is complete, so
    // the handler does not pick up a half-written path.
    std::atomic<int> profileIndex{0};
    char mac[2][32] = {};
    std::atomic<int> macIndex{0};
    int eStopWaitMs = 500;
};

Prepared g_prepared;
std::atomic<bool> g_installed{false};
// True until the first crash, which swaps it to false; install sets it again.
std::atomic<bool> g_crashOnce{true};
std::atomic<long> g_handlingThread{0};
// The ends stay at -1 when there is no pipe, and the handler tests for that before it writes or
// waits.
int g_requestPipe[2] = {-1, -1};
int g_ackPipe[2] = {-1, -1};
std::thread *g_watcher = nullptr;
std::function<void()> g_requestEStop;
// Held in the order of kSignals, so entry i restores signal i.
struct sigaction g_previous[kSignalCount];
char *g_altStack = nullptr;

// Cuts text that is too long to size - 1 bytes and always terminates it. It allocates through
// QByteArray, so it belongs to the preparation and not to the handler.
void copyText(char *dst, size_t size, const QString &text)
{
    const QByteArray bytes = QFile::encodeName(text);
    const size_t n = qMin(size - 1, size_t(bytes.size()));
    memcpy(dst, bytes.constData(), n);
    dst[n] = '\0';
}

// ---- async-signal-safe helpers ------------------------------------------------------------

class Text
{
public:
    explicit Text(char *buffer, size_t size) : m_buf(buffer), m_size(size) { m_buf[0] = '\0'; }
    // Appends what fits and drops the rest, one byte being kept for the terminator. A null pointer
    // adds nothing.
    Text &add(const char *s)
    {
        while (s && *s && m_len + 1 < m_size)
            m_buf[m_len++] = *s++;
        m_buf[m_len] = '\0';
        return *this;
    }
    // Collects the digits from the lowest up and then copies them in reverse: 26 in base 16 gives
    // 'a', then '1', and is written as "1a". The loop body runs before its test, so 0 is written
    // as "0".
    Text &num(unsigned long long v, int base = 10)
    {
        char digits[32];
        int n = 0;
        do {
            const int d = int(v % unsigned(base));
            digits[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
            v /= unsigned(base);
        } while (v && n < 31);
        while (n > 0 && m_len + 1 < m_size)
            m_buf[m_len++] = digits[--n];
        m_buf[m_len] = '\0';
        return *this;
    }
    const char *c() const { return m_buf; }
    size_t size() const { return m_len; }

private:
    char *m_buf;
    size_t m_size;
    size_t m_len = 0;
};

void writeAll(int fd, const char *data, size_t size)
{
    // A write may take only part of the data, so the loop goes on from where it stopped. An
    // interruption is retried; any other failure gives up silently, since a crashing process has
    // nobody to tell.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

void writeText(int fd, const char *s)
{
    writeAll(fd, s, strlen(s));
}

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

long currentThreadId()
{
    return long(syscall(SYS_gettid));
}

void sleepMs(int ms)
{
    // 1500 ms becomes 1 s and 500000000 ns. After an interruption nanosleep leaves the remaining
    // time in the same struct, so the repeat does not start over.
    struct timespec ts = {ms / 1000, long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) < 0 && errno == EINTR) {
    }
}

bool isDirectory(const char *path)
{
    struct stat st;
    return path[0] && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Keeps the newest kKeptDumps plain "*.dmp" files of a folder.
void pruneDumps(const char *dir)
{
    struct Entry
    {
        char name[256];
        long long mtime;
        long long mtimeNs;
    };
    // Static because 512 entries of more than 256 bytes each would overflow the 64 KiB alternate
    // stack the handler may be running on.
    static Entry entries[512];
    int count = 0;
    const int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    alignas(8) static char buffer[8192];
    for (;;) {
        // The raw system call fills our own buffer, whereas opendir would allocate memory, which a
        // crashed heap may not survive.
        const long n = syscall(SYS_getdents64, fd, buffer, sizeof(buffer));
        if (n <= 0)
            break;
        for (long off = 0; off < n;) {
            auto *d = reinterpret_cast<struct dirent64 *>(buffer + off);
            off += d->d_reclen;
            const size_t len = strlen(d->d_name);
            // A name needs at least one character before the ending: "a.dmp" has five and counts,
            // ".dmp" has four and is skipped.
            if (len < 5 || strcmp(d->d_name + len - 4, ".dmp") != 0 || len >= sizeof(entries[0].name))
                continue;
            struct stat st;
            // A symbolic link is judged as the link itself, so it is neither counted nor deleted.
            if (fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
                continue;
            if (count >= int(sizeof(entries) / sizeof(entries[0])))
                continue;
            memcpy(entries[count].name, d->d_name, len + 1);
            entries[count].mtime = st.st_mtim.tv_sec;
            entries[count].mtimeNs = st.st_mtim.tv_nsec;
            ++count;
        }
    }
    // Each pass deletes the oldest file and fills its place with the last entry, so the order of
    // the list does not matter. With 12 dumps two passes run and 10 remain.
    while (count > kKeptDumps) {
        int oldest = 0;
        for (int i = 1; i < count; ++i) {
            const Entry &a = entries[i], &b = entries[oldest];
            if (a.mtime < b.mtime || (a.mtime == b.mtime && a.mtimeNs < b.mtimeNs))
                oldest = i;
        }
        unlinkat(fd, entries[oldest].name, 0);
        entries[oldest] = entries[count - 1];
        --count;
    }
    ::close(fd);
}

void startReporter(const char *folder, const char *mac, const char *fileName)
{
    if (!g_prepared.reporter[0]) {
        // No reporter program on this platform: the operator reports the crash.
        writeText(STDERR_FILENO, "kestrin: to report the crash, send that dump file, and what the machine was doing "
                                 "when it happened, to the supplier of the program or the machine (README: "
                                 "\"When the program crashes\")\n");
        return;
    }
    if (::access(g_prepared.reporter, X_OK) != 0) {
        char line[kPathMax + 64];
        Text t(line, sizeof(line));
        t.add("kestrin: crash reporter not found: ").add(g_prepared.reporter).add("\n");
        writeText(STDERR_FILENO, t.c());
        return;
    }
    // Both the parent and a failed fork (-1) leave here; only the child goes on to become the
    // reporter.
    const pid_t pid = fork();
    if (pid != 0)
        return;
    // A failed change of folder is ignored on purpose of the flow: the reporter then starts in the
    // current one.
    if (g_prepared.workingDir[0] && chdir(g_prepared.workingDir) != 0) {
    }
    char *const argv[] = {g_prepared.reporter, const_cast<char *>(folder), const_cast<char *>(mac),
                          const_cast<char *>(fileName), nullptr};
    execve(g_prepared.reporter, argv, environ);
    // Reached only when execve failed. _exit ends the child without running the exit handlers it
    // inherited from the program.
    _exit(127);
}

void dieOf(int sig)
{
    // The default action, with the signal unblocked (it is blocked while its handler runs).
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    // Reached only if the raised signal did not end the process. The status follows the shell's
    // convention, 139 for signal 11.
    _exit(128 + sig);
}

void onFatalSignal(int sig, siginfo_t *info, void *)
{
    const long tid = currentThreadId();
    bool expected = true;
    // The atomic swap lets exactly one thread through, even when several crash at the same moment.
    if (!g_crashOnce.compare_exchange_strong(expected, false)) {
        // A crash is already being handled. The handling thread itself failing again ends the
        // process at once; any other thread waits (bounded) for the first crash to end it.
        if (g_handlingThread.load() != tid) {
            // Waits 100 times 100 ms, about ten seconds, so that the first crash can finish its
            // dump.
            for (int i = 0; i < 100; ++i)
                sleepMs(100);
        }
        dieOf(sig);
    }
    // Lets a second fault inside this handler be recognised as coming from the same thread, which
    // then dies without waiting for itself.
    g_handlingThread.store(tid);

    // The E-stop request: one byte to the watcher thread, which makes it outside this handler.
    if (g_requestPipe[1] >= 0) {
        const char byte = 'e';
        writeAll(g_requestPipe[1], &byte, 1);
    }

    // The id joins the time in seconds and the process number, as in "kestrin-1000-42". The larger
    // buffers of this function are static to spare the alternate stack; that works because only
    // one thread gets this far.
    static char id[128];
    Text idText(id, sizeof(id));
    idText.add("kestrin-").num(static_cast<unsigned long long>(time(nullptr))).add("-").num(getpid());
    static char fileName[160];
    Text(fileName, sizeof(fileName)).add(id).add(".dmp");
    static char source[kPathMax + 200];
    Text(source, sizeof(source)).add(g_prepared.dumpDir).add("/").add(fileName);

    const int fd = ::open(source, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written = fd >= 0;
    if (fd >= 0) {
        static char head[1024];
        Text t(head, sizeof(head));
        t.add("Kestrin crash dump\nsignal: ").num(unsigned(sig)).add(" (").add(signalName(sig)).add(")\n");
        t.add("fault address: 0x").num(reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr), 16);
        t.add("\nprocess: ").num(getpid()).add("\nthread: ").num(static_cast<unsigned long long>(tid)).add(" ");
        writeAll(fd, t.c(), t.size());
        static char commPath[64];
        Text(commPath, sizeof(commPath)).add("/proc/self/task/").num(static_cast<unsigned long long>(tid)).add("/comm");
        // The kernel ends the thread's name with a line break, so the backtrace heading starts on
        // a line of its own.
        const int comm = ::open(commPath, O_RDONLY | O_CLOEXEC);
        if (comm >= 0) {
            char name[64];
            const ssize_t n = ::read(comm, name, sizeof(name));
            if (n > 0)
                writeAll(fd, name, size_t(n));
            ::close(comm);
        }
        writeText(fd, "backtrace:\n");
        static void *frames[128];
        const int depth = backtrace(frames, 128);
        // Writes straight to the descriptor; backtrace_symbols would allocate its result on the
        // heap.
        backtrace_symbols_fd(frames, depth, fd);
        ::close(fd);
    }

    // Into the current profile's folder when there is one; the dump folder otherwise.
    const char *profile = g_prepared.profileDir[g_prepared.profileIndex.load()];
    const char *folder = g_prepared.dumpDir;
    if (isDirectory(profile)) {
        static char target[kPathMax + 200];
        Text(target, sizeof(target)).add(profile).add("/").add(fileName);
        // A rename fails across file systems, for instance. The dump then stays where it was
        // written and folder still names that place.
        if (::rename(source, target) == 0)
            folder = profile;
    }
    // Runs after the move, so the new dump is counted among those kept and only the folder it
    // ended up in is thinned out.
    pruneDumps(folder);

    // Give the watcher its bounded time to make the E-stop request.
    if (g_ackPipe[0] >= 0) {
        // Returns as soon as the watcher's byte arrives or the time is up. An error or an
        // interruption is not retried, so the wait never grows beyond its limit.
        struct pollfd p = {g_ackPipe[0], POLLIN, 0};
        if (poll(&p, 1, g_prepared.eStopWaitMs) < 0) {
        }
    }

    {
        char line[kPathMax + 256];
        Text t(line, sizeof(line));
        t.add("kestrin: fatal ").add(signalName(sig));
        if (written)
            t.add(", crash dump written to ").add(folder).add("/").add(fileName).add("\n");
        else
            t.add(", no crash dump could be written into ").add(g_prepared.dumpDir).add("\n");
        writeText(STDERR_FILENO, t.c());
    }
    if (written) {
        const char *mac = g_prepared.mac[g_prepared.macIndex.load()];
        startReporter(folder, mac[0] ? mac : "00:00:00:00:00:00", fileName);
    }
    dieOf(sig);
}

// Sleeps in read until a byte comes. The request runs here on an ordinary thread, where it may
// take locks and allocate, which a signal handler must not do.
void watch()
{
    for (;;) {
        char byte = 0;
        const ssize_t n = ::read(g_requestPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || byte == 'q')
            return;
        if (g_requestEStop)
            g_requestEStop();
        // Sent only after the request has returned, so the byte tells the handler that the request
        // was made and not merely received.
        const char ack = 'a';
        writeAll(g_ackPipe[1], &ack, 1);
    }
}

} // namespace

bool install(const Settings &settings)
{
    // The exchange both tests and claims the installation, so of two simultaneous calls only one
    // goes on.
    if (g_installed.exchange(true))
        return false;
    QDir().mkpath(settings.dumpDir);
    // Made absolute now, so a later change of the working folder does not move the dumps.
    copyText(g_prepared.dumpDir, kPathMax, QDir::cleanPath(QDir(settings.dumpDir).absolutePath()));
    copyText(g_prepared.reporter, kPathMax, settings.reporterProgram);
    copyText(g_prepared.workingDir, kPathMax, settings.workingDir);
    g_prepared.eStopWaitMs = qMax(0, settings.eStopWaitMs);
    g_requestEStop = settings.requestEStop;
    g_crashOnce.store(true);
    g_handlingThread.store(0);

    // The first backtrace loads the unwinder, which must not happen inside the handler.
    void *frames[4];
    backtrace(frames, 4);

    // Without both pipes no watcher is started; a crash is still dumped, but the handler skips the
    // request and the wait.
    if (pipe2(g_requestPipe, O_CLOEXEC) != 0 || pipe2(g_ackPipe, O_CLOEXEC) != 0)
        g_requestPipe[0] = g_requestPipe[1] = g_ackPipe[0] = g_ackPipe[1] = -1;
    else
        g_watcher = new std::thread(watch);

    // A stack of its own, so a stack overflow still reaches the handler.
    const size_t altSize = 64 * 1024;
    g_altStack = new char[altSize];
    stack_t ss = {};
    ss.ss_sp = g_altStack;
    ss.ss_size = altSize;
    // An alternate stack is set per thread, so this call covers the thread that runs install.
    sigaltstack(&ss, nullptr);

    struct sigaction sa = {};
    sa.sa_sigaction = onFatalSignal;
    // SA_SIGINFO delivers the fault address and SA_ONSTACK selects the alternate stack. With the
    // mask empty, a different fatal signal can still interrupt the handler and reach its
    // second-crash branch.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &sa, &g_previous[i]);
    return true;
}

void uninstall()
{
    if (!g_installed.load())
        return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    // The watcher must have ended before its pipes are closed and its function is cleared. A
    // request already in the pipe is read before the 'q' and is still carried out.
    if (g_watcher) {
        const char quit = 'q';
        writeAll(g_requestPipe[1], &quit, 1);
        g_watcher->join();
        delete g_watcher;
        g_watcher = nullptr;
    }
    for (int *fd : {&g_requestPipe[0], &g_requestPipe[1], &g_ackPipe[0], &g_ackPipe[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    // The alternate stack stays: a signal may still be delivered on it while this returns.
    g_requestEStop = nullptr;
    g_installed.store(false);
}

bool isInstalled()
{
    return g_installed.load();
}

void setProfileDir(const QString &dir)
{
    // Fills the buffer not in use and then switches over. Two calls at once would choose the same
    // buffer, so the callers must not overlap.
    const int next = 1 - g_prepared.profileIndex.load();
    // An empty text is kept empty, since QDir would turn it into the current folder and the dumps
    // would be moved there.
    copyText(g_prepared.profileDir[next], kPathMax, dir.isEmpty() ? QString() : QDir(dir).absolutePath());
    g_prepared.profileIndex.store(next);
}

void setControllerMac(const QString &mac)
{
    const int next = 1 - g_prepared.macIndex.load();
    copyText(g_prepared.mac[next], sizeof(g_prepared.mac[0]), mac);
    g_prepared.macIndex.store(next);
}

} // namespace crashhandler
