/*
 * Builds the shared state for the remittance tests. SetUp seeds five members with bank data, seven
 * receipts each with a pending entry, the remittance counter, and two centre accounts. golden() is
 * the file expected from remitting the two valid bank entries. Helpers read rows back by receipt,
 * build the presenter's DatosRemesa pointing at a file inside a per-test temporary directory, and
 * choose bank entries the way select-all does. Others dump tables as text so a test can compare
 * the state before and after a remittance. The helpers that locate entries depend on SetUp's rows,
 * so they are called after it.
 */
#pragma once
// The remittance's fixture: members with good and bad bank data, their receipts and
// pending entries (by bank and in cash), the presenter's account, and the file the
// remittance of the two valid entries gives.

#include "billing/remesa.h"
#include "engine/bulk.h"
#include "engine/filter.h"
#include "platform/winlatin.h"
#include "screen_fixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace remesatest {

using billing::DatosRemesa;

// The remittance of the fixture, record by record, composed column by column: presenter
// B12345678 with the account 0182 6035 49 0201500123, made on 2 March 2026 to be charged
// on the 5th; entries of members 7 (30,00, two concept lines) and 8 (20,00 still pending
// of 50,00).
const char *const kRemesa[] = {
    "5180B12345678000020326      GIMNASIO ÑANDÚ SL                                           01826035                                                                  ",
    "5380B12345678000050326050326GIMNASIO ÑANDÚ SL                       01826035490201500123        01                                                                ",
    "5680B123456780007           ANA PEÑA                                210004184502000513320000003000050326101       MUSCULACION MARZO                               ",
    "5681B123456780007           AEROBIC MARZO                                                                                                                         ",
    "5680B123456780008           LUIS OCHO                               004915000105123456780000002000050326102       N/Recibo: 102                                   ",
    "5880B12345678000                                                                        0000005000      00000000020000000005                                      ",
    "5980B12345678000                                                    0001                0000005000      00000000020000000007                                      ",
};

inline QByteArray golden()
{
    // Each record is converted from its UTF-8 source with winlatin::encode and ends in CRLF. The
    // result therefore matches the written file byte for byte only when the writer uses that same
    // encoding and line ending.
    QByteArray out;
    for (const char *l : kRemesa)
        out += platform::winlatin::encode(QString::fromUtf8(l)) + "\r\n";
    return out;
}

