// Every kind of file that carries members' or customers' data is watched from its first
// appearance until it is written: letters and their data sources, exports, labels and
// reports in PDF, the bank file, photographs and scanned pages, the database with its
// journals and the work copies of a rebuild. None may be readable by other users at any
// moment, with the mode the programs take at their start, and the writers that keep their
// files to the owner themselves do so also under a session's open default mode. The two
// programs are started to see that they take that mode first thing.

#include "billing/norma19csb.h"
#include "comms/mailmerge.h"
#include "comms/ziparchive.h"
#include "engine/database.h"
#include "engine/maintenance.h"
#include "engine/table.h"
#include "imagenes/pictureio.h"
#include "imagenes/tiffpages.h"
#include "members/memberrules.h"
#include "mode_watch.h"
#include "platform/privatefile.h"
#include "reports/engine/exportarpdf.h"
#include "reports/engine/model.h"
#include "reports/engine/report.h"
#include "reports/export/exportdata.h"
#include "app_fixture.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Every mode given to a file by this program passes the watch first (the test program
// offers these two to the libraries in place of the system library's), so that a mode
// taken back at once is seen as surely as one that stays.
extern "C" int fchmod(int fd, mode_t mode)
{
    testutil::ModeWatch::modeGiven(fd, mode);
    return int(::syscall(SYS_fchmod, fd, mode));
}

extern "C" int chmod(const char *path, mode_t mode)
{
    testutil::ModeWatch::modeGiven(path, mode);
    return int(::syscall(SYS_fchmodat, AT_FDCWD, path, mode));
}

