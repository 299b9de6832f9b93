// The company data and settings dialog over a seeded database: what Aceptar keeps, what
// Cancel leaves alone, the pickers, sounds, logo and the web passwords.

#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "core/utilities/forms/empresadlg.h"
#include "core/utilities/utilities.h"
#include "desk.h"
#include "db_fixture.h"
#include "engine/table.h"
#include "platform/secretstore.h"
#include "platform/sounds.h"
#include "pipe_guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using core::dm1;

// Each test gets the program's schema seeded with its starting rows, a Tdm1 over it, and a
// temporary home holding a sounds folder and an ini file. The dialog's Hooks send the ini path,
// keyring, sound player, file chooser and template picker to members here. A test steers the
// dialog by setting chosen or picked before pressing a button.
class EmpresaDlg : public testutil::DbFixture {
protected:
    // These are the program's own table declarations, so seedDatabase and the dialog work on the
    // real schema.
    void declare(engine::Catalog &c) override { core::declareTables(c); }

    void SetUp() override
    {
        DbFixture::SetUp();
        // A skipped engine, or one that gave no database, leaves nothing to seed, and returning
        // here keeps db_ from being dereferenced.
        if (IsSkipped() || !db_)
            return;
        core::seedDatabase(*db_);
        dm_ = std::make_unique<core::Tdm1>(*db_);
        core::dirprograma = home.path() + QLatin1Char('/');
        // Both folders end in a slash because paths are built by plain concatenation, as the sound
        // test does with dirsonidos plus a file name.
        core::dirsonidos = home.filePath(QStringLiteral("sonidos/"));
        QDir(home.path()).mkpath(QStringLiteral("sonidos"));
        ini = home.filePath(QStringLiteral("kestrova.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file has CRLF endings and a comment line. The tests compare it byte for byte, so a
        // rewrite that changes the endings, drops the comment or reorders keys fails them.
        // Papel=2, Ancho=100 and Alto=150 are what the dialog starts from.
        f.write("; la configuracion\r\n[Listados]\r\nPapel=2\r\nAncho=100\r\nAlto=150\r\n");
        f.close();
        iniBefore = read();
        hooks.iniPath = ini;
        hooks.secrets = &secrets;
        hooks.player = &player;
        // chooseFile ignores its arguments and returns chosen, which need not exist. pickTemplate
        // writes picked into core::selinforme, and an empty picked stands for a picker closed with
        // no choice.
        hooks.chooseFile = [this](const QString &, const QString &, const QString &) { return chosen; };
        hooks.pickTemplate = [this] { core::selinforme = picked; };
    }

    void TearDown() override
    {
        // The data module is built over *db_, so it is destroyed before the fixture tears the
        // database down.
        dm_.reset();
        DbFixture::TearDown();
    }

    QByteArray read() const
    {
        QFile f(ini);
        // A missing or unreadable file reads as empty. That can never equal the seeded bytes, so a
        // deleted file fails any comparison with iniBefore.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // PARAMS as stored, through a table of its own.
    QVariant stored(const char *file, const char *field)
    {
        // The table is opened afresh on the file, so it shows what was posted, not the dialog's
        // unposted buffer. Only the first row is read.
        engine::Table t(*db_, QString::fromLatin1(file));
        t.open();
        t.first();
        return t.field(QString::fromLatin1(field)).value();
    }
    template <typename T> static T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QString::fromLatin1(name));
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros need a void function. A
        // missing child is reported by name and comes back null.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void choosePaper(QWidget *dlg, int i)
    {
        auto *papell = child<QComboBox>(dlg, "papell");
        papell->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which Qt sends only for user choices. The
        // signal is emitted by hand to run the dialog's paper handler.
        emit papell->activated(i);
    }

    std::unique_ptr<core::Tdm1> dm_;
    QTemporaryDir home;
    QString ini;
    QByteArray iniBefore;
    platform::MemorySecretStore secrets;
    platform::RecordingSoundPlayer player;
    core::Tempresadlg1::Hooks hooks;
    QString chosen, picked;
    controls::ScriptedAsker asker;
};

TEST_P(EmpresaDlg, AceptarKeepsTheRecordAndLetterWritesOnlyThePaper)
{
    core::Tempresadlg1 dlg(hooks);
    ASSERT_TRUE(dlg.ready());
    // The width edit starts from the ini's Ancho=100.
    EXPECT_EQ(child<QLineEdit>(&dlg, "anchol")->text(), QStringLiteral("100"));
    child<QLineEdit>(&dlg, "NOMBRE")->setFocus();
    dm1->params->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("GIMNASIO SOL"));
    dm1->params->field(QStringLiteral("FACTURAA")).setValue(25.0);
    dm1->paramsi->field(QStringLiteral("Servidor")).setValue(QStringLiteral("web.gimnasio.test"));
    // Paper 1 fills the edits with 279 and 216. The expected file below differs from the seeded
    // one only in Papel=1, so those sizes are shown but Ancho=100 and Alto=150 stay as they were.
    choosePaper(&dlg, 1);
    EXPECT_EQ(child<QLineEdit>(&dlg, "anchol")->text(), QStringLiteral("279"));
    EXPECT_EQ(child<QLineEdit>(&dlg, "altol")->text(), QStringLiteral("216"));
    child<QPushButton>(&dlg, "aceptar")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stored("PARAMS.DB", "NOMBRE").toString(), QStringLiteral("GIMNASIO SOL"));
    EXPECT_EQ(stored("PARAMS.DB", "FACTURAA").toDouble(), 25.0);
    EXPECT_EQ(stored("paramsi.DB", "Servidor").toString(), QStringLiteral("web.gimnasio.test"));
    const QByteArray after = read();
    QByteArray expected = iniBefore;
    expected.replace("Papel=2", "Papel=1");
    EXPECT_EQ(after, expected);
    // The chosen paper also lands in the core::papellist global.
    EXPECT_EQ(core::papellist, 1);
}

