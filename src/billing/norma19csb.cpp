/*
 * Writes a Norma 19 direct-debit file of fixed 162-byte records in the file's code page, each
 * followed by FinLinea. The calls go in order: IniciarFichero, EscribirPresentador, then per
 * ordering party its fields and EscribirOrdenante, one EscribirRecibo per debit after setting its
 * fields, and EscribirTotalOrdenante; CerrarFichero writes the file total and commits. Record and
 * amount counters are kept per party and per file and feed the two total records. Data go to a
 * QSaveFile, so the target changes only on commit; ErrorGeneracion reports a broken rule with a
 * numbered code that motivoNorma19 puts into words.
 */
#include "billing/norma19csb.h"

#include "core/routines.h"
#include "platform/privatefile.h"
#include "platform/winlatin.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

namespace billing {

namespace {

// Bytes of each record without its line end; escribir reports any other length.
constexpr int kAncho = 162;
// Amount fields are ten digits, so in euros the ceiling is 9,999,999,999 cents, that is
// 99,999,999.99 euros.
constexpr qint64 kMaxImporte = 9999999999LL; // ten digits

// A value as the file carries it: trimmed, every control character (tab, line ends...)
// a blank, and every character outside the file's code page one '?', so that each
// character typed takes exactly one place of its field.
QString limpio(const QString &v)
{
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v.at(i);
        // A surrogate pair is one character, so it takes one '?' and one place of the field, not
        // two.
        if (c.isHighSurrogate() && i + 1 < v.size() && v.at(i + 1).isLowSurrogate()) {
            out.append(QLatin1Char('?'));
            ++i;
        } else if (c.isSurrogate()) {
            out.append(QLatin1Char('?'));
        } else if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
                   || c.category() == QChar::Separator_Paragraph) {
            out.append(QLatin1Char(' '));
        } else {
            out.append(c);
        }
    }
    // Trimming comes after control characters became blanks, so a value ending in a line break
    // loses it.
    return out.trimmed();
}

// A record as the file carries it: bytes of the file's code page, field after field, each
// value fitted to its width as the layout says (cut, and padded with blanks or zeros).
class Registro {
public:
    // Room for a full record plus a two-byte line end, which escribir appends to this same buffer.
    Registro() { b_.reserve(kAncho + 2); }
    // The prefix byte, '5' for euros or '0' for pesetas, then the three-digit record code, giving
    // for instance "5180".
    Registro(char prefijo, const char *codigo) : Registro() { b_.append(prefijo).append(codigo); }
    // Left-aligned, padded with blanks.
    Registro &izq(const QString &v, int width) { return campo(v, width, ' ', false); }
    // Right-aligned, padded on the left with zeros.
    Registro &ceros(const QString &v, int width) { return campo(v, width, '0', true); }
    Registro &ceros(qint64 v, int width)
    {
        const QByteArray n = QByteArray::number(v);
        // A number longer than the field keeps its leading digits: 12345 in width 3 gives "123".
        return poner(n.constData(), qMin<qsizetype>(n.size(), width), width, '0', true);
    }
    // Right-aligned, padded on the left with blanks.
    Registro &der(const QString &v, int width) { return campo(v, width, ' ', true); }
    Registro &blancos(int width)
    {
        b_.append(width, ' ');
        return *this;
    }
    Registro &bytes(const QByteArray &b)
    {
        b_.append(b);
        return *this;
    }
    // A date as ddMMyy (zeros when there is none), written digit by digit: a remittance writes
    // one for each of its debits.
    Registro &fecha(const QDate &d)
    {
        // An invalid date is written as six zeros.
        if (!d.isValid() || d.year() < 0)
            return ceros(d.isValid() ? d.toString(QStringLiteral("ddMMyy")) : QString(), 6);
        for (const int parte : {d.day(), d.month(), d.year() % 100})
            b_.append(char('0' + parte / 10)).append(char('0' + parte % 10));
        return *this;
    }
    QByteArray &texto() { return b_; }

private:
    Registro &poner(const char *v, qsizetype n, int width, char pad, bool derecha)
    {
        if (derecha)
            b_.append(width - n, pad);
        b_.append(v, n);
        if (!derecha)
            b_.append(width - n, pad);
        return *this;
    }
    // The value as limpio gives it, cut to the width.
    Registro &campo(const QString &v, int width, char pad, bool derecha)
    {
        // Printable characters of Latin-1 are the file's own bytes, and a blank and the
        // no-break space the only ones trimmed: such a value (nearly every one) is copied as
        // it is; any other goes through limpio and the code page.
        const char16_t *p = reinterpret_cast<const char16_t *>(v.constData());
        qsizetype b = 0, e = v.size();
        for (qsizetype i = 0; i < e; ++i)
            if (!((p[i] >= 0x20 && p[i] < 0x7F) || (p[i] >= 0xA0 && p[i] <= 0xFF))) {
                const QByteArray t = platform::winlatin::encode(limpio(v).left(width));
                return poner(t.constData(), t.size(), width, pad, derecha);
            }
        const auto blanco = [p](qsizetype i) { return p[i] == 0x20 || p[i] == 0xA0; };
        while (b < e && blanco(b))
            ++b;
        while (e > b && blanco(e - 1))
            --e;
        // For instance izq("  ACME ", 9) copies "ACME" and appends five blanks; a longer value
        // keeps its first width characters.
        const qsizetype n = qMin<qsizetype>(e - b, width);
        if (derecha)
            b_.append(width - n, pad);
        for (qsizetype i = b; i < b + n; ++i)
            b_.append(char(p[i]));
        if (!derecha)
            b_.append(width - n, pad);
        return *this;
    }

