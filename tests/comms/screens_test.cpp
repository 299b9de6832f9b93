// The sending screens over the data module: a new message sent before its record is posted
// (and never twice), the queued send with a failing entry, the e-mail dialog's checks and
// kept settings, and the letters dialog's conditions.

#include "comms/comms.h"
#include "comms/forms/combinarworddlg.h"
#include "comms/forms/maildlg.h"
#include "comms/forms/psmsbrw.h"
#include "comms/forms/smsu.h"
#include "comms/smsaccount.h"
#include "comms/ziparchive.h"
#include "controls/dbedit.h"
#include "controls/dbmemo.h"
#include "core/datamodule/globals.h"
#include "core/forms/browse.h"
#include "core/forms/forms.h"
#include "core/forms/maildocument.h"
#include "core/mainwindow/screens.h"
#include "platform/inifile.h"
#include "platform/smtpsender.h"
#include "reports/dm_fixture.h"
#include "reports/export/exportdata.h"
#include "settle.h"

#include <QCheckBox>
#include <QToolButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTableWidget>
#include <QTest>

using namespace comms;

namespace {

// Wires the SMS layer to in-memory fakes so each test can drive the communication screens over the
// fixture's data module and then inspect what would have been sent. SetUp sets the global SMS user
// and account, stores a password in a memory secret store and installs a gateway factory. Each
// gateway that factory builds is a fake that copies `failing` and `failSetUp` when it is created,
// wrapped in a Recorder that appends the fake's calls to `calls` only when it is destroyed. So a
// test must set those fields before the screen creates its gateway, and must read `calls` after
// that gateway is gone. TearDown removes the factory, the secret store and the password prompt
// before the base fixture tears down.
class CommsScreens : public reporttest::DmFixture {
protected:
    void SetUp() override
    {
        DmFixture::SetUp();
        // When the base fixture skips the engine or has no database, nothing is installed;
        // TearDown still resets the hooks, which is harmless because they are only set to empty.
        if (IsSkipped() || !db_)
            return;
        // These two values reappear, joined by bars with the stored password, as the first parts
        // of every expected "setUp" entry in `calls`.
        core::smsusuario = QStringLiteral("gym");
        core::smscuenta = QStringLiteral("c1");
        secrets.secrets.insert(QStringLiteral("sms/clave"), QStringLiteral("s3creta"));
        setSmsSecretStore(&secrets);
        // The factory runs once per gateway the screens ask for. In the first test a new gateway
        // is built on each OK click, so changing `failing` between clicks takes effect on the next
        // attempt.
        setSmsGatewayFactory([this] {
            auto g = std::make_unique<platform::FakeSmsGateway>();
            // Copied by value: clearing or refilling `failing` later does not reach a gateway that
            // already exists.
            g->failingNumbers = failing;
            g->failSetUp = failSetUp;
            // A non-owning pointer: it stays valid only while the Recorder returned below holds
            // the fake.
            auto *raw = g.get();
            gateways.append(raw);
            // The Recorder owns the fake and shares the fixture's `calls` list by reference.
            return std::unique_ptr<platform::SmsGateway>(new Recorder(std::move(g), calls));
        });
    }
    void TearDown() override
    {
        // Resetting in this order leaves no hook pointing into this fixture's members once the
        // data module is torn down.
        setSmsGatewayFactory({});
        setSmsSecretStore(nullptr);
        setSmsPasswordPrompt({});
        DmFixture::TearDown();
    }

    // Keeps the calls of every gateway made.
    struct Recorder : platform::SmsGateway {
        // `calls_` is a reference into the fixture, so a Recorder must be destroyed before the
        // fixture that made it.
        Recorder(std::unique_ptr<platform::FakeSmsGateway> g, QStringList &calls) : g_(std::move(g)), calls_(calls) {}
        // The fake's calls are moved into the shared list only here, which is why tests check
        // `calls` after the dialog's scope ends.
        ~Recorder() override { calls_ << g_->calls; }
        void setUp(const QString &u, const QString &p, const QString &a, const QString &o) override { g_->setUp(u, p, a, o); }
        void send(const QString &n, const QString &t) override { g_->send(n, t); }
        std::unique_ptr<platform::FakeSmsGateway> g_;
        QStringList &calls_;
    };