TEST_P(EmpresaDlg, CancelLeavesTheFileAndTheRecordAlone)
{
    const QVariant nombre = stored("PARAMS.DB", "NOMBRE");
    core::Tempresadlg1 dlg(hooks);
    choosePaper(&dlg, 0);
    dm1->params->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("OTRO"));
    // Yes is the only answer queued, and exactly one question is asked before the dialog is
    // rejected.
    asker.answers << controls::Button::Yes; // "¿ Cancelar edición ?"
    child<QPushButton>(&dlg, "cancelar")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(asker.asked.size(), 1);
    // Paper 0 was chosen, yet nothing is written on Cancel.
    EXPECT_EQ(read(), iniBefore);
    EXPECT_EQ(stored("PARAMS.DB", "NOMBRE"), nombre);
    EXPECT_EQ(dm1->params->state(), engine::State::Browse);
}

TEST_P(EmpresaDlg, ABadCustomSizeWritesNothing)
{
    const QVariant nombre = stored("PARAMS.DB", "NOMBRE");
    core::Tempresadlg1 dlg(hooks);
    // The dialog is shown so that isVisible can tell a refused Aceptar, where the dialog is still
    // up, from an accepted one.
    dlg.show();
    dm1->params->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("NUEVO"));
    // An empty width and a zero width are each refused with one message. The record is neither
    // posted nor cancelled, so it stays in Edit for the user to correct.
    for (const char *ancho : {"", "0"}) {
        child<QLineEdit>(&dlg, "anchol")->setText(QString::fromLatin1(ancho));
        child<QPushButton>(&dlg, "aceptar")->click();
        EXPECT_TRUE(dlg.isVisible()) << ancho;
        EXPECT_EQ(read(), iniBefore) << ancho;
        EXPECT_EQ(stored("PARAMS.DB", "NOMBRE"), nombre) << ancho;
    }
    EXPECT_EQ(asker.told.size(), 2);
    EXPECT_EQ(dm1->params->state(), engine::State::Edit);
    // A width of 120 then lets the same Aceptar post NUEVO and write Ancho=120.
    child<QLineEdit>(&dlg, "anchol")->setText(QStringLiteral("120"));
    child<QPushButton>(&dlg, "aceptar")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(stored("PARAMS.DB", "NOMBRE").toString(), QStringLiteral("NUEVO"));
    EXPECT_TRUE(read().contains("Ancho=120"));
}