    QByteArray b_;
};

bool cabe(qint64 v) { return v >= 0 && v <= kMaxImporte; }

} // namespace

QString motivoNorma19(int codigo)
{
    // Codes 6, 18, 30 and 40 are the length errors escribir is given for the 180, 380, 880 and 980
    // records; 200 to 208 are those of a debit's records.
    switch (codigo) {
    case 1:
        return QStringLiteral("falta el NIF del presentador");
    case 2:
        return QStringLiteral("falta el nombre del presentador");
    case 4:
        return QStringLiteral("falta la entidad del presentador");
    case 5:
        return QStringLiteral("falta la oficina del presentador");
    case 10:
        return QStringLiteral("falta el NIF del ordenante");
    case 13:
        return QStringLiteral("falta el nombre del ordenante");
    case 14:
        return QStringLiteral("falta la entidad del ordenante");
    case 15:
        return QStringLiteral("falta la oficina del ordenante");
    case 17:
        return QStringLiteral("falta la cuenta del ordenante");
    case 21:
        return QStringLiteral("falta la referencia del adeudo");
    case 22:
        return QStringLiteral("falta el titular de la cuenta");
    case 23:
        return QStringLiteral("falta la entidad de su cuenta");
    case 24:
        return QStringLiteral("falta la oficina de su cuenta");
    case 26:
        return QStringLiteral("falta el número de su cuenta");
    case 27:
    case 28:
        return QStringLiteral("el importe es cero");
    case TDaxNorma19CSB::ErrorImporte:
        return QStringLiteral("el importe no cabe en el fichero del banco (de 0,01 a 99.999.999,99 euros)");
    case 210:
        return QStringLiteral("el procedimiento segundo admite una sola línea de concepto y un domicilio con nombre");
    case 211:
        return QStringLiteral("el procedimiento primero no admite domicilio");
    case 6:
    case 18:
    case 30:
    case 40:
        return QStringLiteral("un registro del fichero no tiene los 162 caracteres de la norma");
    default:
        if (codigo >= 200 && codigo <= 208)
            return QStringLiteral("un registro del adeudo no tiene los 162 caracteres de la norma");
        return QStringLiteral("error %1 del fichero del banco").arg(codigo);
    }
}

TDaxNorma19CSB::TDaxNorma19CSB() = default;
// Destroying an unfinished writer drops the temporary data, leaving any earlier file of that name
// as it was.
TDaxNorma19CSB::~TDaxNorma19CSB() { descartar(); }

void TDaxNorma19CSB::descartar()
{
    if (file_) {
        // cancelWriting makes the QSaveFile discard its data instead of replacing the target.
        file_->cancelWriting();
        file_.reset();
    }
}

void TDaxNorma19CSB::ErrorGeneracion(int code)
{
    // A handler in EnCasoError is told and generation goes on; Depura lets it go on silently; only
    // without either is the file dropped and Norma19Error thrown.
    CodigoError = code;
    if (EnCasoError) {
        EnCasoError(*this);
        return;
    }
    if (Depura)
        return;
    descartar();
    throw Norma19Error(QStringLiteral("Error en la generación del fichero"));
}

