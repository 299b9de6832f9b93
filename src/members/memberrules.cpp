/*
 * Holds the member screen's rules apart from any window. They cover the new member code, letter
 * tabs over the name order, barcode checks and the shared barcode counter, month flags per
 * periodicity and the fee shown. They also cover saving a member with his group rows and picture,
 * moving him to or from the former members, counts, the SMS queue, the card file and the picture
 * files. Saving and moving work on the data module's open datasets inside one transaction; on
 * failure they roll back and restore the cursor or the typed values so the screen can try again. A
 * picture is first prepared as a resized JPEG in a temporary folder, then staged beside its target
 * and swapped in.
 */
#include "memberrules.h"

#include "cambiocodigo.h"
#include "core/datamodule/calcfields.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/reserva.h"
#include "engine/errors.h"
#include "engine/filter.h"
#include "engine/query.h"
#include "engine/sortkey.h"
#include "engine/table.h"
#include "engine/transaction.h"
#include "platform/privatefile.h"
#include "reports/engine/exportarpdf.h" // isBareFileName
#include "reports/layouts/storedlayouts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cmath>

namespace members {

using engine::Filter;
using engine::Table;

namespace {

const QString kAlumnos = QStringLiteral("alumnos.db");
const QString kCodigo = QStringLiteral("Codigo");

// The highest value of the first field of a table's order (0 when empty).
double highest(engine::Database &db, const QString &table, const QString &index, const QString &field)
{
    // With an empty index name the table's default order is used. The last row of that order gives
    // the highest value.
    Table t(db, table);
    if (!index.isEmpty())
        t.setIndexName(index);
    t.open();
    if (t.isEmpty())
        return 0;
    t.last();
    return t.field(field).asFloat();
}

// Keeps a dataset's controls disabled for as long as it lives.
class Frozen {
public:
    // Disabled on construction and enabled again on destruction, so an exception thrown while
    // walking the dataset still gives the controls back.
    explicit Frozen(engine::DataSet &ds) : ds_(ds) { ds_.disableControls(); }
    ~Frozen() { ds_.enableControls(); }
    Frozen(const Frozen &) = delete;
    Frozen &operator=(const Frozen &) = delete;

private:
    engine::DataSet &ds_;
};

// The names of the twelve month-flag fields, January first; presetMonths writes each of them.
const char *const kMonths[] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};

// The fields a former member keeps of the member.
const char *const kCopied[] = {"Codigo",   "Nombre",    "Razonsocial", "DOMICILIO", "POBLACION",
                               "CPOSTAL",  "PROVINCIA", "TELEFONO",    "TELEFONO1", "Telefono2",
                               "FAX",      "CIF",       "EMAIL"};

} // namespace

double proponerCodigoSocio(engine::Database &db)
{
    double top = highest(db, kAlumnos, QString(), kCodigo);
    top = std::max(top, highest(db, QStringLiteral("bajas.DB"), QString(), kCodigo));
    // A member deleted without passing to the former members may still be named by his
    // receipts, passes, accesses, cards or groups: the new code is above all of them.
    for (const RastroSocio &r : rastrosSocio()) {
        engine::Query q(db);
        // For each trace, max() of its field is read by SQL with the field and table names quoted.
        // The result is typed as a float so that it compares with the other codes.
        q.setSql(QStringLiteral("SELECT max(%1) AS alto FROM %2")
                     .arg(db.quote(QString::fromLatin1(r.field)),
                          db.quote(db.tableDef(QString::fromLatin1(r.file)).sqlName)));
        q.setFieldType(QStringLiteral("alto"), engine::FieldType::Float);
        q.open();
        if (!q.isEmpty())
            top = std::max(top, q.field(QStringLiteral("alto")).asFloat());
    }
    // A highest code of 120 among members, former members and traces gives 121, and an empty
    // database gives 1.
    return std::floor(top) + 1;
}

NameRange letterRange(const QString &tab)
{
    NameRange r;
    // An empty tab or "*" keeps all set, which means no range.
    if (tab.isEmpty() || tab == QLatin1String("*"))
        return r;
    r.all = false;
    r.lo = tab;
    const bool n = engine::nameSortKey(tab) == QLatin1String("N");
    // Tab "B" gives the range "B".."Bzzz". For the tab whose sort key is N, the upper bound is
    // built from the fixed character plus "zzz" rather than from the tab.
    r.hi = (n ? QString(QChar(0x00D1)) : tab) + QStringLiteral("zzz");
    return r;
}