TEST_P(EmpresaDlg, TemplatePickersSoundsAndLogo)
{
    core::Tempresadlg1 dlg(hooks);
    const QVariant before = dm1->params->field(QStringLiteral("Precibo")).value();
    picked.clear(); // closed without picking
    // With picked empty, the Precibo field keeps its value.
    child<QPushButton>(&dlg, "bPrecibo")->click();
    EXPECT_EQ(dm1->params->field(QStringLiteral("Precibo")).value(), before);
    picked = QStringLiteral("recibo2.qr2");
    child<QPushButton>(&dlg, "bPrecibo")->click();
    EXPECT_EQ(dm1->params->field(QStringLiteral("Precibo")).asString(), picked);
    picked = QStringLiteral("carta.qr2");
    // Each template button writes only its own field: Pcartasoc changes while Precibo keeps
    // recibo2.qr2.
    child<QPushButton>(&dlg, "bPcartasoc")->click();
    EXPECT_EQ(dm1->params->field(QStringLiteral("Pcartasoc")).asString(), picked);
    EXPECT_EQ(dm1->params->field(QStringLiteral("Precibo")).asString(), QStringLiteral("recibo2.qr2"));

    // a sound from another folder is kept by name and plays only from the sounds folder
    QTemporaryDir other;
    // The chosen file does not exist. Only its name is taken, as campana.wav without the folder.
    chosen = other.filePath(QStringLiteral("campana.wav"));
    child<QPushButton>(&dlg, "bsSmf2")->click();
    EXPECT_EQ(dm1->params->field(QStringLiteral("Smf2")).asString(), QStringLiteral("campana.wav"));
    child<QPushButton>(&dlg, "bpSmf2")->click();
    // Nothing plays while the sounds folder has no campana.wav, even though the name is stored.
    EXPECT_TRUE(player.played.isEmpty());
    // The file is made in dirsonidos, the folder the play button looks in.
    QFile wav(core::dirsonidos + QStringLiteral("campana.wav"));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write("RIFF");
    wav.close();
    child<QPushButton>(&dlg, "bpSmf2")->click();
    EXPECT_EQ(player.played, QStringList{core::dirsonidos + QStringLiteral("campana.wav")});
    // A name with folder parts is refused even though it leads back to the same file, so played
    // stays at one entry.
    dm1->params->field(QStringLiteral("Smf2")).setValue(QStringLiteral("../sonidos/campana.wav"));
    child<QPushButton>(&dlg, "bpSmf2")->click();
    EXPECT_EQ(player.played.size(), 1);

    // the logo is stored as PNG whatever it was loaded from
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    chosen = other.filePath(QStringLiteral("logo.bmp"));
    // A BMP file is used so that a stored PNG shows a conversion rather than a copy of the bytes.
    ASSERT_TRUE(img.save(chosen, "BMP"));
    dlg.cargarImagen();
    EXPECT_TRUE(dm1->params->field(QStringLiteral("LOGO")).value().toByteArray().startsWith("\x89PNG"));
    // A file named like a GIF but holding text cannot be decoded. It gives one message, and the
    // logo stored before stays.
    chosen = other.filePath(QStringLiteral("roto.gif"));
    QFile bad(chosen);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("no es una imagen");
    bad.close();
    dlg.cargarImagen();
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Error al cargar imagen")});
    EXPECT_TRUE(dm1->params->field(QStringLiteral("LOGO")).value().toByteArray().startsWith("\x89PNG"));
    // so is a named pipe, without waiting for a writer
    testutil::Fifo pipe(other.filePath(QStringLiteral("tuberia.png")));
    ASSERT_TRUE(pipe.made());
    chosen = pipe.path();
    asker.told.clear();
    // returnsAtOnce fails if cargarImagen blocks opening a FIFO that has no writer.
    EXPECT_TRUE(pipe.returnsAtOnce([&] { dlg.cargarImagen(); })) << "the loader waited on the file";
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Error al cargar imagen")});
    EXPECT_TRUE(dm1->params->field(QStringLiteral("LOGO")).value().toByteArray().startsWith("\x89PNG"));
    dlg.eliminarImagen();
    EXPECT_TRUE(dm1->params->field(QStringLiteral("LOGO")).value().isNull());
}