    // Holds the account password the fake gateway receives in `setUp`. One test clears it to make
    // the password prompt run.
    platform::MemorySecretStore secrets;
    // Numbers the next gateway built will reject on `send`.
    QSet<QString> failing;
    bool failSetUp = false;
    // One entry per gateway built.
    QList<platform::FakeSmsGateway *> gateways;
    // Each entry is "setUp u|p|a|o" or "send number|text", in the order the gateways were
    // destroyed.
    QStringList calls;
};

TEST_P(CommsScreens, ANewMessageIsSentBeforeItsRecordIsPostedAndNeverTwice)
{
    // The message is left in Insert state, as the dialog expects to find a new record.
    engine::Table &sms = *dm().sms;
    sms.append();
    sms[QStringLiteral("Fecha")].setValue(QDate(2024, 5, 1));
    sms[QStringLiteral("A")].setValue(QStringLiteral("600111222"));
    // With 150 characters the counter shows what is left of one 160-character message: 160 − 150 =
    // 10.
    sms[QStringLiteral("Texto")].setValue(QString(150, QLatin1Char('x')));
    {
        Tdlgsms dlg;
        EXPECT_EQ(dlg.contador->text(), QStringLiteral("10"));
        // This is set after the dialog exists but before the click, because the gateway is built
        // on the click.
        failing = {QStringLiteral("600111222")};
        // The send fails for this number, so the dialog must not post. The record stays in Insert
        // and the user is told which number was refused.
        dlg.aceptar()->click();
        EXPECT_EQ(sms.state(), engine::State::Insert) << "a failed send keeps the record unposted";
        EXPECT_FALSE(asker.told.isEmpty());
        EXPECT_EQ(asker.told.last(), QStringLiteral("Número no válido: 600111222"));
        failing.clear();
        // The second click builds a fresh gateway with no failing numbers, so the send succeeds
        // and the record is posted.
        dlg.aceptar()->click();
        EXPECT_TRUE(dlg.sent());
        EXPECT_EQ(sms.state(), engine::State::Browse);
    }
    // There is one setUp/send pair per click: the failed attempt still reached `send`, and the
    // account came from the stored secret with option 0.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("setUp gym|s3creta|c1|0"), QStringLiteral("send 600111222|") + QString(150, QLatin1Char('x')),
                                  QStringLiteral("setUp gym|s3creta|c1|0"), QStringLiteral("send 600111222|") + QString(150, QLatin1Char('x'))}));
    // Only the second click posted, so exactly one record exists.
    EXPECT_EQ(sms.recordCount(), 1);

    // a post that fails after the message went: OK again only posts
    calls.clear();
    sms.append();
    sms[QStringLiteral("A")].setValue(QStringLiteral("600333444"));
    sms[QStringLiteral("Texto")].setValue(QStringLiteral("hola"));
    // `posts` counts calls to beforePost so that only the first post throws.
    int posts = 0;
    // The message goes out before the post. The first OK sends and then fails to post; the second
    // OK must see the message as already sent and only retry the post.
    sms.beforePost = [&posts](engine::DataSet &) {
        if (++posts == 1)
            throw engine::DbError(engine::ErrorKind::Other, QStringLiteral("disco lleno"));
    };
    {
        Tdlgsms dlg;
        dlg.aceptar()->click();
        EXPECT_EQ(sms.state(), engine::State::Insert);
        dlg.aceptar()->click();
        EXPECT_EQ(sms.state(), engine::State::Browse);
    }
    sms.beforePost = nullptr;
    // Sent once across two clicks, which proves the retry did not send again.
    EXPECT_EQ(calls.count(QStringLiteral("send 600333444|hola")), 1);
}

// What the stand-in pickers hand back (0: closed without a pick).
double pickedMember = 0, pickedSupplier = 0;

