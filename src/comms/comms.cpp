#include "comms.h"

#include "forms/combinarworddlg.h"
#include "forms/maildlg.h"
#include "forms/smsu.h"
#include "smsaccount.h"

namespace comms {

void registerComms(platform::SecretStore *secrets)
{
    if (secrets) {
        setSmsSecretStore(secrets);
        Tdlgmail::setSecretStore(secrets);
    }
    registerSms();
    registerMailMerge();
}

} // namespace comms
