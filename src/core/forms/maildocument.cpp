/*
 * Builds the subject and body of an e-mail that carries a receipt or an invoice. Also holds one
 * registered callback that runs the e-mail dialog with such a message.
 */
#include "maildocument.h"

namespace core {

namespace {

// Empty until registerMailDialog is called; each later registration replaces the callback.
std::function<void(const MailDocument &)> &mailDialog()
{
    static std::function<void(const MailDocument &)> run;
    return run;
}

} // namespace

MailDocument mensajeDocumento(Documento d, const QString &numero, const QString &de, const QString &para,
                              const QString &fichero, const QString &centro)
{
    const bool recibo = d == Documento::Recibo;
    MailDocument m;
    m.de = de;
    m.para = para;
    m.fichero = fichero;
    // Example: an invoice with numero "25" gets the subject "FRA Nº 25" and the body line "nuestra
    // Factura nº 25".
    m.asunto = (recibo ? QStringLiteral("RECIBO Nº ") : QStringLiteral("FRA Nº ")) + numero;
    m.texto = QStringLiteral("Apreciado Sres:\r\nEn el fichero adjunto les remitimos ")
              + (recibo ? QStringLiteral("nuestro Recibo nº ") : QStringLiteral("nuestra Factura nº ")) + numero
              + QStringLiteral("\r\n\r\nReciban un cordial saludo\r\n") + centro;
    return m;
}

void registerMailDialog(std::function<void(const MailDocument &)> run) { mailDialog() = std::move(run); }

bool hasMailDialog() { return bool(mailDialog()); }

bool enviarPorEmail(const MailDocument &m)
{
    // With no dialog registered, nothing runs and the result is false. True only means that the
    // dialog ran.
    if (!mailDialog())
        return false;
    mailDialog()(m);
    return true;
}

} // namespace core
