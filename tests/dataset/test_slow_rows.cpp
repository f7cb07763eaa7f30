// A PostgreSQL read that keeps receiving rows is not cut by the command time-out: the time-out is
// for waiting on the server. The peer is the test's own: a few lines of the PostgreSQL wire
// protocol that send rows at a set pace, or stop sending.
#include "DatasetFixture.h"
#include "platform/dataset/Field.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

using namespace platform;

namespace {

// Answers every statement with "done"; a SELECT naming LENTA gets `rows` rows of one integer,
// one every `paceMs`; one naming PARADA gets two rows and then nothing more until the client
// hangs up.
class SlowPeer {
public:
    int rows = 12;
    int paceMs = 400;

    SlowPeer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_listen, 4);
        m_thread = std::thread([this] { serve(); });
    }
    ~SlowPeer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }

private:
    // Waits up to `ms` for the socket to be readable; false when stopping or on time-out.
    bool readable(int fd, int ms)
    {
        for (int waited = 0; waited < ms && !m_stop; waited += 50) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0)
                return true;
        }
        return false;
    }
    bool readAll(int fd, void* out, std::size_t n)
    {
        auto* p = static_cast<char*>(out);
        while (n > 0) {
            if (!readable(fd, 20000))
                return false;
            const ssize_t got = ::recv(fd, p, n, 0);
            if (got <= 0)
                return false;
            p += got;
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }
    static bool sendAll(int fd, const std::string& s)
    {
        return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
    }
    static std::string int32(std::uint32_t v)
    {
        v = htonl(v);
        return std::string(reinterpret_cast<const char*>(&v), 4);
    }
    static std::string int16(std::uint16_t v)
    {
        v = htons(v);
        return std::string(reinterpret_cast<const char*>(&v), 2);
    }
    static std::string message(char type, const std::string& body) { return type + int32(body.size() + 4) + body; }
    static std::string done(const std::string& tag) { return message('C', tag + '\0') + message('Z', "I"); }

    void serve()
    {
        while (!m_stop) {
            if (!readable(m_listen, 200))
                continue;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            session(fd);
            ::close(fd);
        }
    }
    void session(int fd)
    {
        // Start-up: encryption requests are refused, any user is let in.
        for (;;) {
            std::uint32_t head[2];
            if (!readAll(fd, head, 8))
                return;
            const std::uint32_t len = ntohl(head[0]), code = ntohl(head[1]);
            std::string rest(len - 8, '\0');
            if (!rest.empty() && !readAll(fd, rest.data(), rest.size()))
                return;
            if (code == 80877103 || code == 80877104) {
                sendAll(fd, "N");
                continue;
            }
            break;
        }
        std::string hello = message('R', int32(0));
        for (const char* kv : {"server_version\0" "15.0", "server_encoding\0" "UTF8", "client_encoding\0" "UTF8",
                               "DateStyle\0" "ISO, YMD", "integer_datetimes\0" "on", "standard_conforming_strings\0" "on"}) {
            const std::string k(kv);
            const std::string v(kv + k.size() + 1);
            hello += message('S', k + '\0' + v + '\0');
        }
        hello += message('K', int32(4242) + int32(1)) + message('Z', "I");
        if (!sendAll(fd, hello))
            return;
        for (;;) {
            char type = 0;
            std::uint32_t len = 0;
            if (!readAll(fd, &type, 1) || !readAll(fd, &len, 4))
                return;
            std::string body(ntohl(len) - 4, '\0');
            if (!body.empty() && !readAll(fd, body.data(), body.size()))
                return;
            if (type == 'X')
                return;
            if (type != 'Q')
                continue;
            const bool slow = body.find("LENTA") != std::string::npos;
            const bool stall = body.find("PARADA") != std::string::npos;
            if (!slow && !stall) {
                // The driver's own questions (the server's version, ...): one text.
                const bool select = body.rfind("SELECT", 0) == 0;
                const std::string text = "PostgreSQL 15.0";
                if (select && !sendAll(fd, message('T', int16(1) + "v" + '\0' + int32(0) + int16(0) + int32(25) +
                                                           int16(0xFFFF) + int32(0xFFFFFFFF) + int16(0)) +
                                               message('D', int16(1) + int32(text.size()) + text)))
                    return;
                if (!sendAll(fd, done(select ? "SELECT 1" : "SET")))
                    return;
                continue;
            }
            // One column N of type int4.
            if (!sendAll(fd, message('T', int16(1) + "N" + '\0' + int32(0) + int16(0) + int32(23) + int16(4) +
                                              int32(0xFFFFFFFF) + int16(0))))
                return;
            const int count = stall ? 2 : rows;
            for (int i = 1; i <= count; ++i) {
                if (slow && readable(fd, paceMs))
                    return; // the client gave up (its socket was shut down)
                const std::string v = std::to_string(i);
                if (!sendAll(fd, message('D', int16(1) + int32(v.size()) + v)))
                    return;
            }
            if (stall) {
                readable(fd, 30000); // until the client hangs up
                return;
            }
            if (!sendAll(fd, done("SELECT " + std::to_string(count))))
                return;
        }
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A client dataset reading SELECT N FROM `table` from the peer, with a command time-out of 1 s
// (the link is cut after 3 s without an answer, with the grace).
struct Reader {
    Connection conn;
    Query query{&conn, QStringLiteral("QrySlow")};
    Provider provider{&query, QStringLiteral("PSlow")};
    ClientDataSet cds{QStringLiteral("CDSlow")};
    qint64 elapsed = 0;

    QString read(const SlowPeer& peer, const QString& table)
    {
        conn.setConnectionString(
            QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1,%1;Initial Catalog=t;User ID=x").arg(peer.port()));
        query.setCommandTimeout(1);
        cds.setProvider(&provider);
        cds.dataRequest(QStringLiteral("SELECT N FROM ") + table);
        QElapsedTimer clock;
        clock.start();
        const QString f = fixture::failureOf([&] { cds.open(); });
        elapsed = clock.elapsed();
        return f;
    }
};

} // namespace

class TestSlowRows : public QObject {
    Q_OBJECT
private slots:
    void rowsArrivingSlowlyAreAllRead();
    void silentServerTimesOut();
};

// Twelve rows over about 4.8 s, each within the limit.
void TestSlowRows::rowsArrivingSlowlyAreAllRead()
{
    SlowPeer peer;
    Reader r;
    const QString f = r.read(peer, QStringLiteral("LENTA"));
    QVERIFY2(f.isEmpty(), qPrintable(f));
    QVERIFY2(r.elapsed >= 4000, qPrintable(QString::number(r.elapsed)));
    QCOMPARE(r.cds.recordCount(), 12);
    r.cds.last();
    QCOMPARE(r.cds.fieldByName(QStringLiteral("N"))->asInteger(), 12);
}

// Two rows and then silence: the read ends after the time-out and its grace, as a time-out.
void TestSlowRows::silentServerTimesOut()
{
    SlowPeer peer;
    Reader r;
    const QString f = r.read(peer, QStringLiteral("PARADA"));
    QVERIFY2(f.startsWith(QStringLiteral("O banco de dados não respondeu dentro do tempo limite de 1 s.\n")), qPrintable(f));
    QVERIFY2(r.elapsed >= 2500 && r.elapsed < 15000, qPrintable(QString::number(r.elapsed)));
    QVERIFY(!r.cds.active());
}

QTEST_MAIN(TestSlowRows)
#include "test_slow_rows.moc"
