#include "comms.h"

#include "core/forms/maildocument.h"

#include "forms/combinarworddlg.h"
#include "forms/maildlg.h"
#include "forms/smsu.h"
#include "smsaccount.h"

#include <QApplication>

namespace comms {

void registerComms(platform::SecretStore *secrets)
{
    if (secrets) {
        setSmsSecretStore(secrets);
        Tdlgmail::setSecretStore(secrets);
    }
    registerSms();
    registerMailMerge();
    // the receipts and invoices send their PDF copies through the e-mail dialog
    core::registerMailDialog([](const core::MailDocument &m) {
        Tdlgmail dlg(QApplication::activeWindow());
        dlg.fill(m);
        dlg.exec();
    });
}

} // namespace comms