namespace {

engine::Catalog peopleCatalog()
{
    engine::Catalog c;
    c.add(engine::TableDef(QStringLiteral("tmpeti.db"))
              .flt(QStringLiteral("Codigo"))
              .str(QStringLiteral("Descripcion"), 40)
              .str(QStringLiteral("Domicilio"), 40)
              .str(QStringLiteral("Cpostal"), 5)
              .str(QStringLiteral("Poblacion"), 30)
              .str(QStringLiteral("Cbarras"), 20)
              .str(QStringLiteral("Activo"), 1)
              .str(QStringLiteral("Pin"), 10)
              .key({QStringLiteral("Codigo")}));
    return c;
}

void addMembers(engine::Database &db, int count)
{
    engine::Table t(db, QStringLiteral("tmpeti.db"));
    t.open();
    for (int i = 1; i <= count; ++i) {
        t.append();
        t[QStringLiteral("Codigo")].setValue(double(i));
        t[QStringLiteral("Descripcion")].setValue(QStringLiteral("PEÑA GARCÍA, ANA %1").arg(i));
        t[QStringLiteral("Domicilio")].setValue(QStringLiteral("C/ Mayor, %1").arg(i));
        t[QStringLiteral("Cpostal")].setValue(QStringLiteral("28001"));
        t[QStringLiteral("Poblacion")].setValue(QStringLiteral("MADRID"));
        t[QStringLiteral("Cbarras")].setValue(QStringLiteral("%1").arg(100000 + i));
        t[QStringLiteral("Activo")].setValue(QStringLiteral("S"));
        t[QStringLiteral("Pin")].setValue(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
        t.post();
    }
}

// The place a kind writes in, and what it needs.
struct Place {
    QDir folder;
    QDir outside; // a folder nobody watches, for what the writer is given
    testutil::ModeWatch &watch;
    engine::Table &members; // a few members of a database kept outside the watched folder
    QString file(const QString &name) const { return folder.filePath(name); }
};

struct Kind {
    const char *name;
    QStringList written; // files the kind must leave or be seen writing, within its folder
    std::function<void(Place &)> write;
    // keeps its files to the owner whatever the default mode of the session; false where
    // the library that writes them takes the program's default mode
    bool guardsItself = true;
    QString replaced = QString(); // a file already there, readable by everybody, that it writes anew
};

// Letters from an ODT template, with the data source of the given kind looked at while
// the merge reads it back (it is gone once the letters are written).
void mergeLetters(Place &p, comms::DataSourceKind kind, const QString &source)
{
    const QString odt = p.file(QStringLiteral("word/carta.odt"));
    QDir().mkpath(QFileInfo(odt).absolutePath());
    QString error;
    ASSERT_TRUE(comms::writeZip(
        odt,
        {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text", true},
         {QStringLiteral("content.xml"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
          "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:automatic-styles/><office:body>"
          "<office:text><text:p>Estimado <text:database-display text:table-name=\"socios\" text:table-type=\"table\" "
          "text:column-name=\"nombre\">&lt;nombre&gt;</text:database-display>, "
          "<text:database-display text:table-name=\"socios\" text:table-type=\"table\" text:column-name=\"direccion\"/>"
          "</text:p></office:text></office:body></office:document-content>"}},
        &error))
        << error.toStdString();
    comms::MailMerge m;
    m.setDocument(odt);
    m.setColumns(QStringLiteral("nombre;direccion"));
    // enough letters that the document takes a while to write
    for (int i = 0; i < 3000; ++i) {
        m.addRow();
        m.setValue(QStringLiteral("nombre"), QStringLiteral("PEÑA GARCÍA, ANA %1").arg(i));
        m.setValue(QStringLiteral("direccion"), QStringLiteral("C/ Mayor, %1 - 28001 MADRID").arg(i));
    }
    m.kind = kind;
    const QString temp = p.file(QStringLiteral("temp"));
    QDir().mkpath(temp);
    m.onStatusMessage = [&](const QString &s) {
        if (s == QLatin1String("Abriendo los datos"))
            p.watch.lookNow(QDir(temp).filePath(source));
    };
    m.merge(temp);
}

const std::vector<Kind> &kinds()
{
    using reports::ExportFormat;
    auto exported = [](ExportFormat f, const char *name) {
        return [f, name](Place &p) {
            QString error;
            EXPECT_TRUE(reports::exportDataSet(p.members, f, p.file(QString::fromLatin1(name)), QStringLiteral("Socios"),
                                               &error))
                << error.toStdString();
        };
    };
    auto labels = [](Place &p) {
        std::optional<reports::ReportModel> model =
            reports::loadLayout(QStringLiteral(":/kestrova/report/etiquetas.qr2"));
        ASSERT_TRUE(model);
        reports::Report r(*model);
        r.setDataSet(QStringLiteral("tmpeti"), &p.members);
        const QByteArray home = qgetenv("KESTROVA_HOME");
        qputenv("KESTROVA_HOME", QFile::encodeName(p.folder.path()));
        reports::exportarpdf(r, QStringLiteral("etiquetas.pdf"));
        qputenv("KESTROVA_HOME", home);
        QString error;
        EXPECT_TRUE(r.run().writePdf(p.file(QStringLiteral("etiquetas impresas.pdf")), &error)) << error.toStdString();
    };
    static const std::vector<Kind> all{
        {"cartas y su origen de datos en HTML",
         {QStringLiteral("word/carta combinada.odt"), QStringLiteral("temp/MailMergeDatasource.temporary.htm")},
         [](Place &p) {
             mergeLetters(p, comms::DataSourceKind::Html, QStringLiteral("MailMergeDatasource.temporary.htm"));
         }},
        {"cartas y su origen de datos con tabuladores",
         {QStringLiteral("word/carta combinada.odt"), QStringLiteral("temp/MailMergeDatasource.temporary.txt")},
         [](Place &p) {
             mergeLetters(p, comms::DataSourceKind::WordTabs, QStringLiteral("MailMergeDatasource.temporary.txt"));
         }},
        {"exportación a texto", {QStringLiteral("socios.txt")}, exported(ExportFormat::Text, "socios.txt"), true,
         QStringLiteral("socios.txt")},
        {"exportación a HTML", {QStringLiteral("socios.htm")}, exported(ExportFormat::Html, "socios.htm")},
        {"exportación a Word", {QStringLiteral("socios.rtf")}, exported(ExportFormat::Word, "socios.rtf")},
        {"exportación a Excel", {QStringLiteral("socios.xlsx")}, exported(ExportFormat::Excel, "socios.xlsx"), true,
         QStringLiteral("socios.xlsx")},
        {"exportación a PDF", {QStringLiteral("socios.pdf")}, exported(ExportFormat::Pdf, "socios.pdf")},
        {"etiquetas en PDF", {QStringLiteral("exportar/etiquetas.pdf"), QStringLiteral("etiquetas impresas.pdf")},
         labels, true, QStringLiteral("etiquetas impresas.pdf")},
        {"fichero del banco (cuaderno 19)",
         {QStringLiteral("GIMNASIO.DAT")},
         [](Place &p) {
             billing::TDaxNorma19CSB n19;
             n19.NomFichero = p.file(QStringLiteral("GIMNASIO.DAT"));
             n19.Euros = true;
             n19.IniciarFichero();
             n19.NIFPresentador = n19.NIFOrdenante = QStringLiteral("B12345678");
             n19.SufijoPresentador = n19.SufijoOrdenante = QStringLiteral("1");
             n19.NombrePresentador = n19.NombreOrdenante = QStringLiteral("GIMNASIO ÑANDÚ SL");
             n19.EntidadPresentador = n19.EntidadOrdenante = QStringLiteral("2100");
             n19.OficinaPresentador = n19.OficinaOrdenante = QStringLiteral("0418");
             n19.DCOrdenante = QStringLiteral("45");
             n19.CuentaOrdenante = QStringLiteral("200051332");
             n19.FechaConfeccion = QDate(2026, 12, 14);
             n19.FechaCargo = QDate(2026, 12, 20);
             n19.EscribirPresentador();
             n19.EscribirOrdenante();
             for (int i = 1; i <= 200; ++i) {
                 n19.Referencia = QString::number(i);
                 n19.Titular = QStringLiteral("PEÑA GARCÍA, ANA %1").arg(i);
                 n19.Entidad = QStringLiteral("0049");
                 n19.Oficina = QStringLiteral("1500");
                 n19.DC = QStringLiteral("05");
                 n19.Cuenta = QStringLiteral("1234567890");
                 n19.ImporteEuros = 45.5;
                 n19.EscribirRecibo();
             }
             n19.EscribirTotalOrdenante();
             n19.CerrarFichero();
             EXPECT_EQ(n19.CodigoError, 0);
         },
         true, QStringLiteral("GIMNASIO.DAT")},
        {"fichero de tarjetas de acceso",
         {QStringLiteral("TARJETAS.TXT")},
         [](Place &p) {
             EXPECT_EQ(members::escribirTarjetas(p.members, p.file(QStringLiteral("TARJETAS.TXT"))), QString());
         },
         true, QStringLiteral("TARJETAS.TXT")},
        {"base de datos y sus diarios",
         {QStringLiteral("db/kestrova.sqlite"), QStringLiteral("db/kestrova.sqlite-wal"),
          QStringLiteral("db/kestrova.sqlite-shm")},
         [](Place &p) {
             static const engine::Catalog catalog = peopleCatalog();
             engine::Database db(engine::ConnectionParams::sqlite(p.file(QStringLiteral("db/kestrova.sqlite"))), &catalog);
             db.ensureSchema();
             addMembers(db, 50);
         }},
        {"copia de trabajo de una reconstrucción",
         {},
         [](Place &p) {
             static const engine::Catalog catalog = peopleCatalog();
             engine::Database db(engine::ConnectionParams::sqlite(p.file(QStringLiteral("db/kestrova.sqlite"))), &catalog);
             db.ensureSchema();
             addMembers(db, 20);
             db.execDirect(QStringLiteral("DROP INDEX \"tmpeti__pk\""));
             engine::TableMaintenance maint(db, p.file(QStringLiteral("temp")));
             const engine::RebuildResult r = maint.rebuild(QStringLiteral("tmpeti.db"));
             EXPECT_TRUE(r.ok) << r.message.toStdString();
             EXPECT_FALSE(r.workFile.isEmpty()) << "the rebuild made no copy of the rows";
             p.watch.lookNow(r.workFile);
         },
         false},
        {"fotografía de un socio",
         {QStringLiteral("fotosoc/00001.jpg")},
         [](Place &p) {
             const QString camera = p.outside.filePath(QStringLiteral("camara.png"));
             QImage face(40, 50, QImage::Format_RGB32);
             face.fill(Qt::darkCyan);
             ASSERT_TRUE(face.save(camera));
             const QString taken = members::prepararFoto(camera, p.file(QStringLiteral("temp")));
             ASSERT_FALSE(taken.isEmpty());
             p.watch.lookNow(taken);
             EXPECT_TRUE(members::colocarFoto(taken, p.file(QStringLiteral("fotosoc")), QStringLiteral("00001.jpg")));
         }},
        {"imagen guardada por la utilidad de imágenes",
         {QStringLiteral("dni.jpg")},
         [](Place &p) {
             QImage page(300, 200, QImage::Format_RGB32);
             page.fill(Qt::white);
             QString error;
             EXPECT_TRUE(imagenes::guardaImagen(page, p.file(QStringLiteral("dni.jpg")), &error)) << error.toStdString();
         },
         true, QStringLiteral("dni.jpg")},
        {"páginas escaneadas en TIFF",
         {QStringLiteral("mandato.tif")},
         [](Place &p) {
             QImage page(600, 800, QImage::Format_RGB32);
             page.fill(Qt::white);
             imagenes::EscritorTiff tiff(p.file(QStringLiteral("mandato.tif")));
             for (int i = 0; i < 3; ++i)
                 EXPECT_TRUE(tiff.anade(page)) << tiff.error().toStdString();
             EXPECT_TRUE(tiff.cierra()) << tiff.error().toStdString();
         },
         true, QStringLiteral("mandato.tif")},
    };
    return all;
}

class PrivateFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        testutil::ensureGuiApp();
        ASSERT_TRUE(dir_.isValid());
        // the default mode of a usual session: new files readable by everybody
        previous_ = ::umask(S_IWGRP | S_IWOTH);
        membersDb_ = std::make_unique<engine::Database>(
            engine::ConnectionParams::sqlite(dir_.filePath(QStringLiteral("datos/kestrova.sqlite"))), &catalog_);
        membersDb_->ensureSchema();
        addMembers(*membersDb_, 30);
        members_ = std::make_unique<engine::Table>(*membersDb_, QStringLiteral("tmpeti.db"));
        members_->open();
        // the watch sees a mode that lasts only a moment
        ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("sonda"))));
        const QDir probe(QFileInfo(dir_.filePath(QStringLiteral("sonda"))).canonicalFilePath());
        QFile f(probe.filePath(QStringLiteral("f")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        testutil::ModeWatch watch(probe.path());
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_EQ(watch.finish().value(f.fileName()), 0604) << "the watch does not see the modes given";
    }
    void TearDown() override
    {
        members_.reset();
        membersDb_.reset();
        ::umask(previous_);
    }

    // Writes one kind in a folder of its own under watch; what was seen, after checking
    // that the kind wrote what it writes.
    QMap<QString, int> watchWriting(const Kind &k, const QString &run)
    {
        const QString made = dir_.filePath(run + QLatin1Char('/') + QString::fromUtf8(k.name));
        EXPECT_TRUE(QDir().mkpath(made));
        const QDir folder(QFileInfo(made).canonicalFilePath()); // as the watch names it
        if (!k.replaced.isEmpty()) {
            QFile old(folder.filePath(k.replaced));
            EXPECT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("ANTERIOR");
            old.close();
            EXPECT_TRUE(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        testutil::ModeWatch watch(folder.path());
        EXPECT_TRUE(watch.valid());
        const QDir outside(dir_.filePath(QStringLiteral("fuera")));
        EXPECT_TRUE(outside.mkpath(QStringLiteral(".")));
        Place place{folder, outside, watch, *members_};
        try {
            k.write(place);
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        } catch (...) {
            ADD_FAILURE() << "the writer raised an error";
        }
        const QMap<QString, int> seen = watch.finish();
        for (const QString &w : k.written)
            EXPECT_TRUE(seen.contains(folder.filePath(w))) << "not written: " << w.toStdString();
        return seen;
    }

    QTemporaryDir dir_;
    mode_t previous_ = 0;
    const engine::Catalog catalog_ = peopleCatalog();
    std::unique_ptr<engine::Database> membersDb_;
    std::unique_ptr<engine::Table> members_;
};

TEST_F(PrivateFiles, NoFileWithPeoplesDataIsReadableByOthersWhileTheProgramWritesIt)
{
    platform::makeFilesPrivate(); // as each program does first thing
    for (const Kind &k : kinds()) {
        SCOPED_TRACE(k.name);
        const QMap<QString, int> seen = watchWriting(k, QStringLiteral("programa"));
        EXPECT_FALSE(seen.isEmpty()) << "nothing written";
        EXPECT_EQ(testutil::ModeWatch::open(seen), QStringList());
    }
}

TEST_F(PrivateFiles, TheWritersOfPeoplesDataKeepTheirFilesToTheOwnerUnderAnOpenDefaultMode)
{
    for (const Kind &k : kinds()) {
        if (!k.guardsItself)
            continue;
        SCOPED_TRACE(k.name);
        EXPECT_EQ(testutil::ModeWatch::open(watchWriting(k, QStringLiteral("sesion"))), QStringList());
    }
}

// The default mode of a running program, as the system tells it; -1 when it cannot be read.
int umaskOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("Umask:"))
            return line.mid(6).trimmed().toInt(nullptr, 8);
    return -1;
}

TEST(ProgramStart, BothProgramsMakeEveryFileTheirOwnersAloneFromTheirStart)
{
    testutil::ensureGuiApp();
    const mode_t previous = ::umask(S_IWGRP | S_IWOTH);
    for (const char *program : {KESTROVA_PROGRAM, KESTROVA_IMAGE_PROGRAM}) {
        SCOPED_TRACE(program);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("run")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KESTROVA_HOME"), home.path());
        env.insert(QStringLiteral("KESTROVA_CONFIG_DIR"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProgram(QString::fromUtf8(program));
        p.start();
        ASSERT_TRUE(p.waitForStarted(30000)) << p.errorString().toStdString();
        // until the program has taken its mode, or has plainly not
        int mode = umaskOf(p.processId());
        QDeadlineTimer deadline(30000);
        while (mode != 077 && p.state() == QProcess::Running && !deadline.hasExpired()) {
            p.waitForFinished(20);
            mode = umaskOf(p.processId());
        }
        EXPECT_EQ(QString::number(mode, 8).toStdString(), "77") << "the program's default mode";
        p.kill();
        p.waitForFinished(30000);
    }
    ::umask(previous);
}

} // namespace
