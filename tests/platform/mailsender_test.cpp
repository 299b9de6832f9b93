// Sending e-mail: the desktop mail program started with exactly the message's arguments,
// and direct SMTP against a server on this machine (python3-aiosmtpd) that offers STARTTLS
// with the test's own certificate and asks for a login: the message read back by Python's
// e-mail parser, a wrong password refused.

#include "platform/smtpsender.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::MailMessage;

namespace {

TEST(XdgEmail, IsStartedWithTheMessageAsArgumentsAndItsExitCodesBecomeReasons)
{
    QTemporaryDir dir;
    // Collects every argument from every run of the script, one per line, appended across runs.
    const QString record = dir.filePath(QStringLiteral("args.txt"));
    // A shell script with the desktop tool's name is handed to the sender as the program to run.
    const QString script = dir.filePath(QStringLiteral("xdg-email"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // one argument a line, then the exit code the test asks for
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + QFile::encodeName(record)
                + "\"; done\nexit ${XDG_TEST_EXIT:-0}\n");
        // The script can only be started once its owner may execute it.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    platform::XdgEmailSender sender(script);
    // The fields are sender, recipient, subject, body and attachment. The subject carries shell
    // syntax and the attachment path a blank, and each must arrive as one unchanged argument.
    sender.send({QStringLiteral("a@gym.es"), QStringLiteral("socio@x.es"), QStringLiteral("Recibo nº 7; $(rm -rf ~)"),
                 QStringLiteral("Adjunto 'el' recibo"), dir.filePath(QStringLiteral("r 7.pdf"))});
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The sender address is not passed on. The recipient comes last, after --utf8 and the options
    // for subject, body and attachment.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Recibo nº 7; $(rm -rf ~)"),
                           QStringLiteral("--body"), QStringLiteral("Adjunto 'el' recibo"), QStringLiteral("--attach"),
                           dir.filePath(QStringLiteral("r 7.pdf")), QStringLiteral("socio@x.es")}));

    // Exit codes 2 and 3 get fixed reasons, and any other non-zero code gives "Unknown Error
    // Code:" followed by the number, as 4 shows.
    const struct {
        int code;
        const char *reason;
    } codes[] = {{2, "Attachment not found"}, {3, "Not supported"}, {4, "Unknown Error Code: 4"}};
    for (const auto &c : codes) {
        // Set in this process's environment, which the script inherits when it is started.
        qputenv("XDG_TEST_EXIT", QByteArray::number(c.code));
        try {
            sender.send({QStringLiteral("a@gym.es"), QStringLiteral("socio@x.es"), QStringLiteral("S"), QStringLiteral("T")});
            // Reached only if send returns normally, which counts as a failure here.
            ADD_FAILURE() << c.code;
        } catch (const platform::MailError &e) {
            EXPECT_EQ(e.reason(), QString::fromUtf8(c.reason));
        }
    }
    qunsetenv("XDG_TEST_EXIT");
    // With the variable unset the script would exit 0, so the error for a recipient starting with
    // "-" must come from the sender itself.
    EXPECT_THROW(sender.send({QStringLiteral("a@gym.es"), QStringLiteral("--help"), QStringLiteral("S"), QStringLiteral("T")}),
                 platform::MailError);
}


// The Python server loads the certificate from the folder given as its argument, parses each
// message, insists that the text part uses CR LF, and writes the attachment and the message fields
// to files in that folder. It accepts only the test's login and password. It finds a free port by
// binding port 0 and closing that socket, prints the port, and runs until its standard input
// closes.
const char *kServer = R"PY(
import asyncio, ssl, sys, email, email.policy, socket
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult
folder = sys.argv[1]
ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
ctx.load_cert_chain(folder + '/cert.pem', folder + '/key.pem')
class Handler:
    async def handle_DATA(self, server, session, envelope):
        m = email.message_from_bytes(envelope.content, policy=email.policy.default)
        body = m.get_body(('plain',)).get_content()
        assert '\n' not in body.replace('\r\n', ''), 'text lines must end in CR LF'
        body = body.replace('\r\n', '\n')
        att = next(m.iter_attachments())
        open(folder + '/adjunto', 'wb').write(att.get_payload(decode=True))
        with open(folder + '/recibido.txt', 'w', encoding='utf-8') as f:
            f.write('\n'.join([envelope.mail_from, ','.join(envelope.rcpt_tos), str(m['From']), str(m['To']),
                               str(m['Subject']), body.strip(), att.get_filename()]))
        return '250 OK'
def auth(server, session, envelope, mechanism, data):
    return AuthResult(success=(data.login == b'gym' and data.password == 'cl@ve ñ'.encode()))
s = socket.socket(); s.bind(('127.0.0.1', 0)); port = s.getsockname()[1]; s.close()
c = Controller(Handler(), hostname='127.0.0.1', port=port, tls_context=ctx, require_starttls=True,
               auth_require_tls=True, authenticator=auth)
c.start()
print(port, flush=True)
sys.stdin.read()
c.stop()
)PY";

