#include "application.h"

#include "controls/asker.h"
#include "engine/errors.h"

namespace core {

KestrovaApplication::KestrovaApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool KestrovaApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const engine::Abort &) {
        // a handler has already spoken
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(e.message(), QStringLiteral("Kestrova"), controls::Icon::Critical);
    } catch (const std::exception &e) {
        controls::Asker::instance().tell(QString::fromUtf8(e.what()), QStringLiteral("Kestrova"),
                                         controls::Icon::Critical);
    }
    return false;
}

} // namespace core
