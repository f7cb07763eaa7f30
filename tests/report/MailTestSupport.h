/*
 * Test helpers for mail delivery: a loopback SMTP server that handles one connection on its own
 * thread, a free-port picker, and parsers for raw messages found in a maildir. The server binds in
 * its constructor and starts serving at once. A test points a client at port(), calls finish(),
 * and then reads commands(), which the join in finish() makes settled. waitForMessage polls
 * DIR/new for a file containing a token, and header, decodeHeader and attachment pick pieces out
 * of the bytes it returns.
 */
#pragma once
// Helpers of the e-mail tests: a scripted SMTP server and reading the sink's mailbox.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <future>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mailtest {

// One-connection SMTP server on its own thread (plain sockets) that answers each command
// from a table (the first word of the command, upper-case -> reply).
class ScriptedSmtpServer {
public:
    // Port 0 lets the system choose a free loopback port, read back through getsockname. With
    // greet false, no banner is sent and commands are read but neither recorded nor answered.
    explicit ScriptedSmtpServer(QList<QPair<QByteArray, QByteArray>> replies, bool greet = true)
        : m_replies(std::move(replies)), m_greet(greet)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 1);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedSmtpServer() { finish(); }
    // Calling it again, as the destructor does, joins nothing and closes nothing, since the thread
    // is no longer joinable and m_listen is -1.
    void finish()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
    }
    quint16 port() const { return m_port; }
    // The commands received (first word, upper-case), in order; read after finish().
    QByteArrayList commands() const { return m_commands; }

private:
    // Waits up to 100 ms for input on fd.
    static bool readable(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        // The short timeout lets both serve loops recheck m_stop and the deadline every 100 ms.
        return ::poll(&p, 1, 100) > 0;
    }
    static void send(int fd, const QByteArray& bytes) { (void)!::write(fd, bytes.constData(), size_t(bytes.size())); }

    void serve()
    {
        // One 20-second deadline covers both waiting for the client and the whole conversation.
        QElapsedTimer t;
        t.start();
        while (!m_stop && t.elapsed() < 20000 && !readable(m_listen)) {
        }
        if (m_stop || t.elapsed() >= 20000)
            return;
        // Only this one connection is accepted.
        const int s = ::accept(m_listen, nullptr, nullptr);
        if (m_greet)
            send(s, "220 fake ESMTP\r\n");
        QByteArray buffer;
        bool data = false;
        bool open = true;
        while (open && !m_stop && t.elapsed() < 20000) {
            if (!readable(s))
                continue;
            char chunk[4096];
            const ssize_t n = ::read(s, chunk, sizeof chunk);
            if (n <= 0)
                break;
            buffer.append(chunk, n);
            qsizetype nl;
            // Splits off complete CRLF lines and keeps any partial line in the buffer for the next
            // read.
            while ((nl = buffer.indexOf("\r\n")) >= 0) {
                const QByteArray line = buffer.left(nl);
                buffer.remove(0, nl + 2);
                // Message lines are neither recorded nor answered; only a lone "." ends the data,
                // and it is answered with 250.
                if (data) {
                    if (line == ".") {
                        data = false;
                        send(s, "250 OK\r\n");
                    }
                    continue;
                }
                if (!m_greet)
                    continue;
                // For example, "mail FROM:<x>" is recorded as "MAIL".
                const QByteArray cmd = line.split(' ').value(0).toUpper();
                m_commands << cmd;
                QByteArray reply = cmd == "DATA" ? QByteArray("354 go on") : QByteArray("250 OK");
                // Every matching table entry overrides the default, so the last match wins.
                for (const auto& r : m_replies)
                    if (r.first == cmd)
                        reply = r.second;
                // Data mode starts only on a 354 reply, so a scripted refusal of DATA leaves the
                // server reading commands.
                if (cmd == "DATA" && reply.startsWith("354"))
                    data = true;
                send(s, reply + "\r\n");
                // The reply to QUIT is sent before the connection closes.
                if (cmd == "QUIT")
                    open = false;
            }
        }
        ::close(s);
    }

    QList<QPair<QByteArray, QByteArray>> m_replies;
    bool m_greet;
    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    // Set by finish() on the test thread and read by the server thread.
    std::atomic<bool> m_stop{false};
    // Written only by the server thread.
    QByteArrayList m_commands;
};

