/*
 * Holds the program's fixed menu and side-bar tables and the caption lookup that joins them.
 * menuEntries lists each main menu entry with its submenu path, caption, way of opening and
 * target. sideGroups lists the side-bar groups, whose items name a menu entry by its caption
 * instead of repeating its target. findMenuEntry turns such a caption back into the entry, so a
 * side-bar item resolves only while its second string equals a menu caption character for
 * character, with case, accents and spaces included. Both tables are built once, on first call,
 * and live until the program ends.
 */
#include "menutable.h"

#include "platform/programs.h"

namespace core {

namespace {
// This path and the next are two levels deep, under the "Ficheros" path that kFich names, with "/"
// between the levels as MenuEntry.path expects.
const QString kMaestros = QStringLiteral("Ficheros/Maestros");
const QString kAux = QStringLiteral("Ficheros/Auxiliares");
const QString kFich = QStringLiteral("Ficheros");
// These are top-level paths with no "/". Keeping each path as one constant means every entry of
// that submenu carries exactly the same string.
const QString kBonos = QStringLiteral("Bonos");
const QString kCobros = QStringLiteral("Cobros socios");
const QString kCaja = QStringLiteral("Caja diaria");
const QString kCompras = QStringLiteral("Compras");
const QString kVentas = QStringLiteral("Ventas");
const QString kInformes = QStringLiteral("Informes");
const QString kUtil = QStringLiteral("Utilidades");
} // namespace

// Returns a reference to a function-local static, so the list is built on the first call and C++
// makes that initialisation happen once, even across threads. Pointers into the list, such as
// those findMenuEntry returns, stay valid for the rest of the program.
const QList<MenuEntry> &menuEntries()
{
    using H = OpenHow;
    // Each row is path, caption, how to open, target. Browse, Dialog, Modal and Form rows name a
    // screen class and Shell rows a file name. The Separator, Close and Nothing rows carry an
    // empty target. The only empty path, on "Planning", marks a top-level item. The "Obtener
    // imagenes" target comes from a platform constant read as Latin-1.
    static const QList<MenuEntry> entries = {
        {kMaestros, QStringLiteral("Socios"), H::Browse, QStringLiteral("Tbrwalum1")},
        {kMaestros, QStringLiteral("Profesores"), H::Browse, QStringLiteral("Tbrwprof")},
        {kMaestros, QStringLiteral("Socios de baja"), H::Browse, QStringLiteral("Tbrwbajas")},
        {kMaestros, QStringLiteral("Precios actividades"), H::Browse, QStringLiteral("Tbrwprec")},
        {kMaestros, QStringLiteral("Actividades - Clases"), H::Browse, QStringLiteral("Tbrwacti")},
        {kMaestros, QStringLiteral("Entidades bancarias"), H::Browse, QStringLiteral("Tbrwentidades")},
        {kMaestros, QStringLiteral("Rutinas"), H::Browse, QStringLiteral("Tbrwrutina")},
        {kMaestros, QStringLiteral("Ejercicios"), H::Browse, QStringLiteral("Tbrwejer")},
        {kMaestros, QStringLiteral("Formas de pago"), H::Browse, QStringLiteral("Tbrwfpag")},
        {kMaestros, QStringLiteral("Cuentas contables"), H::Browse, QStringLiteral("Tbrwcuent")},
        {kMaestros, QStringLiteral("Conceptos gastos "), H::Browse, QStringLiteral("Tbrwcongi")},
        {kMaestros, QStringLiteral("Grupos actividades"), H::Browse, QStringLiteral("Tbrwgrupos")},
        {kAux, QStringLiteral("Motivos de alta"), H::Browse, QStringLiteral("Tbrwaltas")},
        {kAux, QStringLiteral("Motivos de baja"), H::Browse, QStringLiteral("Tbrwbajass")},
        {kAux, QStringLiteral("Tipos de socios"), H::Browse, QStringLiteral("Tbrwtiposoc")},
        {kAux, QStringLiteral("Tipos de profesiones"), H::Browse, QStringLiteral("Tbrwtipoprof")},
        {kAux, QStringLiteral("Definir medidas"), H::Dialog, QStringLiteral("Tdlgdefmed")},
        {kAux, QStringLiteral("Pesos y medidas"), H::Browse, QStringLiteral("Tbrwmedida")},
        {kAux, QStringLiteral("Entrenamientos socios"), H::Browse, QStringLiteral("Tbrwentre")},
        {kAux, QStringLiteral("Taquillas"), H::Browse, QStringLiteral("Tbrwtaquilla")},
        {kAux, QStringLiteral("Tipos de contactos"), H::Browse, QStringLiteral("Tbrwtipocon")},
        {kAux, QStringLiteral("Plantillas SMS"), H::Browse, QStringLiteral("Tbrwpsms")},
        {kFich, QStringLiteral("Contactos"), H::Browse, QStringLiteral("Tbrwcontacto")},
        {kFich, QStringLiteral("Datos empresa"), H::Dialog, QStringLiteral("Tempresadlg1")},
        {kFich, QStringLiteral("-"), H::Separator, QString()},
        {kFich, QStringLiteral("Acerca de ..."), H::Modal, QStringLiteral("TAboutForm")},
        {kFich, QStringLiteral("Finalizar"), H::Close, QString()},
        {QString(), QStringLiteral("Planning"), H::Shell, QStringLiteral("planning.exe")},
        {kBonos, QStringLiteral("Definición bonos"), H::Browse, QStringLiteral("Tbrwbonos")},
        {kBonos, QStringLiteral("Bonos socios"), H::Nothing, QString()},
        {kBonos, QStringLiteral("-"), H::Separator, QString()},
        {kBonos, QStringLiteral("Acceso socios con bonos"), H::Dialog, QStringLiteral("Tdlgaccesobonos")},
        {kCobros, QStringLiteral("Generar recibo cobro efectivo"), H::Modal, QStringLiteral("Tdlggens")},
        {kCobros, QStringLiteral("Generar recibos domiciliaciones"), H::Modal, QStringLiteral("Tdlggenab")},
        {kCobros, QStringLiteral("Preparar remesa domiciliaciones"), H::Modal, QStringLiteral("Tremesadlga")},
        {kCobros, QStringLiteral("Mantenimiento remesa"), H::Browse, QStringLiteral("Tbrwremesaa")},
        {kCobros, QStringLiteral("Mantenimiento recibos"), H::Browse, QStringLiteral("Tbrwreci")},
        {kCobros, QStringLiteral("Cobros pendientes"), H::Browse, QStringLiteral("Tbrwpena")},
        {kCobros, QStringLiteral("Borrar recibos"), H::Modal, QStringLiteral("Tdlgborrarrecibos")},
        {kCobros, QStringLiteral("-"), H::Separator, QString()},
        {kCobros, QStringLiteral("Impresión de recibos"), H::Modal, QStringLiteral("Tprnrecibodlg")},
        {kCaja, QStringLiteral("Movimientos de caja"), H::Browse, QStringLiteral("Tbrwcaixa")},
        {kCaja, QStringLiteral("Cierre de caja"), H::Form, QStringLiteral("Tdlgcierrecaj")},
        {kCompras, QStringLiteral("Proveedores"), H::Browse, QStringLiteral("Tbrwprov")},
        {kCompras, QStringLiteral("Artículos - Material deportivo"), H::Browse, QStringLiteral("Tbrwart")},
        {kCompras, QStringLiteral("Familias"), H::Browse, QStringLiteral("Tbrwfam")},
        {kCompras, QStringLiteral("Marcas"), H::Browse, QStringLiteral("Tbrwmarca")},
        {kCompras, QStringLiteral("Albaranes de compra"), H::Browse, QStringLiteral("Tbrwcom")},
        {kCompras, QStringLiteral("Registro de compras - ingresos"), H::Browse, QStringLiteral("Tbrwfrasprov")},
        {kVentas, QStringLiteral("Albaranes de Venta"), H::Browse, QStringLiteral("Tbrwalb")},
        {kVentas, QStringLiteral("Facturas de Venta"), H::Browse, QStringLiteral("Tbrwfcli")},
        {kVentas, QStringLiteral("Ventas Contado"), H::Dialog, QStringLiteral("Tdlgvar")},
        {kVentas, QStringLiteral("Clientes"), H::Browse, QStringLiteral("Tbrwcli")},
        {kInformes, QStringLiteral("Informes Predefinidos"), H::Modal, QStringLiteral("Tdlginformes")},
        {kInformes, QStringLiteral("Generador de Informes"), H::Browse, QStringLiteral("Tbrwreport")},
        {kUtil, QStringLiteral("Cambio códigos socios"), H::Dialog, QStringLiteral("Tdlgcambio")},
        {kUtil, QStringLiteral("Reorganizar archivos"), H::Form, QStringLiteral("Tdlgregen")},
        {kUtil, QStringLiteral("Combinar correspondencia"), H::Form, QStringLiteral("Tcombinarworddlg")},
        {kUtil, QStringLiteral("Calcular letra NIF"), H::Modal, QStringLiteral("Tdlgcalculanif")},
        {kUtil, QStringLiteral("Calcular intereses"), H::Modal, QStringLiteral("Tcalcinterdlg")},
        {kUtil, QStringLiteral("Configurar Impresoras"), H::Dialog, QStringLiteral("Tdlgimp")},
        {kUtil, QStringLiteral("Conversor Euro"), H::Form, QStringLiteral("Tfeuro")},
        {kUtil, QStringLiteral("Avisos cumpleaños"), H::Dialog, QStringLiteral("Tdlgselcumple")},
        {kUtil, QStringLiteral("Control horas profesores"), H::Browse, QStringLiteral("Tbrwhorasprof")},
        {kUtil, QStringLiteral("Ayuda Kestrova"), H::Shell, QStringLiteral("kestrova.chm")},
        {kUtil, QStringLiteral("Ayuda Generador Informes"), H::Shell, QStringLiteral("generador.chm")},
        {kUtil, QStringLiteral("-"), H::Separator, QString()},
        {kUtil, QStringLiteral("Obtener imagenes"), H::Shell, QString::fromLatin1(platform::kImageUtility)},
        {kUtil, QStringLiteral("Copias de seguridad"), H::Shell, QStringLiteral("copias.exe")},
    };
    // Captions are unique apart from the four "-" separators. For "-", findMenuEntry would return
    // the first separator, the one in "Ficheros".
    return entries;
}

// Each group pairs an item caption with the caption of the menu entry it runs. The item text may
// differ from the menu caption, as "Socio" runs "Socios"; the lookup uses only the second string.
const QList<SideGroup> &sideGroups()
{
    // Two items point at something other than a menu caption. "Envio e mail" has an empty string,
    // which matches nothing because every menu caption is non-empty. "Envio sms" names "@Tsmsu",
    // which no menu caption equals either. So findMenuEntry returns nullptr for both.
    static const QList<SideGroup> groups = {
        {QStringLiteral("Ficheros"),
         {{QStringLiteral("Socio"), QStringLiteral("Socios")},
          {QStringLiteral("Precio actividades"), QStringLiteral("Precios actividades")},
          {QStringLiteral("Actividades"), QStringLiteral("Actividades - Clases")},
          {QStringLiteral("Grupos"), QStringLiteral("Grupos actividades")},
          {QStringLiteral("Ejercicios"), QStringLiteral("Ejercicios")},
          {QStringLiteral("Datos empresa"), QStringLiteral("Datos empresa")},
          {QStringLiteral("Material deportivo"), QStringLiteral("Artículos - Material deportivo")},
          {QStringLiteral("Proveedores"), QStringLiteral("Proveedores")}}},
        {QStringLiteral("Procesos"),
         {{QStringLiteral("Cobro efectivo"), QStringLiteral("Generar recibo cobro efectivo")},
          {QStringLiteral("Preparar domiciliaciones"), QStringLiteral("Generar recibos domiciliaciones")},
          {QStringLiteral("Preparar remesa"), QStringLiteral("Preparar remesa domiciliaciones")},
          {QStringLiteral("Impresión recibos"), QStringLiteral("Impresión de recibos")},
          {QStringLiteral("Cobros pendientes socios"), QStringLiteral("Cobros pendientes")},
          {QStringLiteral("Albaranes de compra"), QStringLiteral("Albaranes de compra")},
          {QStringLiteral("Albranes de venta"), QStringLiteral("Albaranes de Venta")},
          {QStringLiteral("Venta contado"), QStringLiteral("Ventas Contado")}}},
        {QStringLiteral("Informes"),
         {{QStringLiteral("Informes predefinidos"), QStringLiteral("Informes Predefinidos")},
          {QStringLiteral("Generador"), QStringLiteral("Generador de Informes")}}},
        {QStringLiteral("Comunicaciones"),
         {{QStringLiteral("Envio sms"), QStringLiteral("@Tsmsu")},
          {QStringLiteral("Envio e mail"), QString()},
          {QStringLiteral("Avisos cumpleaños"), QStringLiteral("Avisos cumpleaños")},
          {QStringLiteral("Combinar correspondencia"), QStringLiteral("Combinar correspondencia")}}},
        {QStringLiteral("Utilidades"),
         {{QStringLiteral("Copias seguridad"), QStringLiteral("Copias de seguridad")},
          {QStringLiteral("Obtener imagenes"), QStringLiteral("Obtener imagenes")},
          {QStringLiteral("Reorganizar archivos"), QStringLiteral("Reorganizar archivos")},
          {QStringLiteral("Impresoras"), QStringLiteral("Configurar Impresoras")}}},
    };
    // Like menuEntries, this returns a reference to one static list built on first use.
    return groups;
}

// Walks menuEntries in order and compares captions exactly with QString equality, so case, accents
// and trailing spaces count. For example, "Conceptos gastos " is found only with its trailing
// space.
const MenuEntry *findMenuEntry(const QString &caption)
{
    for (const MenuEntry &e : menuEntries())
        if (e.caption == caption)
            return &e;
    // No entry has an empty caption, so an empty or unknown caption always ends here.
    return nullptr;
}

} // namespace core