inline QByteArray leer(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a missing file compares unequal to
    // golden() instead of throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// kHoy goes to DatosRemesa::hoy, kCargo to fechaCargo, and kFechafra is the invoice and due date
// of every seeded receipt and entry.
const QDate kHoy(2026, 3, 2), kCargo(2026, 3, 5), kFechafra(2026, 3, 1);

class RemesaFixture : public billingtest::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        if (IsSkipped())
            return;
        // fichero() lives in dir_, and tests inspect the directory's listing, so an invalid
        // directory would make every file check meaningless.
        ASSERT_TRUE(dir_.isValid());
        socio(7, QStringLiteral("ANA PEÑA"), "2100", "0418", "45", "0200051332");
        socio(8, QStringLiteral("LUIS OCHO"), "0049", "1500", "01", "0512345678");
        socio(9, QStringLiteral("EVA CERO"), "0000", "0000", "05", "0000000001");    // entity 0000
        socio(10, QStringLiteral("JUAN MALDC"), "2077", "0024", "11", "3102575766"); // wrong check digits
        // Member 11's account has correct check digits (00), so its two entries are refused only
        // for their pending amounts of 0 and -5.
        socio(11, QStringLiteral("ROSA NADA"), "2077", "0024", "00", "3102575766");
        entrada(101, 7, QStringLiteral("ANA PEÑA"), 30, 30, {QStringLiteral("MUSCULACION MARZO"), QStringLiteral("AEROBIC MARZO")});
        // The receipt's Pendiente is set to the total (50) and the entry's to 20, so the file and
        // the collection carry 20, not 50.
        entrada(102, 8, QStringLiteral("LUIS OCHO"), 50, 20); // partly collected at the desk
        entrada(103, 9, QStringLiteral("EVA CERO"), 25, 25);
        entrada(104, 10, QStringLiteral("JUAN MALDC"), 18, 18);
        entrada(105, 11, QStringLiteral("ROSA NADA"), 18, 0);
        entrada(106, 11, QStringLiteral("ROSA NADA"), 18, -5);
        // Eb "E" keeps this entry out of seleccionTodas, which filters on Eb = "B".
        entrada(107, 7, QStringLiteral("ANA PEÑA"), 12, 12, {}, QStringLiteral("E")); // cash: not for the bank
        // With the counter at 56, the next booked remittance is numbered 57, as the tests expect.
        setRemesa(56);
        // the centre's accounts
        addRow(dm().bancosb, {{"Entidad", "2100"}, {"Oficina", "0418"}, {"Dc", "45"}, {"Ccclib", "0200051332"},
                              {"Nombre", "OTRO BANCO"}, {"Titular", "OTRO TITULAR"}, {"Nif", "A11111111"}});
        addRow(dm().bancosb, {{"Entidad", "0182"}, {"Oficina", "6035"}, {"Dc", "49"}, {"Ccclib", "0201500123"},
                              {"Nombre", "BANCO DE PRUEBAS"}, {"Titular", QStringLiteral("GIMNASIO ÑANDÚ SL")},
                              {"Nif", "B12345678"}});
    }

    void socio(double codigo, const QString &nombre, const char *entidad, const char *oficina, const char *dc,
               const char *ccc)
    {
        addSocio({codigo, nombre});
        engine::Table *t = dm().alumnos;
        // An ASSERT inside a void helper returns only from the helper; the test itself goes on.
        ASSERT_TRUE(t->locate(QStringLiteral("Codigo"), codigo));
        t->edit();
        t->field(QStringLiteral("ENTIDAD")).setValue(QString::fromLatin1(entidad));
        t->field(QStringLiteral("OFICINA")).setValue(QString::fromLatin1(oficina));
        t->field(QStringLiteral("DC")).setValue(QString::fromLatin1(dc));
        t->field(QStringLiteral("CCC")).setValue(QString::fromLatin1(ccc));
        t->post();
    }

    // A receipt of series A with its pending entry.
    void entrada(double factura, double cliente, const QString &nombre, double total, double pendiente,
                 const QStringList &lineas = {}, const QString &eb = QStringLiteral("B"))
    {
        // The receipt always starts fully pending (Pendiente = total), while the entry takes the
        // pendiente argument, so the two can differ.
        addRow(dm().pena, {{"Serie", "A"}, {"Factura", factura}, {"Cliente", cliente}, {"Nomcli", nombre},
                           {"Fechafra", kFechafra}, {"Vto", kFechafra}, {"Total", total}, {"Pendiente", total},
                           {"Eb", eb}});
        // With no concept lines the first line defaults to the receipt number, e.g. 102 gives
        // "N/Recibo: 102"; a missing second line is an empty QString.
        const QString d0 = lineas.value(0, QStringLiteral("N/Recibo: ") + QString::number(qint64(factura)));
        addRow(dm().penda, {{"Serie", "A"}, {"Factura", factura}, {"Cliente", cliente}, {"Nomcli", nombre},
                            {"Fechafra", kFechafra}, {"Vto", kFechafra}, {"Total", total}, {"Pendiente", pendiente},
                            {"Eb", eb}, {"Descripcion", d0}, {"Descripcion1", lineas.value(1)}});
    }

    void setRemesa(double n)
    {
        engine::Table *p = dm().params;
        p->first();
        p->edit();
        p->field(QStringLiteral("Remesa")).setAsFloat(n);
        p->post();
    }
    double remesaParams()
    {
        // A fresh table is opened so the value is read from the database, not from dm().params'
        // current record.
        auto p = dm().ownTable(QStringLiteral("params"));
        p->open();
        return p->field(QStringLiteral("Remesa")).asFloat();
    }

    qint64 autonum(double factura)
    {
        for (const QVariantMap &r : rows(QStringLiteral("penda")))
            if (r["Factura"].toDouble() == factura)
                return r["Autonum"].toLongLong();
        // Records the failure and returns 0, which matches no entry.
        ADD_FAILURE() << "no entry " << factura;
        return 0;
    }
    QVariantMap fila(const QString &dataset, double factura)
    {
        for (const QVariantMap &r : rows(dataset))
            if (r["Factura"].toDouble() == factura)
                return r;
        // An empty map means no such row; tests use isEmpty() to check that an entry went.
        return {};
    }
    QList<double> facturas(const QString &dataset)
    {
        QList<double> out;
        for (const QVariantMap &r : rows(dataset))
            out << r[dataset == QLatin1String("caixa") ? "Numero" : "Factura"].toDouble();
        std::sort(out.begin(), out.end());
        return out;
    }

    DatosRemesa datos(bool marcar = true)
    {
        DatosRemesa d;
        d.presentador = {QStringLiteral("0182"), QStringLiteral("6035"), QStringLiteral("49"),
                         QStringLiteral("0201500123"), QStringLiteral("GIMNASIO ÑANDÚ SL"),
                         QStringLiteral("B12345678"), QStringLiteral("BANCO DE PRUEBAS")};
        d.fechaCargo = kCargo;
        d.hoy = kHoy;
        d.fichero = fichero();
        // false writes only the file, leaving the tables and the counter as they were.
        d.marcar = marcar;
        return d;
    }
    QString fichero() const { return dir_.filePath(QStringLiteral("GIMNASIO.DAT")); }

    // Every pending bank entry chosen by "Seleccionar todos", kept as it read them.
    billing::SeleccionRemesa seleccionTodas()
    {
        auto pd = dm().ownTable(QStringLiteral("penda"));
        // Only bank entries ("B") reach the selection, so entry 107 (cash) is never chosen.
        pd->setFilter(engine::Filter::eq(QStringLiteral("Eb"), QStringLiteral("B")));
        pd->open();
        billing::SeleccionRemesa s;
        s.seleccionarTodas(dm().database(), *pd);
        return s;
    }
    QList<qint64> todas() { return seleccionTodas().entradas(); }

    // A field of the entry of a receipt set, as another desk's edit commits it.
    void ponerEntrada(double factura, const char *campo, const QVariant &v)
    {
        // Written straight to pendientea.DB, bypassing dm().penda, so the change is committed as
        // if from another workstation.
        engine::updateRows(dm().database(), QStringLiteral("pendientea.DB"),
                           engine::Filter::eq(QStringLiteral("Autonum"), double(autonum(factura))),
                           {{QString::fromLatin1(campo), v}});
    }

    // The rows of a table as text, one line a row, to compare readably.
    static QString volcado(const QList<QVariantMap> &filas)
    {
        QStringList out;
        for (const QVariantMap &f : filas) {
            QStringList campos;
            // QVariantMap iterates in key order, so two dumps of the same rows give the same text.
            for (auto it = f.cbegin(); it != f.cend(); ++it)
                campos << it.key() + QLatin1Char('=') + it.value().toString();
            out << campos.join(QLatin1Char(' '));
        }
        return out.join(QLatin1Char('\n'));
    }
    // The rows of a table but those of one receipt, as text.
    static QString volcadoSin(QList<QVariantMap> filas, double factura)
    {
        // filas is taken by value, so removing rows does not touch the caller's list.
        filas.removeIf([factura](const QVariantMap &f) { return f["Factura"].toDouble() == factura; });
        return volcado(filas);
    }
    // Some tables as text, one after another.
    QStringList volcados(std::initializer_list<const char *> tablas)
    {
        QStringList out;
        for (const char *t : tablas)
            out << volcado(rows(QString::fromLatin1(t)));
        return out;
    }
    // The tables the remittance writes, to compare before and after.
    QString tablas()
    {
        QString out;
        // These four are the tables a remittance writes; equal dumps mean nothing was booked.
        for (const char *t : {"penda", "pena", "coba", "caixa"})
            out += QString::fromLatin1(t) + QLatin1String(":\n") + volcado(rows(QString::fromLatin1(t))) + QLatin1Char('\n');
        return out;
    }

    // Removed with its contents when the fixture is destroyed, so each test starts with an empty
    // folder.
    QTemporaryDir dir_;
};


} // namespace remesatest
