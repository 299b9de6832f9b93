/*
 * Sends text messages and keeps a log of them in dm1's sms table. Tsmsu lists that log and opens
 * Tdlgsms on a fresh record. Tdlgsms fills the destination, name and text, with help from a
 * keypad, a template picker and three source pickers, and sends the message when OK is pressed,
 * before the record is posted. Tdlgsmsv sends one text to the entries of the tmpsms queue through
 * sendQueue. Each send first gets an account from smsAccount and a gateway from makeSmsGateway,
 * and send and database errors are shown through Asker rather than passed to the caller.
 */
#include "smsu.h"

#include "comms/forms/psmsbrw.h"
#include "comms/smsaccount.h"
#include "controls/asker.h"
#include "controls/dbdateedit.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "controls/dbmemo.h"
#include "controls/toolbutton.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"
#include "core/routines.h"
#include "engine/errors.h"
#include "engine/table.h"

#include <QApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace comms {

namespace {

// Errors are shown modally, with the title "Error" and the critical icon.
void tellError(const QString &text) { controls::Asker::instance().tell(text, QStringLiteral("Error"), controls::Icon::Critical); }

// Set-up and one send; false when a message was shown.
bool sendNow(const QString &number, const QString &text)
{
    QString error;
    // The account comes first: without it no gateway is made, and the text that smsAccount fills
    // in says why.
    const auto account = smsAccount(&error);
    if (!account) {
        tellError(error);
        return false;
    }
    // Only SmsError is caught here; the gateway is made and used for this single message.
    try {
        const auto gateway = makeSmsGateway();
        sendOne(*gateway, *account, number, text);
    } catch (const platform::SmsError &e) {
        tellError(e.message());
        return false;
    }
    return true;
}

// The sources of a number: the picker, the key it hands back, the table it leaves on the
// chosen record, the name field and the numbers shown on the page.
struct Phone {
    const char *label;
    const char *field;
};
struct Source {
    // page is the tab caption; group, when not null, puts the numbers in a titled box, so only the
    // members' page has one.
    const char *button, *page, *group;
    // prefix starts the object names of the number fields, as in "atel1" or "ptel3".
    char prefix;
    const char *picker;
    // The global selection variable that the picker writes, read after the modal picker closes.
    double *picked;
    // A member pointer, not a table pointer, so the table is taken from whatever dm1 holds when
    // the pick happens.
    engine::Table *core::Tdm1::*table;
    const char *key, *name;
    QList<Phone> phones;
};
// The order fixes each source's index: 0 members, 1 contacts, 2 suppliers, matching pickSource(i),
// numeros_[i] and the three button fields.
const Source kSources[] = {
    {"Alumnos", " Alumnos ", " Teléfonos padres / familiares ", 'a', "Tbrwalum1", &core::selalumno, &core::Tdm1::alumnos,
     "Codigo", "Nombre", {{"#1", "TELEFONO"}, {"#2", "TELEFONO1"}, {"#3", "FAX"}}},
    {"Contactos", " Contactos ", nullptr, 'c', "Tbrwcontacto", &core::selcontacto, &core::Tdm1::contactos, "Codigo",
     "Nombre", {{"Tel #1", "Telefono"}, {"Tel #2", "Telefono1"}, {"Fax", "Fax"}, {"Tel #3", "Telefono2"}, {"Tel #4", "Telefono3"}}},
    {"Proveedores", " Proveedores ", nullptr, 'p', "Tbrwprov", &core::selprov, &core::Tdm1::pro, "CODIGO", "NOMBRE",
     {{"Tel #1", "TELEFONO"}, {"Tel #2", "TELEFONO1"}, {"Fax", "FAX"}}},
};
// numeros_ is sized by kSourceCount, so a source added here without raising that count stops the
// build.
static_assert(std::size(kSources) == Tdlgsms::kSourceCount);

// The counter shows the number that smsCharsLeft returns for the text.
QString countText(const QString &text) { return QString::number(smsCharsLeft(text)); }

} // namespace