TEST_P(CommsScreens, APickedSourceShowsItsNumbersAndCopiarMakesOneTheDestination)
{
    // A member with three numbers, whose second is the one later copied to the destination.
    addRow(dm().alumnos, {{"Codigo", 5.0}, {"Nombre", QStringLiteral("ANA PEÑA")}, {"TELEFONO", QStringLiteral("911000001")},
                          {"TELEFONO1", QStringLiteral("600000002")}, {"FAX", QStringLiteral("911000003")}});
    addRow(dm().pro, {{"CODIGO", 7.0}, {"NOMBRE", QStringLiteral("DEPORTES SUR")}, {"TELEFONO", QStringLiteral("955000001")},
                      {"TELEFONO1", QStringLiteral("655000002")}});
    // The registered picker stands in for the member browser. It writes the global selection only
    // on a pick, the way a real picker closed empty leaves the variable untouched.
    core::registerBrowse(QStringLiteral("Tbrwalum1"), [] {
        if (pickedMember != 0) // closed without a pick: the variable is left as it was
            core::selalumno = pickedMember;
        return nullptr;
    });
    core::registerBrowse(QStringLiteral("Tbrwprov"), [] {
        if (pickedSupplier != 0)
            core::selprov = pickedSupplier;
        return nullptr;
    });
    engine::Table &sms = *dm().sms;
    sms.append();
    Tdlgsms dlg;
    EXPECT_TRUE(dlg.balumnos->isEnabled());
    EXPECT_TRUE(dlg.bproveedores->isEnabled());
    // The contact source has no registered picker, so its button starts disabled.
    EXPECT_FALSE(dlg.bcontactos->isEnabled()) << "no contact picker in this program";
    // Both helpers look up controls by object name, so the names used below must match the
    // dialog's children.
    auto text = [&](const char *name) { return dlg.findChild<QLineEdit *>(QString::fromLatin1(name))->text(); };
    auto copy = [&](const char *name) { dlg.findChild<QPushButton *>(QStringLiteral("copiar_") + QString::fromLatin1(name))->click(); };

    pickedMember = 5;
    dlg.balumnos->click();
    // The tab titles carry a space on each side.
    EXPECT_EQ(dlg.fuentes->tabText(dlg.fuentes->currentIndex()), QStringLiteral(" Alumnos "));
    EXPECT_EQ(QStringList({text("atel1"), text("atel2"), text("atel3")}),
              QStringList({QStringLiteral("911000001"), QStringLiteral("600000002"), QStringLiteral("911000003")}));
    // Picking a source also writes its name into the message record.
    EXPECT_EQ(sms[QStringLiteral("Nombre")].asString(), QStringLiteral("ANA PEÑA"));
    copy("atel2");
    // Copying writes both the record field and the visible destination edit.
    EXPECT_EQ(sms[QStringLiteral("A")].asString(), QStringLiteral("600000002"));
    EXPECT_EQ(dlg.vdestino->text(), QStringLiteral("600000002"));

    // a picker closed without a pick changes nothing, even with an older pick in its variable
    core::selprov = 7;
    pickedSupplier = 0;
    dlg.bproveedores->click();
    // The supplier tab is still brought forward, but its numbers stay empty and the name from the
    // member pick is kept.
    EXPECT_EQ(dlg.fuentes->tabText(dlg.fuentes->currentIndex()), QStringLiteral(" Proveedores "));
    EXPECT_TRUE(text("ptel1").isEmpty());
    EXPECT_EQ(sms[QStringLiteral("Nombre")].asString(), QStringLiteral("ANA PEÑA"));

    pickedSupplier = 7;
    dlg.bproveedores->click();
    EXPECT_EQ(sms[QStringLiteral("Nombre")].asString(), QStringLiteral("DEPORTES SUR"));
    // The supplier's second phone fills ptel2; the supplier has no third number, so ptel3 stays
    // empty.
    EXPECT_EQ(text("ptel2"), QStringLiteral("655000002"));
    copy("ptel3"); // an empty number leaves the destination
    EXPECT_EQ(sms[QStringLiteral("A")].asString(), QStringLiteral("600000002"));
    copy("ptel1");
    EXPECT_EQ(sms[QStringLiteral("A")].asString(), QStringLiteral("955000001"));
    // The dialog is rejected so that the Insert record opened above is not posted by its
    // destruction.
    dlg.reject();
}

TEST_P(CommsScreens, ATemplatePickedInTheListFillsTheMessageAndANewOneIsNoPick)
{
    // Registers the comms screens, including the template picker that bplantillaClick opens.
    registerComms();
    addRow(dm().psms, {{"Codigo", 1.0}, {"Nombre", QStringLiteral("BIENVENIDA")}, {"Texto", QStringLiteral("Hola y bienvenido")}});
    engine::Table &sms = *dm().sms;
    sms.append();
    Tdlgsms dlg;
    // in the picker: the first template, double click
    QTimer::singleShot(0, [] {
        auto *picker = qobject_cast<core::Twndbrowers *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        picker->table()->first();
        // A double click on the current row counts as a pick.
        picker->DBGrid1DblClick();
    });
    dlg.bplantillaClick();
    EXPECT_EQ(sms[QStringLiteral("Texto")].asString(), QStringLiteral("Hola y bienvenido"));
    // The template's code is kept in the message as text.
    EXPECT_EQ(sms[QStringLiteral("Plantilla")].asString(), QStringLiteral("1"));
    // The counter again shows what is left of 160 characters: 160 − 17 ("Hola y bienvenido") =
    // 143.
    EXPECT_EQ(dlg.contador->text(), QStringLiteral("143"));

    // in the picker: a new template (code 2, proposed), kept, then the picker closed
    QString proposed;
    // Two nested timers: the outer one runs in the picker's loop and queues the inner one before
    // `nuevoClick` opens the template editor, so the inner one runs inside the editor's own modal
    // loop.
    QTimer::singleShot(0, [&proposed] {
        auto *picker = qobject_cast<core::Twndbrowers *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        QTimer::singleShot(0, [&proposed] {
            auto *d = qobject_cast<Tdlgpsms *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            // With only template 1 on file, the editor proposes code 2.
            proposed = d->table()->field(QStringLiteral("Codigo")).asString();
            d->table()->field(QStringLiteral("Nombre")).setValue(QStringLiteral("CIERRE"));
            d->table()->field(QStringLiteral("Texto")).setValue(QStringLiteral("Cerramos el lunes"));
            d->aceptar()->click();
        });
        picker->nuevoClick();
        // The picker is closed with no pick, so the message must keep its earlier text.
        picker->close();
    });
    dlg.bplantillaClick();
    EXPECT_EQ(proposed, QStringLiteral("2"));
    // The new template was posted to the table even though it was not picked.
    EXPECT_EQ(dm().psms->lookup(QStringLiteral("Codigo"), 2.0, QStringLiteral("Texto")).toString(), QStringLiteral("Cerramos el lunes"));
    EXPECT_EQ(sms[QStringLiteral("Texto")].asString(), QStringLiteral("Hola y bienvenido")) << "a new template is no pick";
    dlg.reject();

    // a template's code may not be 0
    engine::Table &psms = *dm().psms;
    psms.append();
    // A freshly appended template has no code of its own, and `checkKey` must refuse it with the
    // message below.
    Tdlgpsms edit;
    EXPECT_FALSE(edit.checkKey());
    EXPECT_EQ(asker.told.last(), QStringLiteral("Codigo no válido"));
    // The unposted template is cancelled so that it leaves no Insert state behind.
    psms.cancel();
}

