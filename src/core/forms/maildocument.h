#pragma once
// Sending a document by e-mail from any screen: the caller writes the document to a PDF file,
// fills sender, recipient, subject, text and attachment, and the e-mail dialog (part of the
// communications subsystem, which registers it) runs modally with them.

#include <QString>
#include <functional>

namespace core {

struct MailDocument {
    QString de, para, asunto, texto, fichero;
};

enum class Documento { Recibo, Factura };

// The message of a receipt ("RECIBO Nº n") or an invoice ("FRA Nº n") sent as an attachment:
// a greeting, the document and its number, a blank line, the farewell and the centre's name,
// lines ended by CR LF.
MailDocument mensajeDocumento(Documento d, const QString &numero, const QString &de, const QString &para,
                              const QString &fichero, const QString &centro);

void registerMailDialog(std::function<void(const MailDocument &)> run);
bool hasMailDialog();
// Runs the e-mail dialog with the message; false when the program has none.
bool enviarPorEmail(const MailDocument &m);

} // namespace core