TEST_P(EmpresaDlg, WebPasswordsGoToTheKeyringNeverToTheTable)
{
    {
        // An FTP password is left in its column, written straight to the file before the dialog
        // opens. The refresh makes dm1's paramsi see it.
        engine::Table t(*db_, QStringLiteral("paramsi.DB"));
        t.open();
        t.first();
        t.edit();
        t.field(QStringLiteral("Passftp")).setValue(QStringLiteral("vieja"));
        t.post();
    }
    dm1->paramsi->refresh();
    {
        core::Tempresadlg1 dlg(hooks);
        auto *password = child<QLineEdit>(&dlg, "Password");
        auto *passftp = child<QLineEdit>(&dlg, "Passftp");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(passftp->text(), QStringLiteral("vieja")); // one left in its column is shown ...
        password->setText(QStringLiteral("s3creta"));
        dm1->params->field(QStringLiteral("NOMBRE")).setValue(QStringLiteral("GIMNASIO SOL"));

        // a keyring that refuses: the rest is kept and the user told which password was not
        secrets.failWrites = true;
        // With failWrites, Aceptar still accepts and posts the company data. The FTP password
        // stays in its column and goes unmentioned, and the one message names only the database
        // password.
        child<QPushButton>(&dlg, "aceptar")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        ASSERT_EQ(asker.told.size(), 1);
        EXPECT_TRUE(asker.told[0].contains(QStringLiteral("la contraseña de la base de datos"))) << asker.told[0].toStdString();
        EXPECT_FALSE(asker.told[0].contains(QStringLiteral("FTP"))) << "the old one stays where it was";
        EXPECT_EQ(stored("PARAMS.DB", "NOMBRE").toString(), QStringLiteral("GIMNASIO SOL"));
        EXPECT_EQ(stored("paramsi.DB", "Passftp").toString(), QStringLiteral("vieja"));
        EXPECT_TRUE(stored("paramsi.DB", "Password").toString().isEmpty()) << "never in the table";
    }
    asker.told.clear();
    secrets.failWrites = false;
    // With the keyring working, one Aceptar stores the typed password and moves the old FTP one
    // out of its column, leaving both columns empty.
    core::Tempresadlg1 dlg(hooks);
    child<QLineEdit>(&dlg, "Password")->setText(QStringLiteral("s3creta"));
    child<QPushButton>(&dlg, "aceptar")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(asker.told.isEmpty());
    EXPECT_EQ(secrets.secrets.value(core::Tempresadlg1::passwordKey()), QStringLiteral("s3creta"));
    EXPECT_EQ(secrets.secrets.value(core::Tempresadlg1::ftpPasswordKey()), QStringLiteral("vieja")); // ... and moved
    EXPECT_TRUE(stored("paramsi.DB", "Password").toString().isEmpty());
    EXPECT_TRUE(stored("paramsi.DB", "Passftp").toString().isEmpty());

    // A dialog built after that reads the password back from the keyring. The call count is taken
    // after construction, so only what Aceptar does is measured.
    core::Tempresadlg1 again(hooks);
    EXPECT_EQ(child<QLineEdit>(&again, "Password")->text(), QStringLiteral("s3creta"));
    const int calls = secrets.calls;
    child<QPushButton>(&again, "aceptar")->click();
    EXPECT_EQ(secrets.calls, calls) << "passwords not touched leave the keyring alone";
}