// "Cancelar" on a new message or a new template the person has not touched closes it without
// asking, keeping nothing; once something is typed into it, cancelling asks first.
TEST_P(CommsScreens, CancelOnAnUntouchedNewRecordAsksNothing)
{
    registerComms();
    Tsmsu mensajes;
    Tbrwpsms plantillas;
    // Each row names a screen, its table, how to open a new record there, and which edit to type
    // into.
    const struct {
        const char *screen;
        engine::Table *table;
        std::function<void()> nuevo;
        const char *field; // typed into in the second round
    } screens[] = {
        {"Sms", dm().sms, [&] { mensajes.nuevo->click(); }, "vdestino"},
        {"Plantillas Sms", dm().psms, [&] { plantillas.nuevoClick(); }, "vnombre"},
    };
    for (const auto &sc : screens) {
        SCOPED_TRACE(sc.screen);
        // Each screen runs twice: first untouched, then with one key typed.
        for (const bool touched : {false, true}) {
            SCOPED_TRACE(touched ? "touched" : "untouched");
            asker.asked.clear();
            // If the dialog asks to confirm the cancel, the answer is Yes.
            asker.answers = {controls::Button::Yes};
            bool closed = false;
            // Runs inside the new record's modal loop opened by `sc.nuevo()`.
            QTimer::singleShot(0, [&] {
                auto *d = qobject_cast<core::TWndDatos *>(QApplication::activeModalWidget());
                ASSERT_NE(d, nullptr);
                // The screen is allowed to finish loading before any key is typed, so the first
                // keystroke counts as a change.
                EXPECT_TRUE(testutil::settle(d));
                if (touched) {
                    auto *e = d->findChild<QLineEdit *>(QString::fromLatin1(sc.field));
                    ASSERT_NE(e, nullptr);
                    QTest::keyClicks(e, QStringLiteral("6"));
                }
                QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("cancelar")), Qt::LeftButton);
                // The dialog is closed if it is hidden after the click. If it is still open, it is
                // rejected so that the modal loop returns and the test does not hang.
                closed = !d->isVisible();
                if (!closed)
                    d->reject();
            });
            sc.nuevo();
            EXPECT_TRUE(closed);
            // The confirmation is asked only when something was typed.
            EXPECT_EQ(asker.asked, touched ? QStringList{QStringLiteral("¿ Cancelar edición ?")} : QStringList());
            EXPECT_EQ(sc.table->state(), engine::State::Browse);
            // The record is neither posted nor left in Insert, in both rounds.
            EXPECT_TRUE(sc.table->isEmpty()) << "nothing kept";
        }
    }
}

TEST_P(CommsScreens, TheSentMessagesWindowSendsAgainStartsANewOneAndDeletes)
{
    registerComms();
    engine::Table &sms = *dm().sms;
    addRow(&sms, {{"Fecha", QDate(2024, 5, 1)}, {"A", QStringLiteral("600111222")}, {"Texto", QStringLiteral("Hola")}});
    // The window over the sent messages works on the current record of `sms`.
    Tsmsu w;
    sms.first();
    // Sending again uses the current record's number and text and posts no new row.
    EXPECT_TRUE(w.reenviarClick());
    EXPECT_EQ(calls, (QStringList{QStringLiteral("setUp gym|s3creta|c1|0"), QStringLiteral("send 600111222|Hola")}));
    EXPECT_EQ(sms.recordCount(), 1) << "sending again writes nothing";

    // "Nuevo": a message of today; cancelled with changes, it asks and sends nothing
    calls.clear();
    QDate fecha;
    // Runs inside the new-message dialog opened by "Nuevo". It reads the date the new record got,
    // changes the destination, and rejects with Yes queued for the confirmation.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<Tdlgsms *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        fecha = sms[QStringLiteral("Fecha")].asDate();
        sms[QStringLiteral("A")].setValue(QStringLiteral("600999888"));
        asker.answers = {controls::Button::Yes};
        d->reject();
    });
    w.nuevo->click();
    // A new message is dated today.
    EXPECT_EQ(fecha, QDate::currentDate());
    EXPECT_EQ(asker.asked.value(0), QStringLiteral("¿ Cancelar edición ?"));
    // Nothing was sent because the dialog was cancelled before OK, so no gateway recorded a send.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(sms.recordCount(), 1);

    sms.first();
    // Yes confirms the delete.
    asker.answers = {controls::Button::Yes};
    w.borrar->click();
    EXPECT_TRUE(sms.isEmpty());
}

