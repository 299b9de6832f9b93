/*
 * Reads and writes the printer and list-paper settings of the program INI file. Readers fall back
 * to defaults, and writers copy each value into its program-wide variable once it has been
 * written. escribeImpresoras and escribePapel both check the paper with compruebaPapel before any
 * write, so a bad custom size leaves the file untouched. On failure escrito puts the INI file's
 * last error into the caller's message.
 */
#include "printsettings.h"

#include "core/datamodule/globals.h"
#include "platform/inifile.h"

namespace core {

namespace {

const QString kListados = QStringLiteral("Listados");

// Accepts only a whole number from 1 to 999 after trimming, so " 210 " gives 210 while "0", "1000"
// or "21.5" are refused. `out` is left alone when the text is refused.
bool medida(const QString &text, int *out)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < 1 || v > 999)
        return false;
    *out = v;
    return true;
}

// Passes `ok` through unchanged, so calls can be chained; `error` may be null.
bool escrito(platform::IniFile &ini, bool ok, QString *error)
{
    if (!ok && error)
        *error = QStringLiteral("No se puede guardar la configuración: ") + ini.lastError();
    return ok;
}

} // namespace

PapelListados leePapel(const platform::IniFile &ini)
{
    PapelListados p;
    p.papel = ini.readInteger(kListados, QStringLiteral("Papel"), 0);
    // An out-of-range stored value such as 5 or -1 is read as 0.
    if (p.papel < 0 || p.papel > 2)
        p.papel = 0;
    // For any paper but 2 the width and height keep the struct's defaults and are not read.
    if (p.papel == 2) {
        p.ancho = ini.readString(kListados, QStringLiteral("Ancho"), QStringLiteral("210"));
        p.alto = ini.readString(kListados, QStringLiteral("Alto"), QStringLiteral("297"));
    }
    return p;
}

QString compruebaPapel(const PapelListados &p)
{
    int v = 0;
    // Both measures share `v` because only their validity matters here.
    if (p.papel == 2 && (!medida(p.ancho, &v) || !medida(p.alto, &v)))
        return QStringLiteral("El ancho y el alto del papel deben ser un número de milímetros entre 1 y 999");
    return QString();
}

bool escribePapel(platform::IniFile &ini, const PapelListados &p, QString *error)
{
    const QString bad = compruebaPapel(p);
    if (!bad.isEmpty()) {
        if (error)
            *error = bad;
        return false;
    }
    if (!escrito(ini, ini.writeInteger(kListados, QStringLiteral("Papel"), p.papel), error))
        return false;
    // The variable is set as soon as "Papel" is written, before the sizes, so it can change even
    // when a size write then fails.
    papellist = p.papel;
    if (p.papel == 2) {
        int ancho = 0, alto = 0;
        // Return values are ignored because compruebaPapel has already accepted both texts.
        medida(p.ancho, &ancho);
        medida(p.alto, &alto);
        if (!escrito(ini, ini.writeString(kListados, QStringLiteral("Ancho"), p.ancho.trimmed()), error)
            || !escrito(ini, ini.writeString(kListados, QStringLiteral("Alto"), p.alto.trimmed()), error))
            return false;
        ancholist = ancho;
        altolist = alto;
    }
    return true;
}

ImpresorasIni leeImpresoras(const platform::IniFile &ini)
{
    ImpresorasIni s;
    const QString imp = QStringLiteral("Impresoras"), tic = QStringLiteral("Tickets");
    s.facturas = ini.readString(imp, QStringLiteral("Facturas"));
    s.listados = ini.readString(imp, QStringLiteral("Listados"));
    s.tickets = ini.readString(imp, QStringLiteral("Tickets"));
    s.fuenteControl = ini.readString(tic, QStringLiteral("Fuente Control"));
    s.abrirCajon = ini.readString(tic, QStringLiteral("Abrir Cajon"));
    s.cortarPapel = ini.readString(tic, QStringLiteral("Cortar Papel"));
    s.papel = leePapel(ini);
    s.visualizar = ini.readBool(QStringLiteral("Impresion"), QStringLiteral("Visualizar"), false);
    s.borrador = ini.readBool(QStringLiteral("Impresion"), QStringLiteral("Borrador"), false);
    return s;
}

bool escribeImpresoras(platform::IniFile &ini, const ImpresorasIni &s, QString *error)
{
    const QString bad = compruebaPapel(s.papel);
    if (!bad.isEmpty()) {
        if (error)
            *error = bad;
        return false;
    }
    const QString imp = QStringLiteral("Impresoras"), tic = QStringLiteral("Tickets");
    // The && chain stops at the first write that fails, so later keys are skipped and `ok` is
    // false.
    const bool ok = ini.writeString(imp, QStringLiteral("Facturas"), s.facturas)
                    && ini.writeString(imp, QStringLiteral("Listados"), s.listados)
                    && ini.writeString(imp, QStringLiteral("Tickets"), s.tickets)
                    && ini.writeString(tic, QStringLiteral("Fuente Control"), s.fuenteControl)
                    && ini.writeString(tic, QStringLiteral("Abrir Cajon"), s.abrirCajon)
                    && ini.writeString(tic, QStringLiteral("Cortar Papel"), s.cortarPapel);
    if (!escrito(ini, ok, error))
        return false;
    // The printer variables change only after all six writes succeed; the ticket texts have no
    // variable set here.
    impfacturas = s.facturas;
    implistados = s.listados;
    imptickets = s.tickets;
    // Checks the paper a second time; it passed above, so only a write failure can stop it here.
    if (!escribePapel(ini, s.papel, error))
        return false;
    if (!escrito(ini, ini.writeBool(QStringLiteral("Impresion"), QStringLiteral("Visualizar"), s.visualizar), error))
        return false;
    imprvisual = s.visualizar;
    if (!escrito(ini, ini.writeBool(QStringLiteral("Impresion"), QStringLiteral("Borrador"), s.borrador), error))
        return false;
    imprborrador = s.borrador;
    return true;
}

} // namespace core
