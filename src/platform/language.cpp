#include "language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace platform {

bool useSpanish()
{
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    QLocale::setDefault(spanish);
    // the desktop's own file and colour dialogs would speak the desktop's language
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    // installed once per application, however often this is called
    static QPointer<QTranslator> qt;
    if (qt)
        return true;
    auto *t = new QTranslator(app);
    if (!t->load(spanish, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    qt = t;
    return true;
}

} // namespace platform
