#pragma once
// Two connected pseudo-terminals made by socat, standing for a serial cable: what is
// written to one end is read at the other. The reading end is read raw through a plain
// file descriptor.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace testutil {

class PtyPair {
public:
    PtyPair()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty() || !dir_.isValid())
            return;
        a_ = dir_.filePath(QStringLiteral("a"));
        b_ = dir_.filePath(QStringLiteral("b"));
        socat_.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a_,
                                               QStringLiteral("pty,raw,echo=0,link=") + b_});
        QDeadlineTimer wait(5000);
        while (!wait.hasExpired() && !(QFile::exists(a_) && QFile::exists(b_)))
            QThread::msleep(10);
        ok_ = QFile::exists(a_) && QFile::exists(b_);
    }
    ~PtyPair()
    {
        closeReader();
        socat_.kill();
        socat_.waitForFinished(2000);
    }
    bool ok() const { return ok_; }
    QString writerEnd() const { return a_; } // the port the program opens
    QString readerEnd() const { return b_; }

    // Opens the reading end (raw); it reads nothing until read() is called.
    bool openReader()
    {
        fd_ = ::open(QFile::encodeName(b_).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0)
            return false;
        termios t{};
        if (tcgetattr(fd_, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(fd_, TCSANOW, &t);
        }
        return true;
    }
    void closeReader()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // Reads until `count` bytes came or `ms` passed without completing.
    QByteArray read(int count, int ms = 3000)
    {
        QByteArray out;
        QDeadlineTimer deadline(ms);
        char buf[4096];
        while (out.size() < count && !deadline.hasExpired()) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(qMax<qint64>(1, deadline.remainingTime()))) > 0) {
                const ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n > 0)
                    out.append(buf, n);
            }
        }
        return out;
    }

private:
    QTemporaryDir dir_;
    QProcess socat_;
    QString a_, b_;
    bool ok_ = false;
    int fd_ = -1;
};

} // namespace testutil