void TDaxNorma19CSB::escribir(QByteArray &record, int lengthError)
{
    if (!file_)
        throw Norma19Error(QStringLiteral("Error en la generación del fichero: el fichero no está abierto"));
    // A wrong length is only reported; when the report returns, the record is still written.
    if (record.size() != kAncho)
        ErrorGeneracion(lengthError);
    // The line end is encoded again only when FinLinea changed since the last record.
    if (FinLinea != finDe_) {
        fin_ = platform::winlatin::encode(FinLinea);
        finDe_ = FinLinea;
    }
    record.append(fin_);
    // A short write drops the whole file, so no partial file replaces the target.
    if (file_ && file_->write(record) != record.size()) {
        const QString reason = platform::fileFailure(NomFichero, file_.get());
        descartar();
        throw Norma19Error(
            QStringLiteral("No se puede escribir el fichero %1: %2").arg(QDir::toNativeSeparators(NomFichero), reason));
    }
}

void TDaxNorma19CSB::IniciarFichero()
{
    // Starting again discards an earlier file that was never closed.
    descartar();
    auto file = std::make_unique<QSaveFile>(NomFichero);
    // names and accounts: for the owner's eyes only, also when it replaces a file anyone could
    // read; a file system without owners' modes (a memory stick for the bank) takes it all the same
    if (!platform::openPrivately(*file) && !file->isOpen())
        throw Norma19Error(QStringLiteral("No se puede crear el fichero %1: %2")
                               .arg(QDir::toNativeSeparators(NomFichero), platform::fileFailure(NomFichero, file.get())));
    file_ = std::move(file);
    // Every counter and the party's and debit's fields are reset here, so they must be filled
    // after this call.
    CodigoError = 0;
    ordenantes_ = 0;
    ultimoNIF_.clear();
    ultimoNombre_.clear();
    recibosFich_ = registrosFich_ = pesetasFich_ = centimosFich_ = 0;
    IniciarOrdenante();
    IniciarRecibo();
    // An empty FinLinea defaults to CR LF, encoded when the first record is written.
    if (FinLinea.isEmpty())
        FinLinea = QStringLiteral("\r\n");
    // The prefix fixes the currency of every record of the file, so Euros must be set before this
    // call.
    prefijo_ = Euros ? '5' : '0';
}

void TDaxNorma19CSB::EscribirPresentador()
{
    // The checks run in this order; when ErrorGeneracion throws, the first missing field is the
    // one reported.
    if (NIFPresentador.trimmed().isEmpty())
        ErrorGeneracion(1);
    if (NombrePresentador.trimmed().isEmpty())
        ErrorGeneracion(2);
    if (EntidadPresentador.trimmed().isEmpty())
        ErrorGeneracion(4);
    if (OficinaPresentador.trimmed().isEmpty())
        ErrorGeneracion(5);
    // The presentador record counts in the file's records only; it belongs to no ordering party.
    ++registrosFich_;
    Registro r(prefijo_, "180");
    r.izq(NIFPresentador, 9).ceros(SufijoPresentador, 3).fecha(FechaConfeccion).blancos(6).izq(NombrePresentador, 40)
        .blancos(20).ceros(EntidadPresentador, 4).ceros(OficinaPresentador, 4).blancos(66);
    escribir(r.texto(), 6);
}

void TDaxNorma19CSB::IniciarOrdenante()
{
    recibosOrd_ = registrosOrd_ = pesetasOrd_ = centimosOrd_ = 0;
    NIFOrdenante.clear();
    NombreOrdenante.clear();
    EntidadOrdenante.clear();
    OficinaOrdenante.clear();
    DCOrdenante.clear();
    CuentaOrdenante.clear();
    CodigoProcedimiento = QStringLiteral("01");
}

void TDaxNorma19CSB::EscribirOrdenante()
{
    if (NIFOrdenante.trimmed().isEmpty())
        ErrorGeneracion(10);
    if (NombreOrdenante.trimmed().isEmpty())
        ErrorGeneracion(13);
    if (EntidadOrdenante.trimmed().isEmpty())
        ErrorGeneracion(14);
    if (OficinaOrdenante.trimmed().isEmpty())
        ErrorGeneracion(15);
    if (CuentaOrdenante.trimmed().isEmpty())
        ErrorGeneracion(17);
    ++registrosOrd_;
    ++registrosFich_;
    Registro r(prefijo_, "380");
    // Both the confection date and the charge date go into this record, six digits each.
    r.izq(NIFOrdenante, 9).ceros(SufijoOrdenante, 3).fecha(FechaConfeccion).fecha(FechaCargo).izq(NombreOrdenante, 40)
        .ceros(EntidadOrdenante, 4).ceros(OficinaOrdenante, 4).ceros(DCOrdenante, 2).ceros(CuentaOrdenante, 10)
        .blancos(8).der(CodigoProcedimiento, 2).blancos(64);
    escribir(r.texto(), 18);
}

