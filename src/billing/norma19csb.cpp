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

constexpr int kAncho = 162;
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
    return out.trimmed();
}

// Left-aligned, padded with blanks.
QString izq(const QString &v, int width) { return limpio(v).left(width).leftJustified(width, QLatin1Char(' ')); }
// Right-aligned, padded on the left with zeros.
QString ceros(const QString &v, int width)
{
    return limpio(v).left(width).rightJustified(width, QLatin1Char('0'));
}
QString ceros(qint64 v, int width) { return ceros(QString::number(v), width); }
// Right-aligned, padded on the left with blanks.
QString der(const QString &v, int width) { return limpio(v).left(width).rightJustified(width, QLatin1Char(' ')); }
QString blancos(int width) { return QString(width, QLatin1Char(' ')); }
// A date as ddMMyy (zeros when there is none), written digit by digit: a remittance writes
// one for each of its debits.
QString fecha(const QDate &d)
{
    if (!d.isValid() || d.year() < 0)
        return ceros(d.isValid() ? d.toString(QStringLiteral("ddMMyy")) : QString(), 6);
    const int partes[] = {d.day(), d.month(), d.year() % 100};
    QString out(6, QLatin1Char('0'));
    for (int i = 0; i < 3; ++i) {
        out[2 * i] = QLatin1Char(char('0' + partes[i] / 10));
        out[2 * i + 1] = QLatin1Char(char('0' + partes[i] % 10));
    }
    return out;
}

bool cabe(qint64 v) { return v >= 0 && v <= kMaxImporte; }

} // namespace

