#pragma once
// The bank direct-debit file in the Spanish banks' Norma 19 layout (cuaderno 19): fixed
// records of 162 characters and a line end. The caller fills the presenter, then each
// ordering party and each of its debits, and calls one write per record group; the writer
// fits every field to its width, keeps the counts and totals of the trailer records and
// reports missing data through an error code.
//
// The file is written under a temporary name beside its target and takes its name only
// when `CerrarFichero` finishes it: an error that stops the run, or a writer destroyed
// before closing, leaves the previous file of that name as it was and no partial file.

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class QSaveFile;

namespace billing {

enum class TProcedimiento { prPrimero, prSegundo };

// Raised when an error stops the run, and when the file cannot be created or written.
class Norma19Error : public std::runtime_error {
public:
    explicit Norma19Error(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    QString message() const { return message_; }

private:
    QString message_;
};

// What an error code of the writer means, in Spanish ("falta el titular de la cuenta"...).
QString motivoNorma19(int codigo);

class TDaxNorma19CSB {
public:
    TDaxNorma19CSB();
    ~TDaxNorma19CSB();
    TDaxNorma19CSB(const TDaxNorma19CSB &) = delete;
    TDaxNorma19CSB &operator=(const TDaxNorma19CSB &) = delete;

    // ---- settings
    QString NomFichero = QStringLiteral("CSB19.TXT");
    TProcedimiento Procedimiento = TProcedimiento::prPrimero;
    bool Euros = false; // amounts in euro cents, records starting "5"; otherwise pesetas and "0"
    bool Depura = false; // with no EnCasoError, errors neither stop the run nor close the file
    std::function<void(TDaxNorma19CSB &)> EnCasoError; // every error; the code is in CodigoError

    // ---- presenter
    QString NIFPresentador, SufijoPresentador, NombrePresentador, EntidadPresentador, OficinaPresentador;

    // ---- ordering party
    QString NIFOrdenante, SufijoOrdenante, NombreOrdenante, EntidadOrdenante, OficinaOrdenante, DCOrdenante,
        CuentaOrdenante;
    QString CodigoProcedimiento = QStringLiteral("01");
    QDate FechaConfeccion, FechaCargo;

    // ---- debit
    QString Referencia, Titular, Entidad, Oficina, DC, Cuenta;
    qint64 ImportePesetas = 0;
    double ImporteEuros = 0; // written in cents, rounded half away from zero
    QString ReferenciaInterna;
    QString &Conceptos(int line) { return conceptos_[line - 1]; } // lines 1..16
    QString NombreDomicilio, Domicilio, Plaza, CodigoPostal;

    // ---- control
    int CodigoError = 0;
    // Called by CerrarFichero with the last ordering party's NIF and name and the file total.
    std::function<void(TDaxNorma19CSB &, const QString &nif, const QString &nombre, const QString &total)>
        AlTerminar;
    QString FinLinea; // CR LF when empty at IniciarFichero

    // ---- operations, in the order a caller uses them
    void IniciarFichero();
    void EscribirPresentador();
    void IniciarOrdenante();
    void EscribirOrdenante();
    void IniciarRecibo();
    void EscribirRecibo();
    void EscribirTotalOrdenante();
    void CerrarFichero();

    bool abierto() const { return file_ != nullptr; }

    // Error codes beyond those of the layout checks: an amount below zero or too big for
    // its ten digits (written as zeros).
    static constexpr int ErrorImporte = 29;

private:
    void ErrorGeneracion(int code);
    void escribir(QByteArray &record, int lengthError); // the record's line end is added
    qint64 importe(qint64 pesetas, qint64 centimos, bool *valid) const;
    qint64 centimosRecibo(bool *valid) const;
    void descartar();

    QString conceptos_[16];
    std::unique_ptr<QSaveFile> file_;
    char prefijo_ = '0';
    QString finDe_; // FinLinea, as fin_ holds it in the file's code page
    QByteArray fin_;
    // counts and totals of the current ordering party and of the file
    qint64 ordenantes_ = 0;
    QString ultimoNIF_, ultimoNombre_; // of the last ordering party whose total was written
    qint64 recibosOrd_ = 0, registrosOrd_ = 0, pesetasOrd_ = 0, centimosOrd_ = 0;
    qint64 recibosFich_ = 0, registrosFich_ = 0, pesetasFich_ = 0, centimosFich_ = 0;
};

} // namespace billing
