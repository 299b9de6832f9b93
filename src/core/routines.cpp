#include "routines.h"

#include "engine/values.h"

#include "controls/asker.h"
#include "engine/database.h"
#include "engine/dataset.h"
#include "engine/table.h"
#include "engine/transaction.h"
#include "platform/folders.h"
#include "platform/inifile.h"
#include "platform/settingsfiles.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace core {

using controls::Asker;
using controls::Button;
using controls::Icon;

// ---------------------------------------------------------------- dialogs

bool confirmaborrar()
{
    return Asker::instance().ask(QStringLiteral("¿Seguro que quiere borrar el registro?"), QStringLiteral("Atención"),
                                 Icon::Question, {Button::Yes, Button::No}, Button::No)
           == Button::Yes;
}

bool terminaedicion(int modalResult, engine::DataSet &ds)
{
    if (modalResult == QDialog::Accepted) {
        try {
            ds.post();
        } catch (const engine::Abort &) {
            // The dataset's error handler has already told the user.
            return false;
        } catch (const engine::DbError &e) {
            // Nobody has said anything yet: an Aceptar that silently does nothing would
            // leave the user believing the record was saved. A failure of the database or
            // its server (the connection gone) says first that the record was not saved; the
            // program's own checks and refusals say it in their own words.
            Asker::instance().tell(e.detail().isEmpty()
                                       ? e.message()
                                       : engine::failureText(QStringLiteral("No se ha guardado el registro."), e),
                                   QStringLiteral("Aviso"), Icon::Warning);
            return false;
        } catch (const std::exception &e) {
            Asker::instance().tell(QString::fromUtf8(e.what()), QStringLiteral("Aviso"), Icon::Warning);
            return false;
        }
        return true;
    }
    if (ds.editing() && ds.modified()) {
        const Button b = Asker::instance().ask(QStringLiteral("¿ Cancelar edición ?"), QStringLiteral("Atención"),
                                               Icon::Question, {Button::Yes, Button::No}, Button::Yes);
        if (b != Button::Yes)
            return false;
    }
    ds.cancel();
    return true;
}

bool terminaedicion(QWidget *dialog, engine::DataSet &ds)
{
    const auto *d = qobject_cast<const QDialog *>(dialog);
    return terminaedicion(d ? d->result() : int(QDialog::Rejected), ds);
}

// ---------------------------------------------------------------- datasets

void appendProposing(engine::DataSet &ds, const std::function<void(engine::DataSet &)> &propose)
{
    // set as the record is made, where values do not count as changes
    const engine::DataSet::Notify own = ds.onNewRecord;
    ds.onNewRecord = [&own, &propose](engine::DataSet &d) {
        if (own)
            own(d);
        if (propose)
            propose(d);
    };
    try {
        ds.append();
    } catch (...) {
        ds.onNewRecord = own;
        throw;
    }
    ds.onNewRecord = own;
}

void reposicionar(engine::DataSet &ds)
{
    if (!ds.active() || !ds.eof())
        return;
    ds.prior();
    ds.next();
    if (ds.eof())
        ds.prior();
}

// ---------------------------------------------------------------- numbers

double redondea(double value, int decimals) { return engine::roundHalfAway(value, decimals); }

