#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO at `path` with a writing program behind it: each reader that opens it gets `content` and
// then the end of the file, rather than waiting for a writer for ever. Removed with the object.
class FifoWriter
{
public:
    FifoWriter(const QString& path, const QByteArray& content) : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        m_thread = std::thread([this, content] { serve(content); });
    }

    ~FifoWriter()
    {
        m_stop = true;
        m_thread.join();
        ::unlink(m_path.constData());
    }

    bool made() const { return m_made; }

    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

private:
    void serve(const QByteArray& content)
    {
        using namespace std::chrono_literals;
        // A reader may be gone by the time the content is written; that is no reason to end the
        // test program, so the write fails (EPIPE) rather than raising SIGPIPE.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        // A non-blocking open for writing fails until a reader has the FIFO open. Once served, a
        // reader is only served again after it has gone, so that it reads the content once.
        bool served = false;
        while (!m_stop) {
            const int descriptor = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (descriptor < 0) {
                served = false;
            } else {
                // Shorter than a pipe's buffer: written whole at once.
                if (!served && ::write(descriptor, content.constData(), size_t(content.size())) > 0)
                    served = true;
                ::close(descriptor);
            }
            std::this_thread::sleep_for(5ms);
        }
    }

    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};
