/*
 * Turns a MailMessage into a MIME multipart message and uploads it with libcurl's SMTP support.
 * SmtpAccount reads and writes the [Smtp] keys. send() checks the addresses and builds the whole
 * message in memory with buildMessage(). It then feeds the message to curl through readChunk()
 * from an Upload buffer, requiring TLS and certificate checks, and turns curl's result into a
 * MailError.
 */
#include "smtpsender.h"

#include "inifile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>
#include <curl/curl.h>

namespace platform {

namespace {

// Base64 split into lines of 76 characters, each ending in CR LF. For example, 100 bytes give 136
// characters, so lines of 76 and 60; empty data gives nothing.
QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray b = data.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + "\r\n";
    return out;
}

// Encodes the whole text as one RFC 2047 base64 encoded word, so non-ASCII subjects and file names
// can be carried in headers.
QByteArray encodedWord(const QString &text) { return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?="; }

bool hasLineBreak(const QString &s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); }

struct Upload {
    QByteArray data;
    qsizetype pos = 0;
};

// The curl read callback copies as much of what is left as fits in size*count bytes and advances
// pos. Once everything is sent it returns 0, which ends the upload.
size_t readChunk(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    const size_t n = std::min(size * count, size_t(u->data.size() - u->pos));
    memcpy(buffer, u->data.constData() + u->pos, n);
    u->pos += qsizetype(n);
    return n;
}

const QString kSmtp = QStringLiteral("Smtp");

} // namespace

SmtpAccount SmtpAccount::read(const IniFile &ini)
{
    SmtpAccount a;
    a.server = ini.readString(kSmtp, QStringLiteral("Servidor"));
    a.tlsFromStart = ini.readBool(kSmtp, QStringLiteral("TLS"), false);
    // TLS is read first because it picks the default port: TLS=1 without Puerto gives 465,
    // otherwise 587.
    a.port = ini.readInteger(kSmtp, QStringLiteral("Puerto"), a.tlsFromStart ? 465 : 587);
    a.user = ini.readString(kSmtp, QStringLiteral("Usuario"));
    a.caFile = ini.readString(kSmtp, QStringLiteral("CA"));
    return a;
}

bool SmtpAccount::write(IniFile &ini) const
{
    // The && chain stops at the first key that fails to write. CA and the timeout are not written
    // here.
    return ini.writeString(kSmtp, QStringLiteral("Servidor"), server) && ini.writeInteger(kSmtp, QStringLiteral("Puerto"), port)
           && ini.writeBool(kSmtp, QStringLiteral("TLS"), tlsFromStart) && ini.writeString(kSmtp, QStringLiteral("Usuario"), user);
}

QByteArray SmtpMailSender::buildMessage(const MailMessage &m, const QByteArray &boundary)
{
    QByteArray out;
    // Date is local time in RFC 2822 form. Addresses go in as they are, inside angle brackets,
    // which is why send() refuses line breaks and '>' in them.
    out += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    out += "From: <" + m.from.toUtf8() + ">\r\n";
    out += "To: <" + m.to.toUtf8() + ">\r\n";
    out += "Subject: " + encodedWord(m.subject) + "\r\n";
    out += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@kestrova>\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary + "\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    // text travels with CR LF line ends whatever the editor gave
    QString body = m.body;
    // CR LF first, then any lone CR, become LF, and every LF then becomes CR LF: "a\r\nb\rc" ends
    // as "a\r\nb\r\nc". Turning CR into LF first would make each CR LF two line breaks.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    out += base64Lines(body.toUtf8());
    if (!m.attachment.isEmpty()) {
        QFile f(m.attachment);
        if (!f.open(QIODevice::ReadOnly))
            throw MailError(QStringLiteral("Failed to open attachment"));
        const QByteArray data = f.readAll();
        const QString name = QFileInfo(m.attachment).fileName();
        // Only a .pdf extension, in any case, gets its own type. The name is given both as an
        // encoded word and as a percent-encoded filename*.
        const QByteArray type = name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? "application/pdf"
                                                                                           : "application/octet-stream";
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + type + "; name=\"" + encodedWord(name) + "\"\r\n";
        out += "Content-Disposition: attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(name) + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += base64Lines(data);
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

void SmtpMailSender::send(const MailMessage &m)
{
    if (account_.server.isEmpty())
        throw MailError(QStringLiteral("no hay servidor de correo configurado"));
    // a line break in an address would add lines of its own to the message
    if (hasLineBreak(m.from) || hasLineBreak(m.to) || m.to.contains(QLatin1Char('>')) || m.from.contains(QLatin1Char('>')))
        throw MailError(QStringLiteral("Invalid recipients"));
    // The message, and with it the attachment, is read before curl is set up, so an attachment
    // that cannot be opened fails before any connection is made. The boundary is "kestrova-"
    // followed by 32 hex digits.
    Upload upload{buildMessage(m, "kestrova-" + QUuid::createUuid().toString(QUuid::Id128).toLatin1()), 0};
    CURL *curl = curl_easy_init();
    if (!curl)
        throw MailError(QStringLiteral("Insufficient memory"));
    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(account_.tlsFromStart ? QStringLiteral("smtps") : QStringLiteral("smtp"), account_.server)
                               .arg(account_.port)
                               .toUtf8();
    const QByteArray user = account_.user.toUtf8(), password = password_.toUtf8(), ca = QFile::encodeName(account_.caFile);
    const QByteArray from = "<" + m.from.toUtf8() + ">", to = "<" + m.to.toUtf8() + ">";
    curl_slist *rcpt = curl_slist_append(nullptr, to.constData());
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL)); // never log in or send in clear
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // The connection phase gets at most 15 seconds; with the default 60, that is 15 to connect and
    // 60 for the whole transfer.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(std::min(15, account_.timeoutSeconds)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(account_.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    const CURLcode rc = curl_easy_perform(curl);
    // The recipient list and the handle are freed before any throw below. rcpt, errbuf and upload
    // had to stay alive until curl_easy_perform returned.
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    if (rc == CURLE_OK)
        return;
    if (rc == CURLE_LOGIN_DENIED)
        throw MailError(QStringLiteral("Logon failure"));
    // The error buffer's detail is preferred; when curl left it empty, the generic text for the
    // code is used.
    const QString detail = QString::fromUtf8(*errbuf ? errbuf : curl_easy_strerror(rc));
    throw MailError(QStringLiteral("Network failure: %1").arg(detail));
}

} // namespace platform