void TDaxNorma19CSB::IniciarRecibo()
{
    Titular.clear();
    Entidad.clear();
    Oficina.clear();
    DC.clear();
    Cuenta.clear();
    ImportePesetas = 0;
    ImporteEuros = 0;
    ReferenciaInterna.clear();
    for (QString &c : conceptos_)
        c.clear();
    NombreDomicilio.clear();
    Domicilio.clear();
    Plaza.clear();
    CodigoPostal.clear();
}

// Rounds to cents before scaling and llround absorbs the binary error: 12.34 times 100 is
// 1233.999..., giving 1234. A NaN, infinite, negative or over-ten-digit amount is reported invalid
// and counts as 0.
qint64 TDaxNorma19CSB::centimosRecibo(bool *valid) const
{
    const double cents = core::redondea(ImporteEuros, 2) * 100.0;
    *valid = std::isfinite(cents) && cents >= 0 && cents <= double(kMaxImporte);
    return *valid ? qint64(std::llround(cents)) : 0;
}

// The amount of the chosen currency for its field; an amount that does not fit is written as zeros.
qint64 TDaxNorma19CSB::importe(qint64 pesetas, qint64 centimos, bool *valid) const
{
    // Peseta files carry whole units, euro files carry cents.
    const qint64 v = Euros ? centimos : pesetas;
    *valid = cabe(v);
    return *valid ? v : 0;
}

void TDaxNorma19CSB::EscribirRecibo()
{
    // Procedure two takes one 17-character concept line and a named domicile; procedure one takes
    // up to sixteen concept lines and no domicile.
    const bool segundo = Procedimiento == TProcedimiento::prSegundo;
    bool hayDomicilio = false;
    for (const QString *s : {&NombreDomicilio, &Domicilio, &Plaza, &CodigoPostal})
        hayDomicilio = hayDomicilio || !s->trimmed().isEmpty();
    bool conceptosExtra = false;
    for (int i = 1; i < 16; ++i)
        conceptosExtra = conceptosExtra || !conceptos_[i].trimmed().isEmpty();

    bool centimosValidos = false;
    const qint64 centimos = centimosRecibo(&centimosValidos);
    const bool pesetasValidas = cabe(ImportePesetas);

    // These checks run before anything is counted or written, so a throwing ErrorGeneracion leaves
    // the totals without this debit.
    if (Referencia.trimmed().isEmpty())
        ErrorGeneracion(21);
    if (Titular.trimmed().isEmpty())
        ErrorGeneracion(22);
    if (Entidad.trimmed().isEmpty())
        ErrorGeneracion(23);
    if (Oficina.trimmed().isEmpty())
        ErrorGeneracion(24);
    if (Cuenta.trimmed().isEmpty())
        ErrorGeneracion(26);
    // A zero amount gives 27 in pesetas or 28 in euros; a euro amount that does not fit gives
    // ErrorImporte instead of 28.
    if (!Euros && ImportePesetas == 0)
        ErrorGeneracion(27);
    if (Euros && centimosValidos && centimos == 0)
        ErrorGeneracion(28);
    if (Euros ? !centimosValidos : !pesetasValidas)
        ErrorGeneracion(ErrorImporte);
    if (segundo && conceptosExtra)
        ErrorGeneracion(210);
    if (!segundo && hayDomicilio)
        ErrorGeneracion(211);

    // the ordering party and the debit's reference, which every record of the debit starts with
    Registro cabecera;
    // NIF, suffix and reference make the 24 bytes that follow the record code in each record of
    // this debit.
    cabecera.izq(NIFOrdenante, 9).ceros(SufijoOrdenante, 3).izq(Referencia, 12);
    const QByteArray &ordenanteYReferencia = cabecera.texto();
    bool valido = true;
    // With an amount that does not fit, the field is written as ten zeros.
    const qint64 campoImporte = importe(pesetasValidas ? ImportePesetas : 0, centimos, &valido);
    Registro comun(prefijo_, "680");
    comun.bytes(ordenanteYReferencia).izq(Titular, 40).ceros(Entidad, 4).ceros(Oficina, 4).ceros(DC, 2)
        .ceros(Cuenta, 10).ceros(campoImporte, 10).fecha(FechaCargo).izq(ReferenciaInterna, 10);

    // Each record of the debit counts once for the party and once for the file.
    auto contar = [this] {
        ++registrosOrd_;
        ++registrosFich_;
    };
    ++recibosOrd_;
    ++recibosFich_;
    contar();
    // Only a peseta amount that fits is summed; cents are always summed, as 0 when invalid.
    if (pesetasValidas) {
        pesetasOrd_ += ImportePesetas;
        pesetasFich_ += ImportePesetas;
    }
    centimosOrd_ += centimos;
    centimosFich_ += centimos;

    if (!segundo) {
        escribir(comun.izq(conceptos_[0], 40).blancos(8).texto(), 200);
        for (int n = 1; n <= 5; ++n) {
            const QString &a = conceptos_[3 * n - 2], &b = conceptos_[3 * n - 1], &c = conceptos_[3 * n];
            if (a.trimmed().isEmpty() && b.trimmed().isEmpty() && c.trimmed().isEmpty())
                continue;
            contar();
            const char codigo[] = {'6', '8', char('0' + n), '\0'};
            Registro r(prefijo_, codigo);
            r.bytes(ordenanteYReferencia).izq(a, 40).izq(b, 40).izq(c, 40).blancos(14);
            escribir(r.texto(), 200 + n);
        }
    } else {
        escribir(comun.izq(conceptos_[0], 17).blancos(31).texto(), 207);
        // A domicile without its name is reported only after the main record is already written.
        if (hayDomicilio && NombreDomicilio.trimmed().isEmpty())
            ErrorGeneracion(210);
    }
    if (hayDomicilio) {
        contar();
        Registro r(prefijo_, "686");
        r.bytes(ordenanteYReferencia).izq(NombreDomicilio, 40).izq(Domicilio, 40).izq(Plaza, 35)
            .izq(CodigoPostal, 5).blancos(14);
        // The length error code depends on the procedure: 208 in the second, 206 in the first.
        escribir(r.texto(), segundo ? 208 : 206);
    }
    // Clears the debit's fields; Referencia is not among them and stays for the next debit.
    IniciarRecibo();
}

