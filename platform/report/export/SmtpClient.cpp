/*
 * Sends one e-mail through libcurl, which is loaded and set up only on the first send. sendMail
 * checks the host, recipients and sender, then sets up the connection: URL, TLS policy, timeouts
 * and credentials. It then adds the envelope and headers, and a MIME body of one plain text part
 * followed by a base64 part per attachment, and runs the SMTP dialogue. While that runs, onDebug
 * gathers the server's replies into a CurlState. On failure, the curl code picks a Portuguese
 * reason, preferring the server's refusal text, and the password is masked before the exception is
 * thrown.
 */
#include "platform/report/export/SmtpClient.h"

#include "platform/core/Environment.h"
#include "platform/core/Exception.h"
#include "platform/core/SharedLibrary.h"

#include <QRegularExpression>
#include <QUuid>

#include <curl/curl.h>

#include <memory>

namespace platform::report {

namespace {

// The network library is loaded when the first message is sent: a run that sends no e-mail
// does not pay for loading it and the dozen libraries it needs at every start.
#define GR_LIBCURL_FUNCTIONS(X)                                                                                        \
    X(curl_global_init) X(curl_easy_init) X(curl_easy_setopt) X(curl_easy_perform) X(curl_easy_cleanup)               \
    X(curl_easy_strerror) X(curl_slist_append) X(curl_slist_free_all) X(curl_mime_init) X(curl_mime_free)             \
    X(curl_mime_addpart) X(curl_mime_data) X(curl_mime_type) X(curl_mime_encoder) X(curl_mime_filename)
GR_SHARED_LIBRARY(LibCurl, libcurl, "libcurl.so.4", GR_LIBCURL_FUNCTIONS)

// The library set up once; null when it is missing or does not start.
const LibCurl* curlApi()
{
    // The static is set up once, and its result is cached even when null, so a missing library is
    // not looked for again in the same run; a load Exception from libcurl() becomes null.
    static const LibCurl* const api = []() -> const LibCurl* {
        try {
            const LibCurl& a = libcurl();
            // curl_global_init must succeed before any easy handle is made; if it fails, the
            // library counts as unusable.
            return a.curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK ? &a : nullptr;
        } catch (const Exception&) {
            return nullptr;
        }
    }();
    return api;
}

// Printable ASCII only, 0x20 to 0x7E: a tab or line break makes it false, and an empty text gives
// true.
bool isPlainAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Attachment names travel without encoding: keep them to plain ASCII.
QString asciiFileName(const QString& name)
{
    // Form D splits accented letters into a base letter plus combining marks, and those marks are
    // dropped below. So "Relatório.pdf" becomes "Relatorio.pdf", while quotes, backslashes,
    // slashes and letters with no ASCII base become "_".
    const QString decomposed = name.normalized(QString::NormalizationForm_D);
    QString out;
    for (QChar c : decomposed) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F && u != '"' && u != '\\' && u != '/')
            out.append(c);
        else if (c.category() != QChar::Mark_NonSpacing)
            out.append(QLatin1Char('_'));
    }
    // A name left blank, for example one of marks or spaces only, gets a fixed fallback name.
    return out.trimmed().isEmpty() ? QStringLiteral("anexo") : out.trimmed();
}

// Builds a From-style mailbox. With a blank name it is just "<address>". With an ASCII name it is
// quoted, so Ana "B" gives "Ana \"B\"" <a@x>. Any other name goes as encoded words. The address is
// passed as UTF-8 unchanged.
QByteArray mailbox(const QString& name, const QString& address)
{
    const QByteArray addr = address.toUtf8();
    if (name.trimmed().isEmpty())
        return "<" + addr + ">";
    QByteArray display;
    if (isPlainAscii(name)) {
        QString quoted = name;
        // Backslashes are doubled first, so the backslashes added before quotes are not doubled
        // again.
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        display = "\"" + quoted.toLatin1() + "\"";
    } else {
        display = encodeHeaderText(name);
    }
    return display + " <" + addr + ">";
}