QString motivoNorma19(int codigo)
{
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
TDaxNorma19CSB::~TDaxNorma19CSB() { descartar(); }

void TDaxNorma19CSB::descartar()
{
    if (file_) {
        file_->cancelWriting();
        file_.reset();
    }
}

void TDaxNorma19CSB::ErrorGeneracion(int code)
{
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

void TDaxNorma19CSB::escribir(const QString &record, int lengthError)
{
    if (!file_)
        throw Norma19Error(QStringLiteral("Error en la generación del fichero: el fichero no está abierto"));
    const QByteArray fin = platform::winlatin::encode(FinLinea);
    const QByteArray bytes = platform::winlatin::encode(record) + fin;
    if (bytes.size() != kAncho + fin.size())
        ErrorGeneracion(lengthError);
    if (file_ && file_->write(bytes) != bytes.size()) {
        const QString reason = platform::fileFailure(NomFichero, file_.get());
        descartar();
        throw Norma19Error(
            QStringLiteral("No se puede escribir el fichero %1: %2").arg(QDir::toNativeSeparators(NomFichero), reason));
    }
}

void TDaxNorma19CSB::IniciarFichero()
{
    descartar();
    auto file = std::make_unique<QSaveFile>(NomFichero);
    // names and accounts: for the owner's eyes only, also when it replaces a file anyone could
    // read; a file system without owners' modes (a memory stick for the bank) takes it all the same
    if (!platform::openPrivately(*file) && !file->isOpen())
        throw Norma19Error(QStringLiteral("No se puede crear el fichero %1: %2")
                               .arg(QDir::toNativeSeparators(NomFichero), platform::fileFailure(NomFichero, file.get())));
    file_ = std::move(file);
    CodigoError = 0;
    ordenantes_ = 0;
    ultimoNIF_.clear();
    ultimoNombre_.clear();
    recibosFich_ = registrosFich_ = pesetasFich_ = centimosFich_ = 0;
    IniciarOrdenante();
    IniciarRecibo();
    if (FinLinea.isEmpty())
        FinLinea = QStringLiteral("\r\n");
    prefijo_ = Euros ? QStringLiteral("5") : QStringLiteral("0");
}

void TDaxNorma19CSB::EscribirPresentador()
{
    if (NIFPresentador.trimmed().isEmpty())
        ErrorGeneracion(1);
    if (NombrePresentador.trimmed().isEmpty())
        ErrorGeneracion(2);
    if (EntidadPresentador.trimmed().isEmpty())
        ErrorGeneracion(4);
    if (OficinaPresentador.trimmed().isEmpty())
        ErrorGeneracion(5);
    ++registrosFich_;
    escribir(prefijo_ + QStringLiteral("180") + izq(NIFPresentador, 9) + ceros(SufijoPresentador, 3)
                 + fecha(FechaConfeccion) + blancos(6) + izq(NombrePresentador, 40) + blancos(20)
                 + ceros(EntidadPresentador, 4) + ceros(OficinaPresentador, 4) + blancos(66),
             6);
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
    escribir(prefijo_ + QStringLiteral("380") + izq(NIFOrdenante, 9) + ceros(SufijoOrdenante, 3)
                 + fecha(FechaConfeccion) + fecha(FechaCargo) + izq(NombreOrdenante, 40)
                 + ceros(EntidadOrdenante, 4) + ceros(OficinaOrdenante, 4) + ceros(DCOrdenante, 2)
                 + ceros(CuentaOrdenante, 10) + blancos(8) + der(CodigoProcedimiento, 2) + blancos(64),
             18);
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

qint64 TDaxNorma19CSB::centimosRecibo(bool *valid) const
{
    const double cents = core::redondea(ImporteEuros, 2) * 100.0;
    *valid = std::isfinite(cents) && cents >= 0 && cents <= double(kMaxImporte);
    return *valid ? qint64(std::llround(cents)) : 0;
}

// The amount field of the chosen currency; an amount that does not fit is written as zeros.
QString TDaxNorma19CSB::importe(qint64 pesetas, qint64 centimos, bool *valid) const
{
    const qint64 v = Euros ? centimos : pesetas;
    *valid = cabe(v);
    return ceros(*valid ? v : 0, 10);
}

void TDaxNorma19CSB::EscribirRecibo()
{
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

    const QString cabecera = izq(NIFOrdenante, 9) + ceros(SufijoOrdenante, 3) + izq(Referencia, 12);
    bool valido = true;
    const QString campoImporte = importe(pesetasValidas ? ImportePesetas : 0, centimos, &valido);
    const QString comun = prefijo_ + QStringLiteral("680") + cabecera + izq(Titular, 40) + ceros(Entidad, 4)
        + ceros(Oficina, 4) + ceros(DC, 2) + ceros(Cuenta, 10) + campoImporte + fecha(FechaCargo)
        + izq(ReferenciaInterna, 10);

    auto contar = [this] {
        ++registrosOrd_;
        ++registrosFich_;
    };
    ++recibosOrd_;
    ++recibosFich_;
    contar();
    if (pesetasValidas) {
        pesetasOrd_ += ImportePesetas;
        pesetasFich_ += ImportePesetas;
    }
    centimosOrd_ += centimos;
    centimosFich_ += centimos;

    if (!segundo) {
        escribir(comun + izq(conceptos_[0], 40) + blancos(8), 200);
        for (int n = 1; n <= 5; ++n) {
            const QString &a = conceptos_[3 * n - 2], &b = conceptos_[3 * n - 1], &c = conceptos_[3 * n];
            if (a.trimmed().isEmpty() && b.trimmed().isEmpty() && c.trimmed().isEmpty())
                continue;
            contar();
            escribir(prefijo_ + QStringLiteral("68") + QString::number(n) + cabecera + izq(a, 40) + izq(b, 40)
                         + izq(c, 40) + blancos(14),
                     200 + n);
        }
    } else {
        escribir(comun + izq(conceptos_[0], 17) + blancos(31), 207);
        if (hayDomicilio && NombreDomicilio.trimmed().isEmpty())
            ErrorGeneracion(210);
    }
    if (hayDomicilio) {
        contar();
        escribir(prefijo_ + QStringLiteral("686") + cabecera + izq(NombreDomicilio, 40) + izq(Domicilio, 40)
                     + izq(Plaza, 35) + izq(CodigoPostal, 5) + blancos(14),
                 segundo ? 208 : 206);
    }
    IniciarRecibo();
}

void TDaxNorma19CSB::EscribirTotalOrdenante()
{
    ++registrosOrd_;
    ++registrosFich_;
    ++ordenantes_;
    bool valido = true;
    const QString total = importe(pesetasOrd_, centimosOrd_, &valido);
    if (!valido)
        ErrorGeneracion(ErrorImporte);
    escribir(prefijo_ + QStringLiteral("880") + izq(NIFOrdenante, 9) + ceros(SufijoOrdenante, 3) + blancos(72)
                 + total + blancos(6) + ceros(recibosOrd_, 10) + ceros(registrosOrd_, 10) + blancos(38),
             30);
    ultimoNIF_ = NIFOrdenante;
    ultimoNombre_ = NombreOrdenante;
    IniciarOrdenante();
}

void TDaxNorma19CSB::CerrarFichero()
{
    ++registrosFich_;
    bool valido = true;
    const QString total = importe(pesetasFich_, centimosFich_, &valido);
    if (!valido)
        ErrorGeneracion(ErrorImporte);
    escribir(prefijo_ + QStringLiteral("980") + izq(NIFPresentador, 9) + ceros(SufijoPresentador, 3)
                 + blancos(52) + ceros(ordenantes_, 4) + blancos(16) + total + blancos(6)
                 + ceros(recibosFich_, 10) + ceros(registrosFich_, 10) + blancos(38),
             40);
    if (AlTerminar) {
        const QString texto = Euros ? QStringLiteral("%1.%2")
                                          .arg(centimosFich_ / 100)
                                          .arg(centimosFich_ % 100, 2, 10, QLatin1Char('0'))
                                          .rightJustified(10, QLatin1Char(' '))
                                    : QString::number(pesetasFich_);
        // The ordering party's data are cleared once its total is written: the last one written is given.
        AlTerminar(*this, ultimoNIF_, ultimoNombre_, texto);
    }
    if (!file_ || !file_->commit()) {
        const QString reason = platform::fileFailure(NomFichero, file_.get());
        file_.reset();
        throw Norma19Error(
            QStringLiteral("No se puede escribir el fichero %1: %2").arg(QDir::toNativeSeparators(NomFichero), reason));
    }
    file_.reset();
}

} // namespace billing
