#pragma once
// The checks and wording of sending a document by e-mail, before the message goes to the
// chosen sender.

#include "platform/mailsender.h"

namespace comms {

// The text shown when a message cannot be sent.
QString mailFailure(const QString &reason);

// Checks the message, fills in the subject and text that may be missing, and sends it.
// Raises MailError whose reason() is the whole message ("Imposible enviar email...").
void sendDocumentMail(platform::MailMessage m, platform::MailSender &sender);

} // namespace comms