// A header value must not carry line breaks of its own.
QString oneLine(const QString& text)
{
    QString s = text;
    // Each run of CR/LF becomes one space, e.g. "Vendas\r\nMarço" gives "Vendas Março".
    s.replace(QRegularExpression(QStringLiteral("[\\r\\n]+")), QStringLiteral(" "));
    return s.trimmed();
}

// Filled by onDebug during one send and read only after curl_easy_perform fails.
struct CurlState {
    QByteArray building;     // text of a reply spread over several lines
    QByteArray errorReply;   // last complete reply with a 4xx/5xx code
    // Received bytes not yet ended by a newline, kept until the rest of the line arrives.
    QByteArray pending;
};

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    // Only what the server says is kept; what we send (AUTH among it) is never looked at.
    if (type != CURLINFO_HEADER_IN)
        return 0;
    auto* st = static_cast<CurlState*>(user);
    st->pending.append(data, static_cast<qsizetype>(size));
    qsizetype nl;
    while ((nl = st->pending.indexOf('\n')) >= 0) {
        const QByteArray line = st->pending.left(nl).trimmed();
        st->pending.remove(0, nl + 1);
        // A line this short cannot hold a three-digit code.
        if (line.size() < 3)
            continue;
        const QByteArray text = line.mid(4).trimmed();
        if (!st->building.isEmpty() && !text.isEmpty())
            st->building.append(' ');
        st->building.append(text);
        if (line.size() > 3 && line.at(3) == '-')
            continue; // the reply goes on
        if (line.at(0) == '4' || line.at(0) == '5')
            st->errorReply = line.left(3) + ' ' + st->building;
        st->building.clear();
    }
    // A run of over 64 KiB with no newline is dropped, so a server that never ends a line cannot
    // grow the buffer without bound.
    if (st->pending.size() > 65536)
        st->pending.clear();
    return 0;
}

// These let unique_ptr free the curl handle, MIME tree and lists on every exit, including thrown
// exceptions.
struct CurlDeleter {
    void operator()(CURL* c) const { libcurl().curl_easy_cleanup(c); }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const { libcurl().curl_mime_free(m); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { libcurl().curl_slist_free_all(l); }
};

// Masks each exact occurrence of the password; an empty password leaves the text unchanged.
QString withoutSecret(QString text, const QString& secret)
{
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("****"));
    return text;
}

} // namespace

// Splits on ";" or ",", trims, and skips blanks: "a@x; b@y,,c@z" gives three addresses.
QList<QString> splitAddresses(const QString& list)
{
    QList<QString> out;
    for (const QString& part : list.split(QRegularExpression(QStringLiteral("[;,]")))) {
        const QString a = part.trimmed();
        if (!a.isEmpty())
            out.append(a);
    }
    return out;
}

// Each word holds at most 45 UTF-8 bytes, so its base64 is at most 60 characters. With 2-byte "ç",
// 22 letters (44 bytes) fill a word, and the 23rd starts the next one.
QByteArray encodeHeaderText(const QString& text)
{
    if (isPlainAscii(text))
        return text.toLatin1();
    // Encoded words of at most 45 bytes of UTF-8 each, never splitting a character.
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out.append(' ');
        out.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString ch(text.at(i));
        // A high surrogate is taken with its low partner, so toUtf8 yields one complete 4-byte
        // sequence that is never split across words.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            ch.append(text.at(++i));
        const QByteArray bytes = ch.toUtf8();
        if (chunk.size() + bytes.size() > 45)
            flush();
        chunk.append(bytes);
    }
    flush();
    return out;
}