TEST_P(CommsScreens, TheQueuedSendKeepsAndTellsTheFailedEntries)
{
    engine::Table &q = *dm().tmpsms;
    // Opened here because the member browser that normally fills the queue is not used.
    q.open(); // the member browser opens and fills it
    for (const char *n : {"600111222", "600333444", "600555666"}) {
        q.append();
        q[QStringLiteral("Fecha")].setValue(QDate(2024, 5, 1));
        q[QStringLiteral("A")].setValue(QString::fromLatin1(n));
        q.post();
    }
    // The middle entry of the three fails on send.
    failing = {QStringLiteral("600333444")};
    Tdlgsmsv dlg;
    dlg.mensaje->setPlainText(QString(170, QLatin1Char('y')));
    // The editor cuts text beyond 160 characters, so the counter shows 160 − 160 = 0.
    EXPECT_EQ(dlg.mensaje->toPlainText().size(), 160) << "one message's length at most";
    EXPECT_EQ(dlg.contador->text(), QStringLiteral("0"));
    // Each queued entry is sent. Each success is written to `sms` and removed from the queue; the
    // failure stays in the queue.
    dlg.aceptarClick();
    EXPECT_EQ(dm().sms->recordCount(), 2);
    // Only 600333444 is left in the queue.
    EXPECT_EQ(q.recordCount(), 1);
    ASSERT_FALSE(asker.told.isEmpty());
    // The summary gives both counts and lists the numbers that failed.
    EXPECT_TRUE(asker.told.last().contains(QStringLiteral("Se enviaron 2 mensajes; 1 no se pudieron enviar")));
    EXPECT_TRUE(asker.told.last().contains(QStringLiteral("600333444")));
}