// On a desktop without a keyring the company data are still saved from the main menu,
// with both passwords empty or with one typed; the message is in Spanish and names it.
TEST_P(EmpresaDlg, WithoutAKeyringTheCompanyDataAreSavedFromTheMenu)
{
    // Unlike failWrites, unreachable stands for a desktop with no keyring at all. The menu is
    // reached through registerUtilities and a Desk.
    secrets.unreachable = true;
    core::UtilityHooks utilities;
    utilities.programIni = [this] { return ini; };
    utilities.secrets = &secrets;
    core::registerUtilities(utilities);
    testutil::Desk desk;
    struct Case {
        const char *nombre;
        const char *password; // typed on the Internet page; empty: left alone
        bool told;
    };
    for (const Case &c : {Case{"GIMNASIO SOL", "", false}, Case{"GIMNASIO LUNA", "s3creta", true}}) {
        asker.told.clear();
        // The handler is queued before the menu entry opens the dialog, and it then runs inside
        // that modal dialog.
        testutil::Desk::onNextModal<core::Tempresadlg1>([&](core::Tempresadlg1 *dlg) {
            auto *nombre = child<QLineEdit>(dlg, "NOMBRE");
            nombre->setFocus();
            nombre->selectAll();
            // selectAll comes first so that the typed name replaces the seeded one.
            QTest::keyClicks(nombre, QString::fromLatin1(c.nombre));
            if (*c.password) {
                // Index 6 is the last of the dialog's seven pages.
                child<QTabWidget>(dlg, "pc")->setCurrentIndex(6);
                auto *password = child<QLineEdit>(dlg, "Password");
                password->setFocus();
                QTest::keyClicks(password, QString::fromLatin1(c.password));
            }
            QTest::mouseClick(child<QPushButton>(dlg, "aceptar"), Qt::LeftButton);
            EXPECT_FALSE(dlg->isVisible()) << c.nombre;
        });
        desk.openMenu(QStringLiteral("Datos empresa"));
        EXPECT_EQ(stored("PARAMS.DB", "NOMBRE").toString(), QString::fromLatin1(c.nombre));
        // In the first case no password is typed and no message is expected. In the second,
        // s3creta is typed and one message is expected, whose wording is checked below.
        EXPECT_EQ(asker.told.size(), c.told ? 1 : 0) << asker.told.join(QLatin1Char('|')).toStdString();
        for (const QString &m : asker.told) {
            EXPECT_TRUE(m.contains(QStringLiteral("no se ha guardado la contraseña de la base de datos"))) << m.toStdString();
            EXPECT_TRUE(m.contains(QStringLiteral("escribirla"))) << m.toStdString();
            EXPECT_FALSE(m.contains(QStringLiteral("Unknown"))) << m.toStdString();
        }
        // Even with no keyring reachable, the typed password does not land in the column.
        EXPECT_TRUE(stored("paramsi.DB", "Password").toString().isEmpty()) << "never in the table";
    }
}

TEST_P(EmpresaDlg, TreeNodesShowTheirPagesAndTheBankGridShowsHolderAndNif)
{
    core::Tempresadlg1 dlg(hooks);
    dlg.show();
    auto *pc = child<QTabWidget>(&dlg, "pc");
    // There are seven pages, of which nodes 0 to 5 are checked, each showing the page with its own
    // index.
    EXPECT_EQ(pc->count(), 7);
    for (int node = 0; node < 6; ++node) {
        dlg.showPage(node);
        EXPECT_EQ(pc->currentIndex(), node);
    }
    dlg.showPage(2);
    // Page 2 also puts the focus on Precibo.
    EXPECT_EQ(dlg.focusWidget(), child<QWidget>(&dlg, "Precibo"));
    auto *grid = child<QAbstractItemView>(&dlg, "DBGrid1");
    QStringList titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        titles << grid->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_TRUE(titles.contains(QStringLiteral("NºCuenta / Libreta")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Titular")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Nif")));

    dlg.reject();
}