// Three spaces are appended so that the caption's end and its start stay apart as it wraps round.
LedBanner::LedBanner(const QString &text, QWidget *parent) : QLabel(parent), text_(text + QStringLiteral("   "))
{
    setObjectName(QStringLiteral("led"));
    setStyleSheet(QStringLiteral("background:black; color:#00ff00; font-family:monospace; font-weight:bold;"));
    // The first frame shows the caption without the padding; the timer takes over after 250 ms.
    setText(text);
    auto *t = new QTimer(this);
    connect(t, &QTimer::timeout, this, [this] {
        // The offset wraps at the padded length: for "AB", text_ is five characters long, the
        // offsets run 1, 2, 3, 4, 0, and offset 1 shows "B   A".
        offset_ = (offset_ + 1) % int(text_.size());
        setText(text_.mid(offset_) + text_.left(offset_));
    });
    t->start(250);
}

// ---------------------------------------------------------------- Tsmsu

Tsmsu::Tsmsu(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("smsu"));
    setWindowTitle(QStringLiteral("Envio sms"));
    auto *bar = new QToolBar(this);
    salir = controls::addToolButton(bar, QStringLiteral("salir"), QStringLiteral("Salir"), QStringLiteral("Salir"));
    nuevo = controls::addToolButton(bar, QStringLiteral("nuevo"), QStringLiteral("Nuevo"), QStringLiteral("Nuevo"));
    borrar = controls::addToolButton(bar, QStringLiteral("borrar"), QStringLiteral("Suprimir"), QStringLiteral("Suprimir"));
    reenviar = controls::addToolButton(bar, QStringLiteral("reenviar"), QStringLiteral("Volver a enviar"),
                                       QStringLiteral("Volver a enviar"));
    reloj = new QLabel(this);
    reloj->setObjectName(QStringLiteral("reloj"));
    auto *tick = new QTimer(this);
    connect(tick, &QTimer::timeout, this, [this] { reloj->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); });
    tick->start(1000);
    // Also set at once, so the clock is not blank during the first second.
    reloj->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    grid = new controls::DBGrid(QStringLiteral("DBGrid1"), this);
    // Without a data module the grid stays unbound and has no columns.
    if (core::dm1) {
        grid->setDataSet(core::dm1->sms);
        grid->setColumns({{QStringLiteral("Fecha"), QStringLiteral("Fecha"), 80}, {QStringLiteral("A"), QStringLiteral("A"), 90},
                          {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 250}, {QStringLiteral("Texto"), QStringLiteral("Texto"), 300}});
    }
    auto *top = new QHBoxLayout;
    top->addWidget(bar, 1);
    top->addWidget(new LedBanner(QStringLiteral("ENVIO DE MENSAJES"), this));
    top->addWidget(reloj);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(grid);
    resize(800, 500);
    connect(salir, &QToolButton::clicked, this, &QDialog::close);
    connect(nuevo, &QToolButton::clicked, this, &Tsmsu::nuevoClick);
    connect(borrar, &QToolButton::clicked, this, &Tsmsu::borrarClick);
    connect(reenviar, &QToolButton::clicked, this, [this] { reenviarClick(); });
}

// Appends a record dated today and opens Tdlgsms on it; if the append throws, the error is shown
// and no dialog opens.
void Tsmsu::nuevoClick()
{
    if (!core::dm1)
        return;
    try {
        core::appendProposing(*core::dm1->sms,
                              [](engine::DataSet &d) { d.field(QStringLiteral("Fecha")).setValue(QDate::currentDate()); });
    } catch (const engine::DbError &e) {
        tellError(e.message());
        return;
    }
    core::abrirdialogo(QStringLiteral("Tdlgsms"));
}

void Tsmsu::borrarClick()
{
    if (!core::dm1)
        return;
    engine::Table &t = *core::dm1->sms;
    try {
        // The table is repositioned before the eof test, so an empty log deletes nothing and asks
        // nothing.
        core::reposicionar(t);
        if (t.eof() || !core::confirmaborrar())
            return;
        t.remove();
    } catch (const engine::DbError &e) {
        tellError(e.message());
    }
}

bool Tsmsu::reenviarClick()
{
    // With an empty log, or no data module, this returns false without showing any message.
    if (!core::dm1 || core::dm1->sms->isEmpty())
        return false;
    engine::Table &t = *core::dm1->sms;
    // Sends the A and Texto of the current record through sendNow, which shows its own errors.
    return sendNow(t.field(QStringLiteral("A")).asString(), t.field(QStringLiteral("Texto")).asString());
}