TEST_P(CommsScreens, AMissingPasswordIsAskedOnceAndKeptInTheKeyring)
{
    // With no stored password, `smsAccount` must ask for one through the prompt.
    secrets.secrets.clear();
    int asked = 0;
    // The prompt counts its calls and hands back a fixed password.
    setSmsPasswordPrompt([&asked]() -> std::optional<QString> {
        ++asked;
        return QStringLiteral("nueva");
    });
    QString error;
    ASSERT_TRUE(smsAccount(&error).has_value());
    // The second call finds the password the first call stored, so the prompt runs once.
    const auto again = smsAccount(&error);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->password, QStringLiteral("nueva"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(secrets.secrets.value(QStringLiteral("sms/clave")), QStringLiteral("nueva"));
}

// Records what would have been sent.
struct Outbox : platform::MailSender {
    // `sent` is static because the dialog's factory makes a new Outbox for each send. Tests clear
    // it before use.
    void send(const platform::MailMessage &m) override { sent.append(m); }
    static QList<platform::MailMessage> sent;
};
QList<platform::MailMessage> Outbox::sent;

TEST_P(CommsScreens, TheMailDialogChecksSendsAndKeepsSenderAndClient)
{
    // The dialog reads and writes its settings in this ini file under the test's home folder.
    core::fichini = QDir(home()).filePath(QStringLiteral("kestrova.ini"));
    Outbox::sent.clear();
    // The factory ignores its int argument and hands every send to an Outbox.
    Tdlgmail::setSenderFactory([](int) { return std::make_unique<Outbox>(); });
    {
        Tdlgmail dlg;
        // The desktop client is the default on a first run, before any choice is saved.
        EXPECT_TRUE(dlg.desktop->isChecked());
        dlg.mde->setText(QStringLiteral("recepcion@gym.es"));
        dlg.masunto->setText(QStringLiteral("Recibo"));
        // There is no destination yet, so the send fails. The reason is shown after the fixed
        // prefix, and the typed fields are kept.
        EXPECT_FALSE(dlg.benviarClick());
        EXPECT_EQ(asker.told.last(), QStringLiteral("Imposible enviar email.\n\nMotivo Target email address not specified."));
        EXPECT_EQ(dlg.masunto->text(), QStringLiteral("Recibo")) << "the fields stay";
        dlg.mpara->setText(QStringLiteral("socio@example.com"));
        dlg.mfichero->setText(QStringLiteral("/tmp/r.pdf"));
        // SMTP is chosen so that the send goes through the injected sender.
        dlg.smtp->setChecked(true);
        EXPECT_TRUE(dlg.benviarClick());
        ASSERT_EQ(Outbox::sent.size(), 1);
        // No body was typed, so the message goes with this text.
        EXPECT_EQ(Outbox::sent[0].body, QStringLiteral("Please see the attached file."));
    }
    // Read after the dialog's scope ends, so the sender address and the chosen client have been
    // saved.
    const platform::IniFile ini(core::fichini);
    EXPECT_EQ(ini.readString(QStringLiteral("Email"), QStringLiteral("De")), QStringLiteral("recepcion@gym.es"));
    Tdlgmail again;
    // A new dialog restores the client chosen by the last one.
    EXPECT_TRUE(again.smtp->isChecked()) << "the client chosen last time";
    Tdlgmail::setSenderFactory({});
}

// The SMTP account typed on a workstation with no keyring: the account is kept and the
// user is told in Spanish which password was not; an untouched password never asks the keyring.
TEST_P(CommsScreens, TheSmtpAccountIsSavedWithoutAKeyring)
{
    core::fichini = QDir(home()).filePath(QStringLiteral("kestrova.ini"));
    platform::MemorySecretStore keyring;
    // Writing the password to this keyring fails, which stands for a workstation without one.
    keyring.unreachable = true;
    struct Case {
        const char *password;
        bool told;
    } cases[] = {{"", false}, {"s3creta", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password);
        asker.told.clear();
        // Each round builds a new dialog over the same ini, so the server and user are cleared
        // first in case the dialog fills them from the previous round.
        TdlgCuentaSmtp dlg(keyring);
        dlg.show();
        dlg.servidor->clear();
        QTest::keyClicks(dlg.servidor, QStringLiteral("smtp.olimpo.es"));
        dlg.usuario->clear();
        QTest::keyClicks(dlg.usuario, QStringLiteral("recepcion"));
        // With the empty case nothing is typed, so the keyring is not written and no message is
        // shown.
        QTest::keyClicks(dlg.clave, QString::fromUtf8(c.password));
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("aceptar")), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // Server and user are read back from the ini in both cases, even when the password could
        // not be kept.
        const platform::SmtpAccount saved = platform::SmtpAccount::read(platform::IniFile(core::fichini));
        EXPECT_EQ(saved.server, QStringLiteral("smtp.olimpo.es"));
        EXPECT_EQ(saved.user, QStringLiteral("recepcion"));
        ASSERT_EQ(asker.told.size(), c.told ? 1 : 0);
        if (c.told) {
            EXPECT_TRUE(asker.told[0].startsWith(QStringLiteral("La cuenta SMTP se ha guardado, pero no su clave: El llavero")))
                << asker.told[0].toStdString();
            EXPECT_FALSE(asker.told[0].contains(QStringLiteral("Unknown")));
        }
    }
}

TEST_P(CommsScreens, AnotherScreenSendsItsDocumentThroughTheMailDialog)
{
    core::fichini = QDir(home()).filePath(QStringLiteral("kestrova.ini"));
    Outbox::sent.clear();
    Tdlgmail::setSenderFactory([](int) { return std::make_unique<Outbox>(); });
    registerComms();
    // Registering the comms screens makes the mail dialog available to other screens.
    ASSERT_TRUE(core::hasMailDialog());
    QString shown;
    // Runs inside the mail dialog that `enviarPorEmail` opens modally. It records the prefilled
    // destination and attachment, sends by SMTP, and then closes with the close button.
    QTimer::singleShot(0, [&shown] {
        auto *dlg = qobject_cast<Tdlgmail *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        shown = dlg->mpara->text() + QLatin1Char('|') + dlg->mfichero->text();
        dlg->smtp->setChecked(true);
        dlg->benviar->click();
        // Sending does not close the dialog, so the close button is what ends the modal loop.
        EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open after sending";
        dlg->bcerrar->click();
    });
    // `mensajeDocumento` builds the message from the document kind, number, sender, destination,
    // file and signature. The dialog shows it and `enviarPorEmail` returns true after the send.
    EXPECT_TRUE(core::enviarPorEmail(core::mensajeDocumento(core::Documento::Factura, QStringLiteral("17"),
                                                            QStringLiteral("gym@olimpo.es"), QStringLiteral("ana@example.com"),
                                                            QStringLiteral("/tmp/17.pdf"), QStringLiteral("OLIMPO"))));
    EXPECT_EQ(shown, QStringLiteral("ana@example.com|/tmp/17.pdf"));
    ASSERT_EQ(Outbox::sent.size(), 1);
    const platform::MailMessage &m = Outbox::sent[0];
    EXPECT_EQ(m.from, QStringLiteral("gym@olimpo.es"));
    EXPECT_EQ(m.to, QStringLiteral("ana@example.com"));
    // The invoice kind gives "FRA" before the number.
    EXPECT_EQ(m.subject, QStringLiteral("FRA Nº 17"));
    // the text as the dialog's editor holds it, one line break per line
    EXPECT_EQ(m.body, QStringLiteral("Apreciado Sres:\nEn el fichero adjunto les remitimos nuestra Factura nº 17\n\n"
                                     "Reciban un cordial saludo\nOLIMPO"));
    // The attachment is the file given to `mensajeDocumento`, unchanged.
    EXPECT_EQ(m.attachment, QStringLiteral("/tmp/17.pdf"));
    Tdlgmail::setSenderFactory({});
}