// A TCP port nobody listens on (bound, then released).
inline quint16 unusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // The port was free while bound and is released before returning.
    return ntohs(a.sin_port);
}

// Decodes RFC 2047 encoded words (UTF-8, base64) of a header value.
inline QString decodeHeader(const QByteArray& value)
{
    // Each match swallows the whitespace after the encoded word, so adjacent encoded words join
    // with no space between them.
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([^?]*)\\?=\\s*"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString v = QString::fromLatin1(value);
    QByteArray out;
    qsizetype pos = 0;
    auto it = word.globalMatch(v);
    while (it.hasNext()) {
        auto m = it.next();
        // Plain text between words is re-encoded as UTF-8, and the decoded bytes are appended raw,
        // so the whole buffer is read as UTF-8 once at the end.
        out += v.mid(pos, m.capturedStart() - pos).toUtf8();
        out += QByteArray::fromBase64(m.captured(1).toLatin1());
        pos = m.capturedEnd();
    }
    out += v.mid(pos).toUtf8();
    return QString::fromUtf8(out).trimmed();
}

// The value of a header of a raw message (first occurrence, unfolded), empty when absent.
inline QByteArray header(const QByteArray& message, const QByteArray& name)
{
    // The headers end at the first blank line, with a bare-LF blank line preferred over CRLF.
    const qsizetype end = message.indexOf("\n\n") >= 0 ? message.indexOf("\n\n") : message.indexOf("\r\n\r\n");
    const QByteArray head = message.left(end);
    const QList<QByteArray> lines = head.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray l = lines[i];
        if (l.endsWith('\r'))
            l.chop(1);
        // The name is matched without regard to case and with its colon, so a longer header name
        // that merely starts with it does not match.
        if (l.toLower().startsWith(name.toLower() + ":")) {
            QByteArray value = l.mid(name.size() + 1).trimmed();
            // Continuation lines starting with a space or tab are trimmed and joined with single
            // spaces.
            while (i + 1 < lines.size() && (lines[i + 1].startsWith(' ') || lines[i + 1].startsWith('\t')))
                value += ' ' + lines[++i].trimmed();
            return value;
        }
    }
    return QByteArray();
}

// Waits (up to timeoutMs) for a message in DIR/new that contains `token`; returns its bytes.
inline QByteArray waitForMessage(const QString& maildir, const QByteArray& token, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        const QDir dir(maildir + QStringLiteral("/new"));
        // Files that fail to open are skipped and tried again on the next pass. The first file in
        // the listing that contains the token is returned.
        for (const QString& name : dir.entryList(QDir::Files)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = f.readAll();
                if (bytes.contains(token))
                    return bytes;
            }
        }
        QThread::msleep(100);
    }
    return QByteArray();
}

// Base64 body of the MIME part whose headers name the attachment `fileName`.
inline QByteArray attachment(const QByteArray& message, const QByteArray& fileName)
{
    // Only the first part that names exactly this quoted file name is used.
    const qsizetype at = message.indexOf("filename=\"" + fileName + "\"");
    if (at < 0)
        return QByteArray();
    // The body starts after whichever blank line, CRLF or LF, comes first after the name; sep is
    // its length.
    qsizetype start = message.indexOf("\r\n\r\n", at);
    qsizetype sep = 4;
    const qsizetype lf = message.indexOf("\n\n", at);
    if (start < 0 || (lf >= 0 && lf < start)) {
        start = lf;
        sep = 2;
    }
    // The body ends before the next line starting with "--", the MIME boundary, and line breaks
    // are removed before base64 decoding.
    const qsizetype end = message.indexOf("\n--", start);
    return QByteArray::fromBase64(message.mid(start + sep, end - start - sep).replace("\r", "").replace("\n", ""));
}

} // namespace mailtest