// ---------------------------------------------------------------- Tdlgsms

Tdlgsms::Tdlgsms(QWidget *parent) : core::TWndDatos(core::dm1 ? core::dm1->sms : nullptr, parent)
{
    setObjectName(QStringLiteral("dlgsms"));
    setWindowTitle(QStringLiteral("nuevo sms"));
    auto *form = new QFormLayout;
    vfecha = new controls::DBDateEdit(QStringLiteral("vfecha"), this);
    vdestino = new controls::DBEdit(QStringLiteral("vdestino"), this);
    vdestino->setUpperCase(true);
    vplantilla = new controls::DBEdit(QStringLiteral("vplantilla"), this);
    vnombre = new controls::DBEdit(QStringLiteral("vnombre"), this);
    vtexto = new controls::DBMemo(QStringLiteral("vtexto"), this);
    contador = new QLabel(this);
    contador->setObjectName(QStringLiteral("contador"));
    bplantilla = new QPushButton(QStringLiteral("Plantilla"), this);
    bplantilla->setObjectName(QStringLiteral("bplantilla"));
    if (engine::Table *t = table()) {
        vfecha->bind(t, QStringLiteral("Fecha"));
        vdestino->bind(t, QStringLiteral("A"));
        vplantilla->bind(t, QStringLiteral("Plantilla"));
        vnombre->bind(t, QStringLiteral("Nombre"));
        vtexto->bind(t, QStringLiteral("Texto"));
        // the date is that of the message: fixed once it exists
        vfecha->setEnabled(t->state() != engine::State::Edit);
    }
    form->addRow(QStringLiteral("Fecha"), vfecha);
    form->addRow(QStringLiteral("Destinatario"), vdestino);
    form->addRow(QStringLiteral("Plantilla sms"), vplantilla);
    form->addRow(QStringLiteral("Nombre"), vnombre);
    auto *textRow = new QHBoxLayout;
    textRow->addWidget(vtexto, 1);
    auto *side = new QVBoxLayout;
    side->addWidget(bplantilla);
    side->addWidget(contador);
    side->addStretch();
    textRow->addLayout(side);
    form->addRow(QStringLiteral("Mensaje"), textRow);

    // the dial: digits and a backspace typed into the focused control
    auto *dial = new QGroupBox(QStringLiteral(" Marcador "), this);
    dial->setObjectName(QStringLiteral("marcador"));
    auto *dg = new QGridLayout(dial);
    // Twelve keys in rows of three: i / 3 gives the row and i % 3 the column, so ",", "0" and
    // "Borrar" make the fourth row.
    const char *keys[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", ",", "0", "Borrar"};
    for (int i = 0; i < 12; ++i) {
        auto *b = new QPushButton(QString::fromLatin1(keys[i]), dial);
        b->setObjectName(QStringLiteral("tecla%1").arg(i));
        // The keys take no focus, so a click leaves the focus on the field that the key is typed
        // into.
        b->setFocusPolicy(Qt::NoFocus);
        dg->addWidget(b, i / 3, i % 3);
        const QString k = QString::fromLatin1(keys[i]);
        if (k == QLatin1String(","))
            continue; // does nothing
        // A digit key sends Qt::Key_0 plus its digit, so "7" becomes Qt::Key_7 with the text "7";
        // "Borrar" sends a backspace with no text.
        connect(b, &QPushButton::clicked, this, [this, k] {
            if (k == QLatin1String("Borrar"))
                typeKey(Qt::Key_Backspace, QString());
            else
                typeKey(Qt::Key_0 + k.toInt(), k);
        });
    }
    // where the number comes from; a source whose picker is not part of the program stays disabled
    auto *sources = new QHBoxLayout;
    fuentes = new QTabWidget(this);
    fuentes->setObjectName(QStringLiteral("fuentes"));
    for (int i = 0; i < kSourceCount; ++i) {
        const Source &src = kSources[i];
        auto *b = new QPushButton(QString::fromLatin1(src.button), this);
        b->setObjectName(QStringLiteral("b") + QString::fromLatin1(src.button).toLower());
        // Enabled only when the picker's browse class has been registered.
        b->setEnabled(core::hasBrowse(QString::fromLatin1(src.picker)));
        connect(b, &QPushButton::clicked, this, [this, i] { pickSource(i); });
        sources->addWidget(b);
        (i == 0 ? balumnos : i == 1 ? bcontactos : bproveedores) = b;

        auto *page = new QWidget(fuentes);
        page->setObjectName(QStringLiteral("p") + QString::fromLatin1(src.button).toLower());
        auto *outer = new QVBoxLayout(page);
        // Without a group title the grid goes straight into the page's vertical layout; with one,
        // it goes inside the group box.
        QWidget *box = page;
        if (src.group) {
            box = new QGroupBox(QString::fromUtf8(src.group), page);
            outer->addWidget(box);
        }
        auto *g = new QGridLayout(box);
        if (!src.group)
            outer->addLayout(g);
        // numeros_[i] collects the page's read-only number fields in the order of src.phones, and
        // pickSource relies on that order.
        QList<QLineEdit *> &edits = numeros_[i];
        for (int k = 0; k < src.phones.size(); ++k) {
            // A name is the prefix, then "tel", then the position counted from 1: the contacts'
            // fourth number field is "ctel4".
            const QString name = QStringLiteral("%1tel%2").arg(QLatin1Char(src.prefix)).arg(k + 1);
            auto *e = new QLineEdit(box);
            e->setObjectName(name);
            e->setReadOnly(true);
            auto *copy = new QPushButton(QStringLiteral("Copiar"), box);
            copy->setObjectName(QStringLiteral("copiar_") + name);
            copy->setFocusPolicy(Qt::NoFocus);
            // The field is read at click time, so Copiar hands over whatever the last pick put
            // there.
            connect(copy, &QPushButton::clicked, this, [this, e] { copiarNumero(e->text()); });
            g->addWidget(new QLabel(QString::fromUtf8(src.phones[k].label), box), k, 0);
            g->addWidget(e, k, 1);
            g->addWidget(copy, k, 2);
            edits << e;
        }
        outer->addStretch();
        fuentes->addTab(page, QString::fromUtf8(src.page));
    }
    // The source pages stay hidden until the first pick.
    fuentes->setVisible(false);

    auto *row = new QHBoxLayout;
    row->addLayout(form, 1);
    row->addWidget(dial);
    body()->addWidget(new LedBanner(QStringLiteral("NUEVO MENSAJE"), this));
    body()->addLayout(row);
    body()->addLayout(sources);
    body()->addWidget(fuentes);
    connect(bplantilla, &QPushButton::clicked, this, &Tdlgsms::bplantillaClick);
    connect(vtexto, &QPlainTextEdit::textChanged, this, &Tdlgsms::showCount);
    showCount();
    // Deferred to the event loop, so the focus is set once the dialog is showing rather than
    // during construction.
    QTimer::singleShot(0, this, [this] {
        vdestino->setFocus();
        vdestino->selectAll();
    });
}

void Tdlgsms::showCount() { contador->setText(countText(vtexto->toPlainText())); }

void Tdlgsms::typeKey(int key, const QString &text)
{
    // Keypad input goes to the focused control only if that control lies in this dialog's window;
    // otherwise it goes to the destination field.
    QWidget *w = QApplication::focusWidget();
    if (!w || w->window() != this)
        w = vdestino;
    // Only a key press is sent, with no release.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

void Tdlgsms::bplantillaClick()
{
    const QString text = pickSmsTemplate();
    // The template goes into the record only while table()->editing() holds; otherwise the pick is
    // dropped.
    if (!text.isEmpty() && table() && table()->editing()) {
        // The text is cut to kSmsLength characters, and Plantilla receives the code that
        // pickSmsTemplate left in selpsms.
        table()->field(QStringLiteral("Texto")).setValue(text.left(kSmsLength));
        table()->field(QStringLiteral("Plantilla")).setValue(core::selpsms);
    }
    vtexto->setFocus();
}

// The picker leaves the chosen key in its variable (0: nothing chosen); the name goes into
// the message and the numbers onto the source's page, each with its "Copiar".
void Tdlgsms::pickSource(int page)
{
    const Source &src = kSources[page];
    *src.picked = 0;
    // The source's variable was cleared just before this call, so closing the picker without a
    // choice reads as 0.
    core::abrirventana(QString::fromLatin1(src.picker), true);
    // The page is shown and selected even when nothing was picked.
    fuentes->setVisible(true);
    fuentes->setCurrentIndex(page);
    if (*src.picked == 0 || !core::dm1)
        return;
    // The name is requested first and the phones after it, so values[0] is the name and values[k +
    // 1] is the k-th number; for contacts that makes six values.
    QStringList fields{QString::fromLatin1(src.name)};
    for (const Phone &p : src.phones)
        fields << QString::fromLatin1(p.field);
    try {
        const QVariantList values = (core::dm1->*src.table)->lookupInFile({QString::fromLatin1(src.key)}, {*src.picked}, fields);
        // An empty lookup leaves the page and the record as they were.
        if (values.isEmpty())
            return;
        for (int k = 0; k < numeros_[page].size(); ++k)
            numeros_[page][k]->setText(values.value(k + 1).toString().trimmed());
        // The name is written only while the record is being edited.
        if (table() && table()->editing())
            table()->field(QStringLiteral("Nombre")).setValue(values.value(0));
    } catch (const engine::DbError &e) {
        tellError(e.message());
    }
}

void Tdlgsms::copiarNumero(const QString &number)
{
    // An empty field, or a record that is not being edited, changes nothing.
    if (number.isEmpty() || !table() || !table()->editing())
        return;
    table()->field(QStringLiteral("A")).setValue(number);
    vdestino->setFocus();
}

void Tdlgsms::done(int r)
{
    // the message goes before the record is posted; after a failed post, OK only posts again
    if (r == QDialog::Accepted && !sent_ && table() && table()->editing()) {
        // Only an accepted close sends. A failed send returns without closing or posting, with the
        // focus on the date field.
        if (!sendNow(table()->field(QStringLiteral("A")).asString(), table()->field(QStringLiteral("Texto")).asString())) {
            vfecha->setFocus();
            return;
        }
        // Set only after a send that succeeded; sent() reports it.
        sent_ = true;
    }
    core::TWndDatos::done(r);
}

// ---------------------------------------------------------------- Tdlgsmsv

Tdlgsmsv::Tdlgsmsv(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgsmsv"));
    setWindowTitle(QStringLiteral("Envio de sms's, e mail, etc."));
    auto *bar = new QToolBar(this);
    salir = controls::addToolButton(bar, QStringLiteral("salir"), QStringLiteral("Salir"), QStringLiteral("Salir"));
    borrar = controls::addToolButton(bar, QStringLiteral("borrar"), QStringLiteral("Suprimir"), QStringLiteral("Suprimir"));
    grid = new controls::DBGrid(QStringLiteral("DBGrid1"), this);
    if (core::dm1) {
        // The grid shows the queue in tmpsms, the entries that the message is sent to.
        grid->setDataSet(core::dm1->tmpsms);
        grid->setColumns({{QStringLiteral("Fecha"), QStringLiteral("Fecha"), 80}, {QStringLiteral("A"), QStringLiteral("A"), 90},
                          {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 250}});
    }
    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pc1"));
    auto *smsPage = new QWidget(pages);
    mensaje = new QPlainTextEdit(smsPage);
    mensaje->setObjectName(QStringLiteral("mensaje"));
    bplantilla = new QPushButton(QStringLiteral("Plantilla"), smsPage);
    bplantilla->setObjectName(QStringLiteral("bplantilla"));
    // Starts at kSmsLength, the figure shown for an empty text.
    contador = new QLabel(QString::number(kSmsLength), smsPage);
    contador->setObjectName(QStringLiteral("contador"));
    auto *pl = new QGridLayout(smsPage);
    pl->addWidget(new QLabel(QStringLiteral("Mensaje\r\n(160 caracteres Max)"), smsPage), 0, 0);
    pl->addWidget(mensaje, 0, 1, 3, 1);
    pl->addWidget(bplantilla, 1, 0);
    pl->addWidget(contador, 2, 0);
    pages->addTab(smsPage, QStringLiteral(" sms's "));
    aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("aceptar"));
    auto *main = new QVBoxLayout(this);
    main->addWidget(bar);
    main->addWidget(grid);
    main->addWidget(pages);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(aceptar);
    main->addLayout(buttons);
    connect(salir, &QToolButton::clicked, this, &QDialog::close);
    // Deletes the current queue entry after confirmation; an empty queue deletes nothing.
    connect(borrar, &QToolButton::clicked, this, [] {
        if (!core::dm1)
            return;
        try {
            core::reposicionar(*core::dm1->tmpsms);
            if (!core::dm1->tmpsms->eof() && core::confirmaborrar())
                core::dm1->tmpsms->remove();
        } catch (const engine::DbError &e) {
            tellError(e.message());
        }
    });
    connect(mensaje, &QPlainTextEdit::textChanged, this, [this] {
        // at most one message's length
        if (mensaje->toPlainText().size() > kSmsLength) {
            // Pasted text beyond the limit is cut to its first kSmsLength characters and the
            // cursor moves to the end. setPlainText fires this handler again, but the text then
            // fits, so it does not loop.
            QString t = mensaje->toPlainText().left(kSmsLength);
            mensaje->setPlainText(t);
            mensaje->moveCursor(QTextCursor::End);
        }
        contador->setText(countText(mensaje->toPlainText()));
    });
    connect(bplantilla, &QPushButton::clicked, this, [this] {
        const QString text = pickSmsTemplate();
        // A longer template is cut by the textChanged handler above; an empty pick leaves the
        // message as it was.
        if (!text.isEmpty())
            mensaje->setPlainText(text);
        mensaje->setFocus();
    });
    connect(aceptar, &QPushButton::clicked, this, &Tdlgsmsv::aceptarClick);
}

void Tdlgsmsv::aceptarClick()
{
    if (!core::dm1)
        return;
    QString error;
    // Without an account sendQueue is not called and the queue is left as it was.
    const auto account = smsAccount(&error);
    if (!account) {
        tellError(error);
        return;
    }
    try {
        const auto gateway = makeSmsGateway();
        // sendQueue reports how many were sent and which failed; gateway and database errors it
        // throws are caught below.
        const QueueResult r = sendQueue(*core::dm1->tmpsms, *core::dm1->sms, mensaje->toPlainText(), *gateway, *account);
        // After any failure the dialog stays open and shows the number sent, the number failed and
        // one line per failure.
        if (!r.failures.isEmpty()) {
            tellError(QStringLiteral("Se enviaron %1 mensajes; %2 no se pudieron enviar y siguen en la lista:\n%3")
                          .arg(r.sent)
                          .arg(r.failures.size())
                          .arg(r.failures.join(QLatin1Char('\n'))));
            return;
        }
    } catch (const platform::SmsError &e) {
        tellError(e.message());
        return;
    } catch (const engine::DbError &e) {
        tellError(e.message());
        return;
    }
    // The dialog closes only when sendQueue reports no failure.
    accept();
}

void registerSms()
{
    // The templates are registered here as well, since Tdlgsms and Tdlgsmsv pick from them.
    registerSmsTemplates();
    core::registerDialog(QStringLiteral("Tdlgsms"), [] { return new Tdlgsms; });
    core::registerDialog(QStringLiteral("Tdlgsmsv"), [] { return new Tdlgsmsv; });
    // The log window runs modally as a local object and is destroyed when it closes.
    core::Screens::instance().add(QStringLiteral("Tsmsu"), [] {
        Tsmsu w;
        w.exec();
    });
    setSmsPasswordPrompt([]() -> std::optional<QString> {
        bool ok = false;
        const QString p = QInputDialog::getText(QApplication::activeWindow(), QStringLiteral("Pasarela de SMS"),
                                                QStringLiteral("Clave de la cuenta de SMS (se guarda en el llavero del sistema):"),
                                                QLineEdit::Password, QString(), &ok);
        // Cancel and an empty entry both give no password.
        if (!ok || p.isEmpty())
            return std::nullopt;
        return p;
    });
}

} // namespace comms
