#pragma once
// A PostgreSQL server of the test's own, made in a folder of its own, for a test that stops
// and starts its server: the suite's shared server serves other tests at the same time. It
// is made as scripts/test makes the shared one, run by the postgres user when the tests
// run as root; it goes with the object.

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testutil {

// A local TCP port free now.
inline quint16 freeLocalPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(s);
    return ntohs(addr.sin_port);
}

class OwnServer {
public:
    OwnServer()
    {
        QDir versions(QStringLiteral("/usr/lib/postgresql"));
        QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(found.begin(), found.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
        if (found.isEmpty() || !root_.isValid()) {
            why_ = QStringLiteral("no PostgreSQL server programs");
            return;
        }
        bin_ = versions.filePath(found.last() + QStringLiteral("/bin"));
        port_ = freeLocalPort();
        const QString data = root_.filePath(QStringLiteral("data"));
        const QString sock = root_.filePath(QStringLiteral("s"));
        QDir().mkpath(data);
        QDir().mkpath(sock);
        if (::geteuid() == 0) {
            const passwd *pg = ::getpwnam("postgres");
            if (!pg) {
                why_ = QStringLiteral("no postgres user");
                return;
            }
            ::chmod(QFile::encodeName(root_.path()).constData(), 0755);
            for (const QString &d : {data, sock})
                if (::chown(QFile::encodeName(d).constData(), pg->pw_uid, pg->pw_gid) != 0) {
                    why_ = QStringLiteral("cannot give %1 to postgres").arg(d);
                    return;
                }
            user_ = QStringLiteral("postgres");
        } else {
            const passwd *me = ::getpwuid(::geteuid());
            user_ = me ? QString::fromLocal8Bit(me->pw_name) : QStringLiteral("postgres");
        }
        data_ = data;
        sock_ = sock;
        if (!run(QStringLiteral("initdb"), {QStringLiteral("-D"), data_, QStringLiteral("-U"), user_,
                                            QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                                            QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")})
            || !start())
            return;
        ok_ = true;
    }
    ~OwnServer()
    {
        if (!data_.isEmpty())
            run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data_, QStringLiteral("-m"), QStringLiteral("immediate"),
                                           QStringLiteral("stop")});
    }
    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;

    bool ok() const { return ok_; }
    QString why() const { return why_; }
    QString conninfo() const
    {
        return QStringLiteral("host=%1 port=%2 dbname=postgres user=%3").arg(sock_).arg(port_).arg(user_);
    }

    // Stops the server as an administrator does: every session is told and ended.
    bool stop()
    {
        return run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), data_, QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                    QStringLiteral("stop")});
    }
    // Starts it again where it was; true once it takes connections.
    bool start()
    {
        return run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), data_, QStringLiteral("-l"), QDir(data_).filePath(QStringLiteral("server.log")),
                    QStringLiteral("-w"), QStringLiteral("-o"),
                    // nothing but the test writes, and only a checkpoint writes the tables to
                    // the disk (a test that crashes the server knows what is there)
                    QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c autovacuum=off "
                                   "-c bgwriter_lru_maxpages=0")
                        .arg(port_)
                        .arg(sock_),
                    QStringLiteral("start")});
    }

    // Crashes the server and starts it again as a power cut leaves it: what reached its
    // disk by the last checkpoint is there, the log written since is lost, and its counter
    // is behind ids it had given; `id` is the next. True once it takes connections.
    bool crashWithNextTransaction(qint64 id)
    {
        return run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data_, QStringLiteral("-m"), QStringLiteral("immediate"),
                                              QStringLiteral("-w"), QStringLiteral("stop")})
            && run(QStringLiteral("pg_resetwal"),
                   {QStringLiteral("-f"), QStringLiteral("-x"), QString::number(id), QStringLiteral("-D"), data_})
            && start();
    }

private:
    bool run(const QString &program, const QStringList &args)
    {
        QProcess p;
        const QString path = QDir(bin_).filePath(program);
        if (::geteuid() == 0)
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), user_, QStringLiteral("--"), path} + args);
        else
            p.start(path, args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            why_ = QStringLiteral("%1: %2").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
            return false;
        }
        return true;
    }

    QTemporaryDir root_{QStringLiteral("/tmp/kestrova-own-XXXXXX")};
    QString bin_, data_, sock_, user_, why_;
    quint16 port_ = 0;
    bool ok_ = false;
};

} // namespace testutil
