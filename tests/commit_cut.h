#pragma once
// A way to the test's PostgreSQL server that loses the answer to a commit: a relay on
// 127.0.0.1 that passes bytes both ways and, when the program sends COMMIT, does what the
// test asked once: lets the server commit and cuts the program off before the answer comes
// back, or cuts it off before the server gets the COMMIT (the server then ends the session,
// or is left holding it until the test lets it go). Meanwhile it can refuse every new
// connection, as a server that cannot be reached.

#include "engine/database.h"

#include <QByteArray>
#include <QList>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testutil {

class CommitCut {
public:
    enum class Cut {
        None,
        AfterCommit,      // the server gets the COMMIT and commits; its answer never comes back
        BeforeCommit,     // the server never gets it and sees the session end
        BeforeCommitHeld, // the server never gets it, and its session stays open until let go
    };

    explicit CommitCut(const engine::ConnectionParams &server) : server_(server)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(listener_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~CommitCut()
    {
        stop_ = true;
        thread_.join();
        for (Pair &p : pairs_)
            closePair(p);
        ::close(listener_);
    }
    CommitCut(const CommitCut &) = delete;
    CommitCut &operator=(const CommitCut &) = delete;

    // The server's connection parameters, through the relay.
    engine::ConnectionParams params() const
    {
        engine::ConnectionParams p = server_;
        p.host = QStringLiteral("127.0.0.1");
        p.port = port_;
        p.connectTimeout = 2;
        return p;
    }
    // What the next COMMIT meets.
    void arm(Cut cut)
    {
        std::lock_guard g(mutex_);
        armed_ = cut;
    }
    // How many commits were cut so far.
    int cuts() const { return cuts_; }
    // false: every new connection is closed as soon as it comes.
    void setReachable(bool reachable) { reachable_ = reachable; }
    // Ends the server sessions held by BeforeCommitHeld.
    void letHeldGo() { letGo_ = true; }
    // Ends every connection through the relay and refuses new ones: a server gone away.
    void goAway()
    {
        reachable_ = false;
        dropAll_ = true;
        while (dropAll_)
            QThread::msleep(5);
    }
    // The server back, the sessions held let go: waits (10 s at most) until the database
    // has settled every commit it had in doubt; whether it did.
    bool settle(engine::Database &db)
    {
        setReachable(true);
        letHeldGo();
        QElapsedTimer clock;
        clock.start();
        while (db.settleInDoubt() > 0) {
            if (clock.elapsed() > 10000)
                return false;
            QThread::msleep(20);
        }
        return true;
    }

private:
    struct Pair {
        int client = -1, server = -1;
        QByteArray fromClient;
        bool started = false;  // the startup message went: typed messages follow
        bool swallow = false;  // the program was cut off: what the server says goes nowhere
        bool held = false;
    };

    static bool isCommit(QByteArray text)
    {
        for (QByteArray statement : text.replace('\0', ' ').split(';'))
            if (statement.trimmed().toUpper() == "COMMIT")
                return true;
        return false;
    }
    static quint32 be32(const char *p)
    {
        quint32 v;
        std::memcpy(&v, p, 4);
        return ntohl(v);
    }
    static bool sendAll(int fd, const char *data, qsizetype size)
    {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }

    int connectServer() const
    {
        if (server_.host.startsWith(QLatin1Char('/'))) {
            const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            const QByteArray path = QStringLiteral("%1/.s.PGSQL.%2").arg(server_.host).arg(server_.port).toLocal8Bit();
            std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
            if (::connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
                return s;
            ::close(s);
            return -1;
        }
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(quint16(server_.port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
            return s;
        ::close(s);
        return -1;
    }

    static void closePair(Pair &p)
    {
        if (p.client >= 0)
            ::close(std::exchange(p.client, -1));
        if (p.server >= 0)
            ::close(std::exchange(p.server, -1));
    }

    // Passes on the whole messages the program sent; a COMMIT meets what was armed.
    void relayFromClient(Pair &p)
    {
        for (;;) {
            QByteArray &b = p.fromClient;
            qsizetype size;
            if (!p.started) { // the untyped messages: requests for encryption, then the startup
                if (b.size() < 8)
                    return;
                size = be32(b.constData());
                if (b.size() < size)
                    return;
                const quint32 code = be32(b.constData() + 4);
                p.started = code != 80877103 && code != 80877104;
            } else {
                if (b.size() < 5)
                    return;
                size = 1 + qsizetype(be32(b.constData() + 1));
                if (b.size() < size)
                    return;
                QByteArray text;
                if (b[0] == 'Q')
                    text = b.mid(5, size - 5);
                else if (b[0] == 'P') // an extended-protocol parse: its name, then its text
                    text = QByteArray(b.constData() + 5 + std::strlen(b.constData() + 5) + 1);
                Cut cut = Cut::None;
                if (!text.isEmpty() && isCommit(text)) {
                    std::lock_guard g(mutex_);
                    cut = std::exchange(armed_, Cut::None);
                }
                if (cut != Cut::None) {
                    ++cuts_;
                    if (cut == Cut::AfterCommit)
                        sendAll(p.server, b.constData(), size);
                    ::close(std::exchange(p.client, -1));
                    p.fromClient.clear();
                    p.swallow = true;
                    p.held = cut == Cut::BeforeCommitHeld;
                    if (cut == Cut::BeforeCommit)
                        ::close(std::exchange(p.server, -1));
                    return;
                }
            }
            sendAll(p.server, b.constData(), size);
            b.remove(0, size);
        }
    }

    void run()
    {
        while (!stop_) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const Pair &p : pairs_) {
                fds.push_back({p.client, short(p.client >= 0 ? POLLIN : 0), 0});
                fds.push_back({p.server, short(p.server >= 0 ? POLLIN : 0), 0});
            }
            if (::poll(fds.data(), fds.size(), 20) < 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    const int s = reachable_ ? connectServer() : -1;
                    if (s < 0)
                        ::close(c);
                    else
                        pairs_.push_back({c, s});
                }
            }
            char buf[65536];
            for (size_t i = 0; i < pairs_.size() && 1 + 2 * i < fds.size(); ++i) {
                Pair &p = pairs_[i];
                if (p.client >= 0 && fds[1 + 2 * i].revents) {
                    const ssize_t n = ::recv(p.client, buf, sizeof buf, 0);
                    if (n <= 0)
                        closePair(p);
                    else {
                        p.fromClient.append(buf, n);
                        relayFromClient(p);
                    }
                }
                if (p.server >= 0 && fds[2 + 2 * i].revents) {
                    const ssize_t n = ::recv(p.server, buf, sizeof buf, 0);
                    // a session whose program was cut off after its commit ends once the
                    // server answered
                    if (n <= 0 || (p.swallow && !p.held))
                        closePair(p);
                    else if (!p.swallow && !sendAll(p.client, buf, n))
                        closePair(p);
                }
                if (p.held && letGo_)
                    closePair(p);
            }
            if (dropAll_) {
                for (Pair &p : pairs_)
                    closePair(p);
                dropAll_ = false;
            }
            std::erase_if(pairs_, [](const Pair &p) { return p.client < 0 && p.server < 0; });
        }
    }

    engine::ConnectionParams server_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false}, reachable_{true}, letGo_{false}, dropAll_{false};
    std::atomic<int> cuts_{0};
    std::mutex mutex_;
    Cut armed_ = Cut::None;
    std::vector<Pair> pairs_;
};