void applyLetterTab(Table &table, const QString &nameIndex, const QString &tab)
{
    // The range has to compare against names, so the name index is set first, and only when
    // another index is current.
    if (table.indexName() != nameIndex)
        table.setIndexName(nameIndex);
    const NameRange r = letterRange(tab);
    if (r.all)
        table.cancelRange();
    else
        table.setRange({r.lo}, {r.hi});
}

bool code128Valid(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Only printable ASCII from space to tilde passes. Any control or non-ASCII character rejects
    // the whole text, and an empty text is rejected too.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

double barcodeNumber(const QString &barra)
{
    // Only the first twelve characters count: "123456789012X" gives 123456789012. Text that is not
    // a number, or is infinite or NaN, gives 0.
    const QString head = barra.left(12).trimmed();
    bool ok = false;
    const double n = head.toDouble(&ok);
    return ok && std::isfinite(n) ? n : 0;
}

QString nextBarcode(Table &params)
{
    params.first();
    // The counter is shown as a whole number.
    return QString::number(qint64(params.field(QStringLiteral("Cbarras")).asFloat()));
}

bool advanceBarcodeCounter(Table &params, const QString &barra)
{
    const double number = barcodeNumber(barra);
    // A barcode that reads 0, or a parameter table with no row, leaves the counter untouched.
    if (number == 0 || params.isEmpty())
        return false;
    params.first();
    // edit re-reads the record under its lock: another workstation's advance is seen
    params.edit();
    engine::Field &counter = params.field(QStringLiteral("Cbarras"));
    // The counter advances only when the saved barcode is its current value. With a counter of
    // 500, barcode "500" moves it to 501. With "499", or when another workstation already moved
    // it, the edit is cancelled and false is returned.
    if (counter.asFloat() != number) {
        params.cancel();
        return false;
    }
    counter.setValue(number + 1);
    params.post();
    return true;
}

void presetMonths(engine::DataSet &alumnos, int pc)
{
    // the months each periodicity charges, October being the start of the season
    QStringList on;
    switch (pc) {
    case 1:
        on = {"Oct", "Nov", "Dic", "Ene", "Feb", "Mar", "Abr", "May", "Jun"};
        break;
    case 3:
        on = {"Oct", "Ene", "Abr"};
        break;
    case 4:
        on = {"Oct", "Feb"};
        break;
    case 5:
        on = {"Oct"};
        break;
    default:
        return; // every two months and weekly: the flags stay as they are
    }
    // Every one of the twelve flags is rewritten. With periodicity 3, Oct, Ene and Abr become S
    // and the other nine become N.
    for (const char *m : kMonths) {
        const QString name = QString::fromLatin1(m);
        alumnos.field(name).setValue(on.contains(name) ? QStringLiteral("S") : QStringLiteral("N"));
    }
}

double cuotaMostrada(engine::Database &db, const engine::DataSet &alumnos, int pc, const QString &eb)
{
    try {
        core::CuotaInput in;
        in.eb = eb;
        in.pc = pc;
        for (int k = 0; k < 4; ++k) {
            in.acti[k] = alumnos.field(QStringLiteral("Acti%1").arg(k + 1)).asString();
            try {
                in.dto[k] = alumnos.field(QStringLiteral("Dto%1").arg(k + 1)).asFloat();
            } catch (const engine::DbError &) {
                in.dto[k] = 0;
            }
        }
        in.recargo = alumnos.field(QStringLiteral("Recargo")).asFloat();
        return core::calculaCuota(db, in);
    } catch (const engine::DbError &) {
        return 0;
    }
}

void actualizargrupos(core::Tdm1 &dm, const double before[4])
{
    engine::Table &al = *dm.alumnos;
    const double member = al.field(kCodigo).asFloat();
    double now[4];
    QVariantList touched;
    for (int k = 0; k < 4; ++k) {
        now[k] = al.field(QStringLiteral("Grupo%1").arg(k + 1)).asFloat();
        // Both old and new codes go into the filter, so rows for groups the member left and for
        // groups he keeps are all removed before the current ones are written again.
        touched << before[k] << now[k];
    }
    engine::Database &db = dm.database();
    Table rows(db, QStringLiteral("lgrupos.DB"));
    rows.setFilter(Filter::eq(QStringLiteral("Alumno"), member) && Filter::in(kCodigo, touched));
    rows.open();
    // The first row is removed until the filtered table shows none.
    while (!rows.isEmpty()) {
        rows.first();
        rows.remove();
    }
    rows.clearFilter();
    Table groups(db, QStringLiteral("grupos.DB"));
    groups.open();
    QList<double> written;
    for (double g : now) {
        // Zero codes, codes repeated among the four fields and codes with no group row get no row.
        // With groups {7, 7, 0, 0}, one row for group 7 is written.
        if (g == 0 || written.contains(g) || !groups.findKey({g}))
            continue;
        written << g;
        rows.append();
        rows.field(kCodigo).setValue(g);
        rows.field(QStringLiteral("Alumno")).setValue(member);
        rows.field(QStringLiteral("Nombre")).setValue(al.field(QStringLiteral("Nombre")).value());
        rows.field(QStringLiteral("Photo")).setValue(al.field(QStringLiteral("Photo")).value());
        rows.post();
    }
}

QString guardarSocio(core::Tdm1 &dm, const double groupsBefore[4], const QString &pendingPhoto, bool *photoFailed,
                     const std::function<void(double)> &alsoSave)
{
    if (photoFailed)
        *photoFailed = false;
    engine::Database &db = dm.database();
    Table &al = *dm.alumnos;
    // The state is taken before post(), which ends the insert.
    const bool inserting = al.state() == engine::State::Insert;
    const double code = al.field(kCodigo).asFloat();
    QVariantList typed;
    // Every data field's value is copied before anything is written, so that after a rollback the
    // record can be put back as typed.
    for (int i = 0; i < al.dataFieldCount(); ++i)
        typed << al.field(i).value();

    // what the person reads of a failure: the member not saved, then why
    const QString notSaved = QStringLiteral("No se ha guardado el socio %1.").arg(qint64(code));
    const auto failed = [&](const engine::DbError &e) { return engine::failureText(notSaved, e, QStringLiteral("\r")); };
    QString reason;
    try {
        db.startTransaction();
    } catch (const engine::DbError &e) {
        return failed(e);
    }
    try {
        // a new picture is named after the code the member is saved with
        if (!pendingPhoto.isEmpty())
            al.field(QStringLiteral("Photo")).setValue(nombreFoto(code));
        al.post();
        // The result is ignored: a barcode that is not the counter's value does not stop the save.
        advanceBarcodeCounter(*dm.params, al.field(QStringLiteral("Barra")).asString());
        actualizargrupos(dm, groupsBefore);
        if (alsoSave)
            alsoSave(code);
        // should the answer be lost, the picture follows the member once it is known saved
        const QString photoFolder = core::dirfotosoc;
        core::confirmaReserva(db, core::Reserva{QStringLiteral("el socio %1").arg(qint64(code)),
                                                {core::filaReservada(QStringLiteral("alumnos"), {code})},
                                                [pendingPhoto, photoFolder, code](bool saved) {
                                                    if (saved && !pendingPhoto.isEmpty()
                                                        && !colocarFoto(pendingPhoto, photoFolder, nombreFoto(code)))
                                                        return QStringLiteral("Error al cargar foto");
                                                    return QString();
                                                }});
        // A picture that cannot be placed does not undo the saved member; it is only reported
        // through photoFailed.
        if (!pendingPhoto.isEmpty() && !colocarFoto(pendingPhoto, core::dirfotosoc, nombreFoto(code)) && photoFailed)
            *photoFailed = true;
        return QString();
    } catch (const engine::Abort &) {
        reason = QStringLiteral("-");
    } catch (const engine::DbError &e) {
        reason = failed(e);
        // a new member whose earlier save here lost its answer and was saved: told as such
        if (inserting && e.kind() == engine::ErrorKind::KeyViolation)
            if (const auto propia = core::yaReservada(db, core::filaReservada(QStringLiteral("alumnos"), {code}),
                                                      QStringLiteral("el socio %1").arg(qint64(code)),
                                                      QStringLiteral("No se ha vuelto a guardar.")))
                reason = propia->message();
    }
    // A failure between the counter's edit and post leaves the parameter record in edit, which is
    // cancelled before the rollback.
    if (dm.params->editing())
        dm.params->cancel();
    db.rollback();
    // the record goes back to what the user typed, still to be saved
    try {
        // When the table is still in edit after the failure, the typed values are still in it and
        // nothing is restored.
        if (!al.editing()) {
            if (inserting) {
                al.append();
            } else {
                al.cancelRange();
                // An existing member no longer found by his code is not restored, and the reason
                // is returned alone.
                if (!al.locate(kCodigo, code))
                    return reason;
                al.edit();
            }
            for (int i = 0; i < typed.size(); ++i)
                al.field(i).setValue(typed[i]);
        }
    } catch (const engine::DbError &) {
    } catch (const engine::Abort &) {
    }
    return reason;
}

namespace {

// Moves the current record of `from` into `to` (when given: the copied fields, then
// `adjust`) and deletes it, in one transaction. A failure changes nothing, leaves `from`
// on the record and gives the reason ("-" for a silent abort); a key already in `to`
// gives `duplicate` with the code.
QString moverRegistro(engine::Database &db, Table &from, Table *to, const std::function<void()> &adjust,
                      const QString &duplicate, const QString &notDone, const QString &booking)
{
    const double code = from.field(kCodigo).asFloat();
    const QString member = QString::number(qint64(code));
    try {
        db.startTransaction();
    } catch (const engine::DbError &e) {
        return engine::failureText(notDone.arg(member), e, QStringLiteral("\r"));
    }
    QString reason;
    try {
        // Without a target table the record is only deleted.
        if (to) {
            to->append();
            for (const char *f : kCopied) {
                const QString name = QString::fromLatin1(f);
                to->field(name).setValue(from.field(name).value());
            }
            if (adjust)
                adjust();
            to->post();
        }
        from.remove();
        core::confirmaReserva(db, core::Reserva{booking.arg(member), {}, {}});
        return QString();
    } catch (const engine::DbError &e) {
        // A key violation while the target is still in edit means the target's post failed on its
        // key, which gives the duplicate message with the code.
        reason = e.kind() == engine::ErrorKind::KeyViolation && to && to->editing()
            ? duplicate.arg(member)
            : engine::failureText(notDone.arg(member), e, QStringLiteral("\r"));
    } catch (const engine::Abort &) {
        reason = QStringLiteral("-");
    }
    // A pending append in the target is cancelled before the rollback, so the target does not keep
    // a half-made record.
    if (to && to->editing())
        to->cancel();
    db.rollback();
    try {
        // The source table is found again by code after the rollback. A failure there is ignored
        // so that the reason is still returned.
        from.locate(kCodigo, code);
    } catch (const engine::DbError &) {
    }
    return reason;
}

} // namespace

QString borrarSocio(core::Tdm1 &dm, bool keep)
{
    // When keep is set, the member is copied into the former-members table before he is removed.
    // Otherwise he is only deleted.
    return moverRegistro(dm.database(), *dm.alumnos, keep ? dm.bajas : nullptr, {},
                         QStringLiteral("El código %1 ya está en el histórico de bajas.\rEl socio no se ha borrado."),
                         QStringLiteral("No se ha borrado el socio %1."),
                         keep ? QStringLiteral("el paso del socio %1 al histórico de bajas")
                              : QStringLiteral("el borrado del socio %1"));
}

QString restaurarSocio(core::Tdm1 &dm)
{
    Table &al = *dm.alumnos;
    return moverRegistro(dm.database(), *dm.bajas, &al,
                         [&al] { al.field(QStringLiteral("Activo")).setValue(QStringLiteral("S")); },
                         QStringLiteral("El código %1 ya es de un socio.\rEl socio de baja no se ha pasado a socios."),
                         QStringLiteral("El socio de baja %1 no se ha pasado a socios."),
                         QStringLiteral("el paso del socio de baja %1 a socios"));
}

int contarActivos(Table &alumnos)
{
    Frozen frozen(alumnos);
    int n = 0;
    alumnos.first();
    while (!alumnos.eof()) {
        if (alumnos.field(QStringLiteral("Activo")).asString() == QLatin1String("S"))
            ++n;
        alumnos.next();
    }
    return n;
}

int llenarColaSms(Table &alumnos, Table &tmpsms, const QSet<int> &rows, const QDate &today)
{
    // The queue is emptied first, so it holds only this call's rows.
    tmpsms.emptyTable();
    Frozen frozen(alumnos);
    alumnos.first();
    // Rows are 0-based positions in the dataset's current order: rows {0, 2} queue the first and
    // the third member, with today's date, the name and the phone.
    for (int row = 0; !alumnos.eof(); ++row, alumnos.next()) {
        if (!rows.contains(row))
            continue;
        tmpsms.append();
        tmpsms.field(QStringLiteral("Fecha")).setValue(today);
        tmpsms.field(QStringLiteral("Nombre")).setValue(alumnos.field(QStringLiteral("Nombre")).value());
        tmpsms.field(QStringLiteral("A")).setValue(alumnos.field(QStringLiteral("TELEFONO")).value());
        tmpsms.post();
    }
    return tmpsms.recordCount();
}

QString escribirTarjetas(Table &alumnos, const QString &path)
{
    QByteArray content;
    {
        Frozen frozen(alumnos);
        try {
            alumnos.first();
            while (!alumnos.eof()) {
                const QString pin = alumnos.field(QStringLiteral("Pin")).asString();
                if (alumnos.field(QStringLiteral("Activo")).asString() == QLatin1String("S") && !pin.isEmpty())
                    content += pin.toLatin1() + "\r\n";
                alumnos.next();
            }
        } catch (const engine::DbError &e) {
            return e.message();
        }
    }
    QSaveFile file(path);
    // a file system without owners' modes takes it all the same
    if (!platform::openPrivately(file) && !file.isOpen())
        return QStringLiteral("No se puede crear el fichero %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    // QSaveFile replaces the target only on commit, so a short write or a failed commit leaves any
    // earlier file as it was.
    if (file.write(content) != content.size() || !file.commit())
        return QStringLiteral("No se puede escribir el fichero %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    alumnos.first();
    return QString();
}

QSize ajustarTamano(QSize picture, int maxWidth, int maxHeight)
{
    int w = picture.width(), h = picture.height();
    // Zero or negative sizes are returned unchanged.
    if (w <= 0 || h <= 0)
        return picture;
    // Height is fitted first, then width. 4000×3000 into 640×480 gives 640×480, and 1000×200 into
    // 640×480 gives 640×128. Both keep the aspect ratio, with rounding.
    while (h > maxHeight || w > maxWidth) {
        if (h > maxHeight) {
            w = int(std::lround(double(maxHeight) * w / h));
            h = maxHeight;
        } else {
            h = int(std::lround(double(maxWidth) * h / w));
            w = maxWidth;
        }
    }
    return QSize(w, h);
}

QString nombreFoto(double code)
{
    // Code 42 gives "V_42_1.jpg". The fraction of the code is dropped.
    return QStringLiteral("V_%1_1.jpg").arg(QString::number(qint64(code)));
}

QString ficheroFoto(const QString &folder, const QString &photo)
{
    const QString name = photo.trimmed();
    // Names that are not a bare file name, an empty name or an empty folder give an empty path.
    if (name.isEmpty() || !reports::isBareFileName(name) || folder.isEmpty())
        return QString();
    // found the way stored layouts are, letter case ignored
    const QString path = QDir(folder).filePath(reports::layoutFileName(folder, name));
    // A match is returned only when it is a regular file.
    return QFileInfo(path).isFile() ? path : QString();
}

namespace {

quint32 le32(const QByteArray &b, int at)
{
    // Four bytes from the offset, read little-endian. The caller makes sure they were read.
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
           | quint32(quint8(b[at + 3])) << 24;
}

quint16 le16(const QByteArray &b, int at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); }

// A BMP file holding fewer bytes than its headers promise (a copy cut short). Its reader
// would make up the missing rows instead of failing.
bool bmpCortado(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false; // reading it fails on its own
    // Only the 54-byte file and info headers are read. The file's full size is compared
    // afterwards.
    const QByteArray h = f.read(54);
    if (h.size() < 2 || h[0] != 'B' || h[1] != 'M')
        return false; // not a BMP
    // A header too short to hold the image sizes counts as cut short.
    if (h.size() < 26)
        return true;
    const quint32 offBits = le32(h, 10);
    const quint32 dibSize = le32(h, 14);
    qint64 width = 0, height = 0, bits = 0;
    quint32 compression = 0, sizeImage = 0;
    // A 12-byte info header stores width, height and bit depth in 16-bit fields at other offsets.
    if (dibSize == 12) { // the oldest header: 16-bit sizes
        width = le16(h, 18);
        height = le16(h, 20);
        bits = le16(h, 24);
    } else {
        if (h.size() < 38)
            return true;
        width = qint32(le32(h, 18));
        height = qint32(le32(h, 22));
        bits = le16(h, 28);
        compression = le32(h, 30);
        sizeImage = le32(h, 34);
    }
    qint64 pixels = sizeImage; // compressed rows: the size the header gives
    if (compression == 0 || compression == 3 || compression == 6) // rows as they are
        pixels = (qAbs(width) * bits + 31) / 32 * 4 * qAbs(height);
    return f.size() < qint64(offBits) + pixels;
}

} // namespace

QString prepararFoto(const QString &sourceFile, const QString &tempFolder)
{
    // only a file of data: a named pipe or a device would keep the reader waiting
    if (!QFileInfo(sourceFile).isFile() || bmpCortado(sourceFile))
        return QString();
    QImageReader reader(sourceFile);
    // Auto-transform applies the orientation stored in the image before it is resized.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return QString();
    const QSize size = ajustarTamano(image.size());
    if (size != image.size())
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QDir().mkpath(tempFolder);
    QTemporaryFile tmp(QDir(tempFolder).filePath(QStringLiteral("fotoXXXXXX.jpg")));
    // The temporary file must outlive this object, because colocarFoto takes it later.
    tmp.setAutoRemove(false);
    if (!tmp.open())
        return QString();
    if (!image.save(&tmp, "JPG")) {
        // A file that could not be saved as JPEG is removed, so only complete pictures are
        // returned.
        tmp.remove();
        return QString();
    }
    tmp.close();
    return tmp.fileName();
}

bool colocarFoto(const QString &tempFile, const QString &folder, const QString &name)
{
    // A name with a folder part, or a temporary file that is not a regular file, is refused.
    if (!reports::isBareFileName(name) || !QFileInfo(tempFile).isFile())
        return false;
    QDir().mkpath(folder);
    const QString target = QDir(folder).filePath(name);
    // the old picture goes only once the new one is in place
    const QString staged = target + QStringLiteral(".nuevo");
    // A staged copy left by an earlier attempt is removed before copying.
    QFile::remove(staged);
    if (!QFile::copy(tempFile, staged))
        return false;
    // the same name in another letter case is the same member's picture
    const QString old = ficheroFoto(folder, name);
    if (!old.isEmpty() && !QFile::remove(old)) {
        QFile::remove(staged);
        return false;
    }
    // On every failure after the copy the staged file is removed and the temporary file is kept,
    // so the caller can try again.
    if (!QFile::rename(staged, target)) {
        QFile::remove(staged);
        return false;
    }
    // The temporary file is removed only after the picture is in place.
    QFile::remove(tempFile);
    return true;
}

int sociosConActividad(engine::Database &db, const QString &code)
{
    if (code.isEmpty())
        return 0;
    Filter f;
    // The four activity fields are joined with OR, so a member counts once even when he has the
    // activity twice.
    for (int k = 1; k <= 4; ++k) {
        const Filter one = Filter::eq(QStringLiteral("Acti%1").arg(k), code);
        f = f.isEmpty() ? one : (f || one);
    }
    Table t(db, kAlumnos);
    t.setFilter(f);
    t.open();
    return t.recordCount();
}

int actividadesConPrecio(engine::Database &db, const QString &code)
{
    if (code.isEmpty())
        return 0;
    Table t(db, QStringLiteral("actividades.db"));
    // Counts the activities whose Precio field holds this code, and 0 for an empty code.
    t.setFilter(Filter::eq(QStringLiteral("Precio"), code));
    t.open();
    return t.recordCount();
}

} // namespace members