void TDaxNorma19CSB::EscribirTotalOrdenante()
{
    ++registrosOrd_;
    ++registrosFich_;
    ++ordenantes_;
    bool valido = true;
    const qint64 total = importe(pesetasOrd_, centimosOrd_, &valido);
    if (!valido)
        ErrorGeneracion(ErrorImporte);
    Registro r(prefijo_, "880");
    r.izq(NIFOrdenante, 9).ceros(SufijoOrdenante, 3).blancos(72).ceros(total, 10).blancos(6).ceros(recibosOrd_, 10)
        .ceros(registrosOrd_, 10).blancos(38);
    escribir(r.texto(), 30);
    ultimoNIF_ = NIFOrdenante;
    ultimoNombre_ = NombreOrdenante;
    IniciarOrdenante();
}

void TDaxNorma19CSB::CerrarFichero()
{
    // The 980 record counts itself, so the file's record count covers the 180, every 380, every
    // debit record, every 880 and this one.
    ++registrosFich_;
    bool valido = true;
    const qint64 total = importe(pesetasFich_, centimosFich_, &valido);
    if (!valido)
        ErrorGeneracion(ErrorImporte);
    Registro r(prefijo_, "980");
    r.izq(NIFPresentador, 9).ceros(SufijoPresentador, 3).blancos(52).ceros(ordenantes_, 4).blancos(16).ceros(total, 10)
        .blancos(6).ceros(recibosFich_, 10).ceros(registrosFich_, 10).blancos(38);
    escribir(r.texto(), 40);
    if (AlTerminar) {
        // In euros 123456 cents becomes "1234.56", right-justified to ten places as "   1234.56";
        // in pesetas it is the plain number.
        const QString texto = Euros ? QStringLiteral("%1.%2")
                                          .arg(centimosFich_ / 100)
                                          .arg(centimosFich_ % 100, 2, 10, QLatin1Char('0'))
                                          .rightJustified(10, QLatin1Char(' '))
                                    : QString::number(pesetasFich_);
        // The ordering party's data are cleared once its total is written: the last one written is given.
        AlTerminar(*this, ultimoNIF_, ultimoNombre_, texto);
    }
    // commit moves the data onto NomFichero; on failure the QSaveFile is dropped and the target
    // keeps its earlier content.
    if (!file_ || !file_->commit()) {
        const QString reason = platform::fileFailure(NomFichero, file_.get());
        file_.reset();
        throw Norma19Error(
            QStringLiteral("No se puede escribir el fichero %1: %2").arg(QDir::toNativeSeparators(NomFichero), reason));
    }
    file_.reset();
}

} // namespace billing
