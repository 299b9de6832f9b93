#include "application.h"

#include "controls/asker.h"
#include "engine/transaction.h"

namespace core {

KestrovaApplication::KestrovaApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool KestrovaApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        tellUncaught(e);
    }
    return false;
}

void KestrovaApplication::tellUncaught(const std::exception &e)
{
    // a silent abort has nothing to say: its handler has already spoken
    const QString reason = engine::failureReason(e);
    if (!reason.isEmpty())
        controls::Asker::instance().tell(reason, QStringLiteral("Kestrova"), controls::Icon::Critical);
}

} // namespace core