// The centre's bank accounts are typed in their grid, holder and NIF included: Insert (or
// the down arrow on the last one) starts an account, Ctrl+Supr deletes one once confirmed,
// Aceptar keeps the one being typed.
TEST_P(EmpresaDlg, TheBankAccountsAreTypedInTheirGrid)
{
    core::Tempresadlg1 dlg(hooks);
    ASSERT_TRUE(dlg.ready());
    dlg.show();
    dlg.showPage(3);
    auto *grid = child<QAbstractItemView>(&dlg, "DBGrid1");
    // Columns are found by header title, so the test holds whatever the grid's column order. A
    // missing title fails and falls back to column 0.
    auto column = [grid](const QString &title) {
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == title)
                return c;
        ADD_FAILURE() << title.toStdString();
        return 0;
    };
    // Keys go straight to the grid as events, so the grid does not need to have focus.
    auto key = [grid](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        QApplication::sendEvent(grid, &e);
    };
    auto type = [&](const QList<std::pair<QString, QString>> &cells) {
        // Cells are written into the last row, the one Insert or Down has just started.
        const int row = grid->model()->rowCount() - 1;
        for (const auto &[title, value] : cells)
            EXPECT_TRUE(grid->model()->setData(grid->model()->index(row, column(title)), value, Qt::EditRole))
                << title.toStdString();
    };
    key(Qt::Key_Insert);
    type({{QStringLiteral("Entidad"), QStringLiteral("2100")}, {QStringLiteral("Titular"), QStringLiteral("GIMNASIO SOL SL")},
          {QStringLiteral("Nif"), QStringLiteral("B12345678")}});
    key(Qt::Key_Down); // leaves the account typed and starts the next
    // The table is already in Insert for the second account.
    EXPECT_EQ(dm1->bancosb->state(), engine::State::Insert);
    type({{QStringLiteral("Entidad"), QStringLiteral("0182")}, {QStringLiteral("Titular"), QStringLiteral("OTRO")},
          {QStringLiteral("Nif"), QStringLiteral("A11111111")}});
    // Aceptar keeps the account still being typed, so both rows reach the file.
    child<QPushButton>(&dlg, "aceptar")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    // Accounts are read through a table of their own, as Entidad, Titular and Nif in file order.
    auto accounts = [this] {
        QStringList out;
        engine::Table t(*db_, QStringLiteral("bancosb.DB"));
        t.open();
        for (t.first(); !t.eof(); t.next())
            out << t.field(QStringLiteral("Entidad")).asString() + QLatin1Char(' ') + t.field(QStringLiteral("Titular")).asString()
                    + QLatin1Char(' ') + t.field(QStringLiteral("Nif")).asString();
        return out;
    };
    EXPECT_EQ(accounts(), (QStringList{QStringLiteral("2100 GIMNASIO SOL SL B12345678"), QStringLiteral("0182 OTRO A11111111")}));

    core::Tempresadlg1 again(hooks);
    again.show();
    again.showPage(3);
    grid = child<QAbstractItemView>(&again, "DBGrid1");
    // The table stands on the first account, 2100, so Ctrl+Supr targets it.
    dm1->bancosb->first();
    // No to the confirmation leaves both accounts. Yes then removes 2100.
    asker.answers = {controls::Button::No};
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(accounts().size(), 2) << "not confirmed";
    asker.answers = {controls::Button::Yes};
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(accounts(), QStringList{QStringLiteral("0182 OTRO A11111111")});
    // An account started and left with Cancelar is not kept.
    key(Qt::Key_Insert);
    // Only Entidad is typed before Cancelar, and the half-started account does not reach the file.
    type({{QStringLiteral("Entidad"), QStringLiteral("3000")}});
    child<QPushButton>(&again, "cancelar")->click();
    EXPECT_EQ(accounts(), QStringList{QStringLiteral("0182 OTRO A11111111")});
}

KESTROVA_ENGINES(EmpresaDlg);

} // namespace
