#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace testutil {

// Should a reader open the FIFO after all, a writer comes after the bound so that it returns and
// the test fails instead of hanging; a reader that refused the pipe never meets this writer.
class PipeUnblocker
{
public:
    explicit PipeUnblocker(const QString &fifo, int boundMs = 20000) : m_path(QFile::encodeName(fifo))
    {
        m_thread = std::thread([this, boundMs] {
            QDeadlineTimer bound(boundMs);
            while (!m_stop) {
                if (bound.hasExpired()) {
                    const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        m_unblocked = true;
                        ::close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~PipeUnblocker()
    {
        m_stop = true;
        m_thread.join();
    }
    PipeUnblocker(const PipeUnblocker &) = delete;
    PipeUnblocker &operator=(const PipeUnblocker &) = delete;
    bool unblocked() const { return m_unblocked; }

private:
    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_unblocked{false};
    std::thread m_thread;
};

} // namespace testutil
