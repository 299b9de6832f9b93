#pragma once
// A named pipe (FIFO) where a file is expected. Opening it to read waits until something
// writes to it, so a reader that does not look at what kind of file it was given stops
// there. `returnsAtOnce` runs the work on this thread; should the work wait on the pipe, a
// watchdog opens the pipe's other end (and closes it again, an end of file) until the work
// is over, so that a test of a fault fails instead of hanging.

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testutil {

class Fifo {
public:
    explicit Fifo(const QString &path) : path_(path) { made_ = ::mkfifo(path.toLocal8Bit().constData(), 0600) == 0; }
    ~Fifo() { ::unlink(path_.toLocal8Bit().constData()); }
    bool made() const { return made_; }
    const QString &path() const { return path_; }

    // Runs `work`; true when it came back without waiting on the pipe for a writer.
    bool returnsAtOnce(const std::function<void()> &work)
    {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::atomic<bool> waited{false};
        const QByteArray name = path_.toLocal8Bit();
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(m);
            // long enough for any machine, however busy, to read a small file
            if (cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; }))
                return;
            waited = true;
            while (!cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) {
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
        work();
        {
            std::lock_guard<std::mutex> lock(m);
            done = true;
        }
        cv.notify_all();
        watchdog.join();
        return !waited;
    }

private:
    QString path_;
    bool made_ = false;
};

} // namespace testutil
