// The HTTP SMS gateway against a one-request server on this machine: the form's fields
// URL-encoded from UTF-8, the reply's success text checked, the password never sent in
// clear off this machine.

#include "app_fixture.h"
#include "platform/smsgateway.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// A one-request HTTP server on this machine answering with the given body.
class Stub : public QObject {
public:
    // Listening on port 0 lets the system choose a free port, and url() reads it back.
    explicit Stub(const QByteArray &answer) : answer_(answer)
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = server.nextPendingConnection();
            // Bytes pile up across readyRead calls because a request may arrive in pieces. The
            // stub answers only once the header end and the full Content-Length body are in.
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                request += s->readAll();
                const qsizetype head = request.indexOf("\r\n\r\n");
                if (head < 0)
                    return;
                const qsizetype lenAt = request.toLower().indexOf("content-length:");
                // 15 is the length of "content-length:". Offsets found in the lowercased copy
                // match the original because lowercasing ASCII keeps the length.
                const int len = request.mid(lenAt + 15, request.indexOf("\r\n", lenAt) - lenAt - 15).trimmed().toInt();
                if (request.size() < head + 4 + len)
                    return;
                body = request.mid(head + 4, len);
                // Sending "Connection: close" and disconnecting tell the client the reply is
                // complete.
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(answer_.size())
                         + "\r\nConnection: close\r\n\r\n" + answer_);
                s->disconnectFromHost();
            });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/enviar").arg(server.serverPort()); }

    QTcpServer server;
    // Left public so the test can inspect the raw request and its body after send returns.
    QByteArray request, body;

private:
    QByteArray answer_;
};

TEST(HttpSmsGateway, PostsTheFieldsUrlEncodedAndChecksTheReply)
{
    testutil::ensureGuiApp();
    Stub stub("RESULTADO=ACEPTADO");
    platform::HttpSmsForm form;
    form.url = stub.url();
    form.userField = QStringLiteral("user");
    form.passwordField = QStringLiteral("pass");
    form.success = QStringLiteral("ACEPTADO");
    form.timeoutSeconds = 5;
    platform::HttpSmsGateway gw(form);
    // The password mixes &, +, a space and ñ to check encoding: & becomes %26, + becomes %2B, a
    // space becomes %20 rather than +, and ñ becomes its UTF-8 bytes %C3%B1.
    gw.setUp(QStringLiteral("gym"), QStringLiteral("c&ve+1 ñ"), QStringLiteral("c1"), QStringLiteral("0"));
    gw.send(QStringLiteral("600111222"), QStringLiteral("Clase de 10:00 → 11:00 & más"));
    EXPECT_TRUE(stub.request.startsWith("POST /enviar")) << stub.request.toStdString();
    // The fields come in a fixed order: user, password, cuenta, numero, texto. Only the first two
    // names come from the form.
    EXPECT_EQ(stub.body.toStdString(),
              "user=gym&pass=c%26ve%2B1%20%C3%B1&cuenta=c1&numero=600111222&"
              "texto=Clase%20de%2010%3A00%20%E2%86%92%2011%3A00%20%26%20m%C3%A1s");

    // This reply lacks the form's success text "ACEPTADO", so send must throw SmsError, and its
    // message must carry the server's reply.
    Stub refusing("ERROR saldo insuficiente");
    form.url = refusing.url();
    platform::HttpSmsGateway gw2(form);
    gw2.setUp(QStringLiteral("gym"), QStringLiteral("x"), QStringLiteral("c1"), QStringLiteral("0"));
    try {
        gw2.send(QStringLiteral("600111222"), QStringLiteral("Hola"));
        // Reached only when send returns without throwing.
        ADD_FAILURE() << "a reply without the success text is a failure";
    } catch (const platform::SmsError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("saldo insuficiente"))) << e.message().toStdString();
    }
}

TEST(HttpSmsGateway, RefusesToSendThePasswordInClearOffThisMachine)
{
    const struct {
        const char *url;
        bool accepted;
    } cases[] = {{"http://sms.example.com/enviar", false}, {"ftp://sms.example.com/", false}, {"", false},
                 {"https://sms.example.com/enviar", true}, {"http://127.0.0.1:8080/", true}, {"http://localhost/x", true}};
    for (const auto &c : cases) {
        platform::HttpSmsForm form;
        form.url = QString::fromLatin1(c.url);
        platform::HttpSmsGateway gw(form);
        bool accepted = true;
        try {
            gw.setUp(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("a"), QStringLiteral("0"));
        } catch (const platform::SmsError &) {
            accepted = false;
        }
        EXPECT_EQ(accepted, c.accepted) << c.url;
    }
}

} // namespace