// A desk of the test's own reaching the server through a relay: its connection, with its
// work tables made.
struct RelayedDesk {
    CommitCut road;
    engine::Database db;
    RelayedDesk(const engine::ConnectionParams &server, const engine::Catalog *catalog)
        : road(server), db(road.params(), catalog)
    {
        db.ensureSchema();
    }
    // What a booking of this desk whose answer was lost says while the server cannot tell.
    QString noSeSabe(const QString &que) const
    {
        return QStringLiteral("Se ha perdido la conexión con el servidor de base de datos %1 mientras se guardaba %2, y "
                              "aún no se sabe si se ha guardado. Se le avisará en cuanto se sepa; hasta entonces no lo "
                              "vuelva a hacer.")
            .arg(db.place(), que);
    }
};

// The ways the answer to a commit is lost, and what the program must then tell.
struct LostAnswer {
    const char *what;
    CommitCut::Cut cut;
    bool reachable; // the server, once the program was cut off
    bool inDoubt;   // told that it is not known yet, until the server can say
    bool saved;     // what the server did
};
inline const LostAnswer kLostAnswers[] = {
    {"the server never got the commit", CommitCut::Cut::BeforeCommit, true, false, false},
    {"the server committed", CommitCut::Cut::AfterCommit, true, false, true},
    {"committed, the server out of reach", CommitCut::Cut::AfterCommit, false, true, true},
    {"the server held the session that never committed", CommitCut::Cut::BeforeCommitHeld, true, true, false},
};
// Those whose outcome the server tells at once.
inline QList<LostAnswer> answersToldAtOnce()
{
    QList<LostAnswer> out;
    for (const LostAnswer &c : kLostAnswers)
        if (!c.inDoubt)
            out << c;
    return out;
}

} // namespace testutil