namespace {

// The code in its shortest decimal form: 5 gives "5", 12.5 gives "12.5".
QString codeText(double code)
{
    if (std::isfinite(code) && code == std::trunc(code) && std::fabs(code) < 1e15)
        return QString::number(static_cast<qint64>(code));
    return QString::number(code, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QString calculasubcuenta(double code, const QString &caja)
{
    QString c = caja;
    while (!c.isEmpty() && c.back().isSpace()) // blanks at the end are not part of the code
        c.chop(1);
    longcaja = int(c.size());
    const QString result = QStringLiteral("43") + rellenaceros(codeText(code), longcaja - 2);
    return result.left(255);
}

QString calculasubcuenta(double code, engine::Database &db)
{
    // PARAMS holds a single record.
    engine::Table params(db, QStringLiteral("PARAMS.DB"));
    params.open();
    QString caja;
    if (!params.isEmpty()) {
        params.first();
        caja = params.field(QStringLiteral("CAJA")).asString();
    }
    return calculasubcuenta(code, caja);
}

// ---------------------------------------------------------------- tab order

bool controlanterior(QWidget *edit, const QString &name)
{
    if (!edit)
        return false;
    QWidget *win = edit->window();
    // Walk the window's focus chain: every widget of the window in tab order.
    bool named = false;
    for (QWidget *w = win->nextInFocusChain(); w && w != win; w = w->nextInFocusChain()) {
        if (w->window() != win)
            continue;
        if (w == edit)
            return named;
        if (w->objectName() == name)
            named = true;
    }
    return false; // the edit is not in its window's tab order
}

// ---------------------------------------------------------------- folders and files

QString directoriowindows()
{
    // The settings files live where the platform layer keeps them: the user's
    // configuration folder for Kestrova, or the folder named by KESTROVA_CONFIG_DIR.
    const QString dir = platform::folders::configFolder();
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

QStringList listaficheros(const QString &pathOrMask)
{
    // Masks are written with either separator.
    QString p = pathOrMask;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString folder;
    QString mask;
    if (p.endsWith(QLatin1Char('/'))) {
        folder = p;
        mask = QStringLiteral("*");
    } else {
        const int slash = int(p.lastIndexOf(QLatin1Char('/')));
        folder = slash >= 0 ? p.left(slash + 1) : QStringLiteral(".");
        mask = p.mid(slash + 1);
        if (mask == QLatin1String("*.*")) // every file, with or without an extension
            mask = QStringLiteral("*");
    }
    if (mask.isEmpty() || folder.isEmpty())
        return {};
    QDir dir(folder);
    if (!dir.exists())
        return {};
    // Files only (no folders), no hidden or system entries; letter case ignored as on
    // the shared Windows folders the masks were written for.
    return dir.entryList(QStringList{mask}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

QString carpetaimagenes()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    return QDir::cleanPath(dir);
}

// ---------------------------------------------------------------- IBAN

bool solodigitos(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString rellenaceros(const QString &text, int n)
{
    if (text.size() >= n)
        return text;
    return QString(n - text.size(), QLatin1Char('0')) + text;
}

int modulo97(const QString &digits)
{
    if (!solodigitos(digits))
        throw std::invalid_argument("modulo97: not a digit string");
    int rest = 0;
    for (const QChar c : digits)
        rest = (rest * 10 + (c.unicode() - '0')) % 97;
    return rest;
}

QString calculaiban(const QString &entidad, const QString &oficina, const QString &dc, const QString &cuenta)
{
    if (!solodigitos(entidad + oficina + dc + cuenta))
        return QString();
    // A longer part is not a Spanish account: its IBAN would carry wrong check digits.
    if (entidad.size() > 4 || oficina.size() > 4 || dc.size() > 2 || cuenta.size() > 10)
        return QString();
    const QString e = rellenaceros(entidad, 4);
    const QString o = rellenaceros(oficina, 4);
    const QString d = rellenaceros(dc, 2);
    const QString c = rellenaceros(cuenta, 10);
    // "1428" is "ES" in letters-as-numbers, "00" the provisional check digits.
    const int check = 98 - modulo97(e + o + d + c + QStringLiteral("142800"));
    return QStringLiteral("ES%1 %2 %3 %4%5 %6 %7")
        .arg(check, 2, 10, QLatin1Char('0'))
        .arg(e, o, d, c.left(2), c.mid(2, 4), c.mid(6, 4));
}

// ---------------------------------------------------------------- age

int calculaedad(const QDate &birth, const QDate &today)
{
    if (!birth.isValid() || !today.isValid() || birth > today)
        return -1;
    int years = today.year() - birth.year();
    // Compare month and day as "mmdd": 29 February is reached on 1 March of an
    // ordinary year, a birthday falling today counts as reached.
    if (today.month() * 100 + today.day() < birth.month() * 100 + birth.day())
        --years;
    return years;
}

// ---------------------------------------------------------------- form style

void leeestilo()
{
    try {
        const QString dir = directoriowindows();
        if (dir.isEmpty())
            return;
        const platform::SettingsFiles files(dir);
        QFile f(files.formsIniPath());
        if (!f.exists()) {
            estiloform.clear(); // no file: the default, no style
            return;
        }
        if (!f.open(QIODevice::ReadOnly))
            return; // cannot be read: the style stays as it was
        f.close();
        estiloform = platform::readFormStyle(files.formsIni());
    } catch (...) {
        // a style that cannot be read leaves the current one
    }
}

QString nombremes(int month)
{
    static const char *const names[] = {"ENERO", "FEBRERO", "MARZO",      "ABRIL",   "MAYO",      "JUNIO",
                                        "JULIO", "AGOSTO",  "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
}

} // namespace core
