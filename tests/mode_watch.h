#pragma once
// Watches a folder (and the folders made in it) while something writes there, and keeps
// for every file that appears or changes the widest mode it was seen with: a file that
// anybody else could read for a moment shows it here, also when it ends its owner's alone.
// A thread reads the system's notices and looks at the file the moment each one comes. A
// test program that passes every change of mode to modeGiven() (see privatefiles_test.cpp)
// has also the modes that a file was given and took back before the thread could look.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <cerrno>
#include <climits>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testutil {

class ModeWatch {
public:
    explicit ModeWatch(const QString &folder)
    {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        stop_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        // as the system names it, so that the names of open files match
        root_ = QFileInfo(folder).canonicalFilePath();
        before_ = filesUnder(root_);
        watch(root_, false);
        thread_ = std::thread([this] { loop(); });
        std::lock_guard<std::mutex> g(currentMutex());
        current() = this;
    }
    ~ModeWatch() { finish(); }
    ModeWatch(const ModeWatch &) = delete;
    ModeWatch &operator=(const ModeWatch &) = delete;

    bool valid() const { return fd_ >= 0 && stop_ >= 0; }

    // Looks at a file now, from the writer's side: for a file that is gone before the
    // notice of its making could be read.
    void lookNow(const QString &path)
    {
        std::lock_guard<std::mutex> g(mutex_);
        look(path);
    }

    // Stops watching; every file made or changed meanwhile, by path, with the permission
    // bits of the widest mode it was seen with.
    QMap<QString, int> finish()
    {
        if (thread_.joinable()) {
            {
                std::lock_guard<std::mutex> g(currentMutex());
                current() = nullptr;
            }
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(stop_, &one, sizeof one);
            thread_.join();
            drain();
            // as they are left: the files that were there before count only if they changed
            for (const QString &dir : dirs_)
                for (const QString &f : filesUnder(dir))
                    if (!before_.contains(f) || seen_.contains(f))
                        look(f);
            if (fd_ >= 0)
                ::close(fd_);
            if (stop_ >= 0)
                ::close(stop_);
            fd_ = stop_ = -1;
        }
        return seen_;
    }

    // A mode given to a file, by its name or by an open file, as the system is asked for
    // it: kept by the watch that runs, for a file in its folder.
    static void modeGiven(const char *path, mode_t mode)
    {
        std::lock_guard<std::mutex> g(currentMutex());
        if (ModeWatch *w = current())
            w->given(QFileInfo(QFile::decodeName(path)).absoluteFilePath(), mode);
    }
    static void modeGiven(int fd, mode_t mode)
    {
        char link[PATH_MAX];
        const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), link, sizeof link);
        if (n > 0)
            modeGiven(QByteArray(link, int(n)).constData(), mode);
    }

    // The files of finish() that somebody other than their owner could read or write.
    static QStringList open(const QMap<QString, int> &seen)
    {
        QStringList out;
        for (auto it = seen.begin(); it != seen.end(); ++it)
            if (it.value() & (S_IRWXG | S_IRWXO))
                out << QStringLiteral("%1 %2").arg(it.value(), 4, 8, QLatin1Char('0')).arg(it.key());
        return out;
    }

private:
    static std::mutex &currentMutex()
    {
        static std::mutex m;
        return m;
    }
    static ModeWatch *&current()
    {
        static ModeWatch *w = nullptr;
        return w;
    }

    void given(const QString &path, mode_t mode)
    {
        // A file made without a name, to be named once written ("#inode (deleted)" here),
        // counts too: where the file system cannot make one (a shared mount), it has a name
        // from the start.
        if (!path.startsWith(root_ + QLatin1Char('/')))
            return;
        std::lock_guard<std::mutex> g(mutex_);
        seen_[path] |= int(mode & 0777);
    }

    static QSet<QString> filesUnder(const QString &dir)
    {
        QSet<QString> out;
        DIR *d = ::opendir(QFile::encodeName(dir).constData());
        if (!d)
            return out;
        while (dirent *e = ::readdir(d)) {
            const QString name = QFile::decodeName(e->d_name);
            if (name == QLatin1String(".") || name == QLatin1String(".."))
                continue;
            const QString path = dir + QLatin1Char('/') + name;
            struct stat st;
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode))
                out.unite(filesUnder(path));
            else
                out.insert(path);
        }
        ::closedir(d);
        return out;
    }

    void watch(const QString &dir, bool fresh)
    {
        const int wd = ::inotify_add_watch(fd_, QFile::encodeName(dir).constData(),
                                           IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE);
        if (wd < 0)
            return;
        byWatch_.insert(wd, dir);
        dirs_ << dir;
        if (fresh) // what was made in it before the watch began
            for (const QString &f : filesUnder(dir))
                look(f);
    }

    void look(const QString &path)
    {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return;
        if (S_ISDIR(st.st_mode)) {
            if (!dirs_.contains(path))
                watch(path, true);
            return;
        }
        seen_[path] |= int(st.st_mode & 0777);
    }

    void drain()
    {
        alignas(inotify_event) char buf[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0)
                return;
            std::lock_guard<std::mutex> g(mutex_);
            for (ssize_t at = 0; at < n;) {
                const auto *ev = reinterpret_cast<const inotify_event *>(buf + at);
                at += ssize_t(sizeof(inotify_event) + ev->len);
                if (ev->len == 0 || !byWatch_.contains(ev->wd))
                    continue;
                look(byWatch_.value(ev->wd) + QLatin1Char('/') + QFile::decodeName(ev->name));
            }
        }
    }

    void loop()
    {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[0].revents & POLLIN)
                drain();
            if (fds[1].revents & POLLIN)
                return;
        }
    }

    std::mutex mutex_;
    QString root_;
    int fd_ = -1;
    int stop_ = -1;
    std::thread thread_;
    QSet<QString> before_;
    QStringList dirs_;
    QHash<int, QString> byWatch_;
    QMap<QString, int> seen_;
};

} // namespace testutil