TEST_P(CommsScreens, RegisteredScreensEnableTheirEntries)
{
    registerComms();
    // Each name must be known to the screen registry once `registerComms` has run.
    for (const char *c : {"Tbrwpsms", "Tsmsu", "Tcombinarworddlg"})
        EXPECT_TRUE(core::Screens::instance().has(QString::fromLatin1(c))) << c;
}

TEST_P(CommsScreens, LettersGoToTheMembersTheConditionsChoose)
{
    engine::Table &a = *dm().alumnos;
    const struct {
        double code;
        // `active` null gives PEPE a null Activo, which the conditions below must handle.
        const char *name, *town, *active;
    } members[] = {{1, "ANA", "MADRID", "S"}, {2, "LUIS", "SEVILLA", "S"}, {3, "EVA", "MADRID", "N"}, {4, "PEPE", "MADRID", nullptr}};
    for (const auto &m : members)
        addRow(&a, {{"Codigo", m.code}, {"Nombre", QString::fromUtf8(m.name)}, {"POBLACION", QString::fromUtf8(m.town)},
                    {"Activo", m.active ? QVariant(QString::fromLatin1(m.active)) : QVariant()}});
    const struct {
        QList<MergeCondition> conditions;
        // An expected string that is a message's start is checked as a prefix of the error thrown.
        const char *names; // members chosen, or the message's start
    } cases[] = {
        {defaultConditions(), "ANA,LUIS,PEPE"},
        {{{QStringLiteral("Activo"), QStringLiteral("≠"), QStringLiteral("N")}, {QStringLiteral("POBLACION"), QStringLiteral("="), QStringLiteral("MADRID")}},
         "ANA,PEPE"},
        {{{QStringLiteral("Codigo"), QStringLiteral("≥"), QStringLiteral("3")}}, "EVA,PEPE"},
        {{{QStringLiteral("Nombre"), QStringLiteral("empieza por"), QStringLiteral("'; DROP TABLE alumnos; --")}}, ""},
        {{{QStringLiteral("Codigo"), QStringLiteral("="), QStringLiteral("tres")}}, "«tres» no es un valor válido para Codigo"},
        {{{QStringLiteral("Clave secreta"), QStringLiteral("="), QStringLiteral("1")}}, "El campo Clave secreta no existe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.names);
        // Each case uses a new Table on the same database, so no filter from an earlier case
        // remains.
        engine::Table alumnos(*db_, QStringLiteral("alumnos.db"));
        alumnos.open();
        MailMerge m;
        QStringList names;
        try {
            // `fillLetters` fills one merge row per chosen member, and the first column of each
            // row is the member's name.
            fillLetters(alumnos, c.conditions, QStringLiteral("Gimnasio Olimpo"), m);
            for (const QStringList &row : m.rows())
                names << row.value(0);
            EXPECT_EQ(names.join(QLatin1Char(',')), QString::fromUtf8(c.names));
        } catch (const engine::DbError &e) {
            // The thrown message must begin with the expected text.
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.names))) << e.message().toStdString();
        }
    }
    // This proves that the quoted value in the fourth case ran no statement of its own.
    EXPECT_TRUE(db_->tableExists(QStringLiteral("alumnos")));
}