void sendMail(const SmtpServer& server, const SmtpMessage& message)
{
    const QString prefix = QStringLiteral("Não foi possível enviar o e-mail: ");
    const QString host = server.host.trimmed();
    if (host.isEmpty())
        throw Exception(prefix + QStringLiteral("informe o servidor SMTP."));
    const QList<QString> recipients = splitAddresses(message.to);
    if (recipients.isEmpty())
        throw Exception(prefix + QStringLiteral("informe o endereço do destinatário."));
    const QString from = message.fromAddress.trimmed();
    if (from.isEmpty())
        throw Exception(prefix + QStringLiteral("informe o endereço do remetente."));
    // A port outside 1 to 65535 falls back to 25, and a timeout of 0 or less to 60 seconds.
    const int port = server.port > 0 && server.port < 65536 ? server.port : 25;
    const int timeout = server.timeoutSeconds > 0 ? server.timeoutSeconds : 60;

    if (!curlApi())
        throw Exception(prefix + QStringLiteral("a biblioteca de rede (libcurl) não está instalada."));
    const LibCurl& api = *curlApi();
    std::unique_ptr<CURL, CurlDeleter> curl(api.curl_easy_init());
    if (!curl)
        throw Exception(prefix + QStringLiteral("falha ao iniciar a biblioteca de rede."));
    CURL* c = curl.get();
    CurlState state;
    // Zeroed so that errorBuffer[0] shows whether curl wrote a detailed message.
    char errorBuffer[CURL_ERROR_SIZE] = {0};

    const QByteArray url = (port == 465 ? QByteArray("smtps://") : QByteArray("smtp://")) + host.toUtf8() + ':' +
                           QByteArray::number(port);
    api.curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Keeps curl from using signals for its timeouts, which matters in a multithreaded program.
    api.curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    api.curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // A login and password travel only over TLS: without STARTTLS from the server the send stops
    // before anything is authenticated.
    const bool credentials = !server.login.isEmpty();
    // CURLUSESSL_ALL fails the send with CURLE_USE_SSL_FAILED when TLS cannot be had;
    // CURLUSESSL_TRY goes on in clear.
    api.curl_easy_setopt(c, CURLOPT_USE_SSL,
                     static_cast<long>(port == 465 || credentials ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    api.curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeout));
    api.curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(timeout));
    // Together with LOW_SPEED_TIME, this aborts a transfer that moves less than 1 byte per second
    // for the whole timeout.
    api.curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api.curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeout));
    api.curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, onDebug);
    api.curl_easy_setopt(c, CURLOPT_DEBUGDATA, &state);
    // The debug callback is only called in verbose mode, so this is what feeds onDebug.
    api.curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);

    // Declared outside the if so the data behind the pointers handed to curl lives until the send
    // ends.
    const QByteArray login = server.login.toUtf8();
    const QByteArray password = server.password.toUtf8();
    if (!server.login.isEmpty()) {
        api.curl_easy_setopt(c, CURLOPT_USERNAME, login.constData());
        api.curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }

    const QByteArray mailFrom = "<" + from.toUtf8() + ">";
    api.curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.constData());
    // curl reads this list during perform, so it is held until the function returns.
    std::unique_ptr<curl_slist, SlistDeleter> rcpt;
    {
        curl_slist* list = nullptr;
        for (const QString& r : recipients)
            list = api.curl_slist_append(list, ("<" + r.toUtf8() + ">").constData());
        rcpt.reset(list);
    }
    api.curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

    // Headers: curl sets neither Date nor Message-ID.
    const QString domain = from.contains(QLatin1Char('@')) ? from.section(QLatin1Char('@'), -1) : QStringLiteral("localhost");
    QByteArrayList toHeader;
    for (const QString& r : recipients)
        toHeader << ("<" + r.toUtf8() + ">");
    QByteArrayList headers;
    headers << "Date: " + currentDateTime().toString(Qt::RFC2822Date).toLatin1();
    headers << "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" +
                   domain.toUtf8() + ">";
    headers << "From: " + mailbox(oneLine(message.fromName), from);
    // Only bare addresses; recipients get no display names.
    headers << "To: " + toHeader.join(", ");
    headers << "Subject: " + encodeHeaderText(oneLine(message.subject));
    if (!oneLine(message.organisation).isEmpty())
        headers << "Organization: " + encodeHeaderText(oneLine(message.organisation));
    // The receipt mailbox reuses the sender's display name with the receipt address.
    if (!message.readReceiptTo.trimmed().isEmpty())
        headers << "Disposition-Notification-To: " + mailbox(oneLine(message.fromName), message.readReceiptTo.trimmed());
    std::unique_ptr<curl_slist, SlistDeleter> headerList;
    {
        curl_slist* list = nullptr;
        for (const QByteArray& h : headers)
            list = api.curl_slist_append(list, h.constData());
        headerList.reset(list);
    }
    // For SMTP, curl sends this list as the message's own headers ahead of the MIME body.
    api.curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());

    std::unique_ptr<curl_mime, MimeDeleter> mime(api.curl_mime_init(c));
    QString body = message.text;
    // CRLF and lone CR become LF first, then every LF becomes CRLF. So "a\rb\r\nc" ends as
    // "a\r\nb\r\nc", without doubling existing CRLFs.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray bodyBytes = body.toUtf8();
    curl_mimepart* textPart = api.curl_mime_addpart(mime.get());
    api.curl_mime_data(textPart, bodyBytes.constData(), static_cast<size_t>(bodyBytes.size()));
    api.curl_mime_type(textPart, "text/plain; charset=UTF-8");
    api.curl_mime_encoder(textPart, "quoted-printable");
    // Holds the ASCII attachment names so the pointers given to curl_mime_filename stay valid
    // until the send.
    QList<QByteArray> names;
    for (const SmtpAttachment& a : message.attachments) {
        curl_mimepart* part = api.curl_mime_addpart(mime.get());
        api.curl_mime_data(part, a.data.constData(), static_cast<size_t>(a.data.size()));
        names << asciiFileName(a.fileName).toLatin1();
        api.curl_mime_filename(part, names.last().constData());
        api.curl_mime_type(part, a.mimeType.toLatin1().constData());
        api.curl_mime_encoder(part, "base64");
    }
    api.curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    // Runs the whole dialogue: connect, optional STARTTLS and login, envelope and data.
    const CURLcode rc = api.curl_easy_perform(c);
    if (rc == CURLE_OK)
        return;

    const QString where = QStringLiteral("%1, porta %2").arg(host).arg(port);
    const QString reply = QString::fromUtf8(state.errorReply);
    QString reason;
    // The curl code picks the reason. When the reply is refused, the server's words are added. On
    // any port but 465, a failed TLS requirement means no STARTTLS was offered; on 465 it falls
    // through to the TLS message. Otherwise the server's reply is preferred, then curl's detailed
    // buffer, then its generic text.
    switch (rc) {
    case CURLE_COULDNT_CONNECT:
        reason = QStringLiteral("não foi possível conectar ao servidor SMTP %1 (conexão recusada ou servidor fora do ar).")
                     .arg(where);
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        reason = QStringLiteral("o servidor SMTP %1 não foi encontrado.").arg(host);
        break;
    case CURLE_OPERATION_TIMEDOUT:
        reason = QStringLiteral("o servidor SMTP %1 não respondeu em %2 segundos.").arg(where).arg(timeout);
        break;
    case CURLE_LOGIN_DENIED:
        reason = QStringLiteral("o servidor SMTP recusou o usuário ou a senha.");
        if (!reply.isEmpty())
            reason += QStringLiteral(" Resposta do servidor: ") + reply;
        break;
    case CURLE_USE_SSL_FAILED:
        if (port != 465) {
            reason = QStringLiteral("o servidor SMTP %1 não oferece conexão segura (STARTTLS), e a senha não é "
                                    "enviada por uma conexão sem criptografia. Use um servidor com STARTTLS ou "
                                    "a porta 465 (SSL).")
                         .arg(where);
            break;
        }
        [[fallthrough]];
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        reason = QStringLiteral("falha na conexão segura (TLS) com %1: %2")
                     .arg(where, QString::fromUtf8(errorBuffer[0] ? errorBuffer : api.curl_easy_strerror(rc)));
        break;
    default:
        if (!reply.isEmpty())
            reason = QStringLiteral("o servidor SMTP recusou a mensagem. Resposta do servidor: ") + reply;
        else
            reason = QString::fromUtf8(errorBuffer[0] ? errorBuffer : api.curl_easy_strerror(rc));
        break;
    }
    // The password is masked once over the whole text, since server replies or curl messages could
    // echo it.
    throw Exception(withoutSecret(prefix + reason, server.password));
}

} // namespace platform::report