class Smtp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const int rc = QProcess::execute(QStringLiteral("openssl"),
                                         {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                          QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                                          QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                                          QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                                          QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
                                          QStringLiteral("-out"), dir.filePath(QStringLiteral("cert.pem"))});
        ASSERT_EQ(rc, 0) << "openssl";
        server.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kServer), dir.path()});
        ASSERT_TRUE(server.waitForStarted(10000));
        // The first output line is the port. If nothing arrives within 20 s, the server failed,
        // and a missing aiosmtpd module makes the test skip rather than fail.
        if (!server.waitForReadyRead(20000)) {
            const QString err = QString::fromUtf8(server.readAllStandardError());
            if (err.contains(QStringLiteral("ModuleNotFoundError")))
                GTEST_SKIP() << "python3-aiosmtpd is not installed";
            FAIL() << err.toStdString();
        }
        port = server.readLine().trimmed().toInt();
        ASSERT_GT(port, 0);
        account.server = QStringLiteral("127.0.0.1");
        account.port = port;
        account.user = QStringLiteral("gym");
        // The client trusts this test's own certificate through caFile.
        account.caFile = dir.filePath(QStringLiteral("cert.pem"));
        account.timeoutSeconds = 20;
    }

    void TearDown() override
    {
        // Closing stdin ends sys.stdin.read(), so the script stops the controller and exits. The
        // process is killed only if that takes longer than 5 s.
        server.closeWriteChannel();
        if (!server.waitForFinished(5000))
            server.kill();
        server.waitForFinished(2000);
    }

    QTemporaryDir dir;
    QProcess server;
    int port = 0;
    platform::SmtpAccount account;
};

TEST(SmtpMessage, TheTextGoesWithCrLfLineEndsWhateverItWasGiven)
{
    MailMessage m;
    m.from = QStringLiteral("a@b.es");
    m.to = QStringLiteral("c@d.es");
    m.body = QStringLiteral("uno\ndos\r\ntres\rcuatro\n\nfin");
    // A fixed boundary lets the test find where the text part ends.
    const QByteArray msg = platform::SmtpMailSender::buildMessage(m, "XYZ");
    // 10 is the length of "base64\r\n\r\n". If the marker is missing, indexOf gives -1 and start
    // becomes 9, which the check below catches.
    const int start = msg.indexOf("base64\r\n\r\n") + 10;
    const int end = msg.indexOf("--XYZ", start);
    ASSERT_GT(start, 10);
    ASSERT_GT(end, start);
    // Base64 line breaks are removed before decoding. LF, CR LF and a lone CR all come out as CR
    // LF, and the empty line survives as a doubled CR LF.
    EXPECT_EQ(QByteArray::fromBase64(msg.mid(start, end - start).replace("\r\n", "")),
              QByteArray("uno\r\ndos\r\ntres\r\ncuatro\r\n\r\nfin"));
}

TEST_F(Smtp, SendsOverStartTlsWithLoginAndTheMessageReadsBack)
{
    const QString pdf = dir.filePath(QStringLiteral("recibo nº 7.pdf"));
    QByteArray bytes;
    // 7 shares no factor with 256, so i * 7 runs through every byte value within the first 256
    // bytes.
    for (int i = 0; i < 5000; ++i)
        bytes.append(char(i * 7));
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    platform::SmtpMailSender sender(account, QStringLiteral("cl@ve ñ"));
    sender.send({QStringLiteral("recepcion@gym.es"), QStringLiteral("socio@example.com"),
                 QStringLiteral("Recibo de matrícula – año 2024"), QStringLiteral("Adjunto el recibo.\nSaludos, Ñandú"), pdf});
    QFile got(dir.filePath(QStringLiteral("recibido.txt")));
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    // The eight lines are the envelope sender and recipient, the From and To headers, the subject,
    // the body split at its line break, and the attachment name. The non-ASCII subject, body and
    // file name must arrive intact.
    EXPECT_EQ(QString::fromUtf8(got.readAll()).split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("recepcion@gym.es"), QStringLiteral("socio@example.com"),
                           QStringLiteral("recepcion@gym.es"), QStringLiteral("socio@example.com"),
                           QStringLiteral("Recibo de matrícula – año 2024"), QStringLiteral("Adjunto el recibo."),
                           QStringLiteral("Saludos, Ñandú"), QStringLiteral("recibo nº 7.pdf")}));
    QFile att(dir.filePath(QStringLiteral("adjunto")));
    ASSERT_TRUE(att.open(QIODevice::ReadOnly));
    EXPECT_EQ(att.readAll(), bytes) << "the attachment arrives byte for byte";
}

TEST_F(Smtp, AWrongPasswordOrAnUntrustedServerSendsNothing)
{
    // the test server never answers a refused login: the send ends at its time limit
    account.timeoutSeconds = 3;
    platform::SmtpMailSender wrong(account, QStringLiteral("otra"));
    EXPECT_THROW(wrong.send({QStringLiteral("a@gym.es"), QStringLiteral("b@example.com"), QStringLiteral("S"), QStringLiteral("T")}),
                 platform::MailError);
    platform::SmtpAccount untrusted = account;
    untrusted.caFile.clear(); // only the system's certificates: ours is not among them
    platform::SmtpMailSender unchecked(untrusted, QStringLiteral("cl@ve ñ"));
    EXPECT_THROW(unchecked.send({QStringLiteral("a@gym.es"), QStringLiteral("b@example.com"), QStringLiteral("S"),
                                 QStringLiteral("T")}),
                 platform::MailError);
    // Neither attempt reaches the server's message handler, so no file of received fields is
    // written.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("recibido.txt"))));
}

} // namespace