TEST_P(CommsScreens, VistaPreliminarWritesTheLettersOfTheChosenMembersAndOpensThem)
{
    // The template and output folder and the temporary folder are both redirected to folders that
    // are deleted at the end of the test.
    QTemporaryDir word, temp;
    ASSERT_TRUE(word.isValid() && temp.isValid());
    const QString oldWord = core::dirword, oldTemp = core::dirtemporal;
    core::dirword = word.path();
    core::dirtemporal = temp.path();
    QStringList opened;
    // Files are recorded rather than opened, so the test can check which letter the dialog would
    // show.
    reports::setFileOpener([&opened](const QString &path) { opened << path; });

    QString error;
    // A minimal document whose three merge fields are nombre, direccion and nombreempresa, each
    // with a placeholder run to be replaced.
    ASSERT_TRUE(writeZip(word.filePath(QStringLiteral("carta.docx")),
                         {{QStringLiteral("word/document.xml"),
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
                           "<w:p><w:fldSimple w:instr=\" MERGEFIELD nombre \"><w:r><w:t>N</w:t></w:r></w:fldSimple></w:p>"
                           "<w:p><w:fldSimple w:instr=\" MERGEFIELD direccion \"><w:r><w:t>D</w:t></w:r></w:fldSimple></w:p>"
                           "<w:p><w:fldSimple w:instr=\" MERGEFIELD nombreempresa \"><w:r><w:t>E</w:t></w:r></w:fldSimple></w:p>"
                           "<w:sectPr/></w:body></w:document>"}},
                         &error))
        << error.toStdString();
    engine::Table *params = dm().params;
    params->first();
    params->edit();
    // The company name filled into nombreempresa comes from the parameters record.
    params->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Gimnasio Olimpo"));
    params->post();
    // ANA's address holds a line break, which the merged document must keep as a break.
    addRow(dm().alumnos, {{"Codigo", 1.0}, {"Nombre", QStringLiteral("ANA")}, {"DOMICILIO", QStringLiteral("C/ Sol\n1")},
                          {"Activo", QStringLiteral("S")}});
    // EVA is inactive, so the default conditions leave her out.
    addRow(dm().alumnos, {{"Codigo", 2.0}, {"Nombre", QStringLiteral("EVA")}, {"Activo", QStringLiteral("N")}});

    Tcombinarworddlg dlg;
    // the fields a condition may name, for reference: sorted, no notes or pictures
    QStringList fields;
    // The field list is read in display order to check it is sorted case-insensitively.
    for (int r = 0; r < dlg.lcampos->count(); ++r)
        fields << dlg.lcampos->item(r)->text();
    QStringList sorted = fields;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(fields, sorted);
    EXPECT_TRUE(fields.contains(QStringLiteral("Activo")) && fields.contains(QStringLiteral("Falta")));
    // Memo and picture fields are not offered as conditions.
    EXPECT_FALSE(fields.contains(QStringLiteral("NOTAS")) || fields.contains(QStringLiteral("Foto")));
    dlg.Edit1->setText(QStringLiteral("carta.docx"));
    // Row 1 picks a tab-separated data source. ANA's address cannot travel that way, so the dialog
    // is expected to switch kinds.
    dlg.lbxDataSource->setCurrentRow(1); // tab-separated text cannot carry the line break
    dlg.bvista->click();
    // The merged letter is written as "carta combinada.docx" in the template folder, and that one
    // file is opened.
    ASSERT_EQ(opened, QStringList{word.filePath(QStringLiteral("carta combinada.docx"))}) << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dlg.lbxDataSource->currentRow(), 0) << "the kind the merge used";
    EXPECT_EQ(dlg.estado->text(), QStringLiteral("Terminado"));
    // The result is readable and writable by its owner only.
    EXPECT_EQ(QFile::permissions(opened[0]),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser)
        << "the letters carry names and addresses";
    QList<ZipEntry> entries;
    ASSERT_TRUE(readZip(opened[0], &entries, &error)) << error.toStdString();
    QString body;
    for (const ZipEntry &e : entries)
        if (e.name == QLatin1String("word/document.xml"))
            body = QString::fromUtf8(e.data);
    EXPECT_TRUE(body.contains(QStringLiteral(">ANA</w:t>"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral(">Gimnasio Olimpo</w:t>")));
    // The address line break becomes a `w:br` between two text runs.
    EXPECT_TRUE(body.contains(QStringLiteral(">C/ Sol</w:t><w:br/><w:t xml:space=\"preserve\">1</w:t>")));
    EXPECT_FALSE(body.contains(QStringLiteral("EVA"))) << "not an active member";
    // The data source written to the temporary folder has been removed after the merge.
    EXPECT_TRUE(QDir(temp.path()).isEmpty()) << "the data source is gone";

    // nobody chosen, then a template outside the documents folder: told, nothing opened
    dlg.setConditions({{QStringLiteral("Nombre"), QStringLiteral("="), QStringLiteral("NADIE")}});
    dlg.bvista->click();
    EXPECT_EQ(asker.told.last(), QStringLiteral("No hay ningún registro seleccionado: no hay nada que combinar."));
    dlg.setConditions(defaultConditions());
    // Only a bare template name is accepted; a path that leaves the folder is refused.
    dlg.Edit1->setText(QStringLiteral("../carta.docx"));
    dlg.bvista->click();
    EXPECT_TRUE(asker.told.last().startsWith(QStringLiteral("Escriba solo el nombre de la plantilla")));
    // Neither failure opened a file, so the single letter from before is all there is.
    EXPECT_EQ(opened.size(), 1);

    // The opener hook and both global folders are put back so later tests see their earlier
    // values.
    reports::setFileOpener({});
    core::dirword = oldWord;
    core::dirtemporal = oldTemp;
}

// Instantiates the parameterized tests above through the project's engine macro.
KESTROVA_ENGINES(CommsScreens);

} // namespace
