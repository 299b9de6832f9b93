/*
 * Builds the same sports centre on every run and every engine. sociosDeCentro draws the members
 * from a fixed seed, using the weighted activity list. llenarCentro writes twelve price tables,
 * the activities pointing at them and one "alumnos" row per member. nombreTecleado and
 * nombresTecleados derive search prefixes from the same member vector, so what is typed always
 * matches stored names.
 */
#pragma once
// The members of a sports centre as a real one holds them, for the benchmarks: codes with
// the gaps of those who left, names and surnames of every kind (accents, Ñ, compound ones),
// one to four activities of very unequal following with their price tables, discounts and
// surcharges here and there, most paying by direct debit from a valid account and the rest
// at the desk, some dates of birth unknown, a few members inactive. Drawn from a fixed
// seed, so every run and both engines get the same centre.

#include "benchdb.h"
#include "core/cuentabancaria.h"
#include "core/schema/tables.h"
#include "engine/schema.h"
#include "engine/sortkey.h"
#include "engine/values.h"

#include <QDate>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QVector>

// One drawn member. Empty strings mean unknown or not applicable: unused activity slots, and the
// bank fields of those paying at the desk; llenarCentro writes these as typed nulls.
struct SocioDeCentro {
    double codigo = 0;
    QString nombre, eb, activo, sexo;
    double pc = 1, dto1 = 0, recargo = 0;
    QString acti[4];
    QDate fecnac, falta;
    QString entidad, oficina, dc, ccc;
    QString poblacion, cpostal, telefono;
};

struct ActividadDeCentro {
    const char *codigo, *nombre;
    // Draws are proportional to peso over the sum of all weights (1,019 here), so MUS takes about
    // 300 in 1,019 and ESC about 4.
    int peso; // how many members follow it, relatively
};

inline const QVector<ActividadDeCentro> &actividadesDeCentro()
{
    // The order matters twice: actividad() walks it cumulatively, and llenarCentro assigns price
    // tables by position.
    static const QVector<ActividadDeCentro> a{
        {"MUS", "MUSCULACIÓN", 300}, {"SPI", "SPINNING", 90},  {"PIL", "PILATES", 80},     {"YOG", "YOGA", 60},
        {"AER", "AERÓBIC", 55},      {"NAT", "NATACIÓN", 70}, {"ZUM", "ZUMBA", 50},       {"BOX", "BOXEO", 25},
        {"CRO", "CROSSFIT", 35},     {"TAI", "TAICHÍ", 8},    {"KAR", "KÁRATE", 20},      {"JUD", "JUDO", 15},
        {"BAI", "BAILE LATINO", 18}, {"PAD", "PÁDEL", 40},    {"TEN", "TENIS", 12},       {"AQU", "AQUAGYM", 22},
        {"STR", "ESTIRAMIENTOS", 6}, {"BOD", "BODY PUMP", 30}, {"GAP", "G.A.P.", 14},      {"FUN", "FUNCIONAL", 28},
        {"TRX", "TRX", 16},          {"HIT", "HIIT", 12},     {"CIC", "CICLO INDOOR", 9}, {"ESC", "ESCALADA", 4},
    };
    return a;
}

inline QVector<SocioDeCentro> sociosDeCentro(int n)
{
    static const char *const nombres[] = {
        "MARÍA",  "JOSÉ",   "ANTONIO", "CARMEN", "FRANCISCO", "ANA",     "JUAN",     "LAURA",    "MANUEL",
        "ISABEL", "DAVID",  "PILAR",   "JAVIER", "LUCÍA",     "ÁNGEL",   "NURIA",    "JESÚS",    "ROCÍO",
        "PEDRO",  "ELENA",  "SERGIO",  "IRENE",  "ÁLVARO",    "SOFÍA",   "RAÚL",     "MARTA",    "IÑAKI",
        "BEGOÑA", "RUBÉN",  "INÉS",    "JORDI",  "MONTSERRAT", "XABIER", "AINHOA",   "MARÍA JOSÉ", "JUAN CARLOS",
        "JOSÉ LUIS", "MARÍA DEL MAR", "ÓSCAR", "NOELIA", "IVÁN", "YOLANDA", "ADRIÁN", "ESTHER", "HUGO", "ALBA"};
    static const char *const apellidos[] = {
        "GARCÍA",  "FERNÁNDEZ", "GONZÁLEZ", "RODRÍGUEZ", "LÓPEZ",   "MARTÍNEZ", "SÁNCHEZ",  "PÉREZ",   "GÓMEZ",
        "MARTÍN",  "JIMÉNEZ",   "RUIZ",     "HERNÁNDEZ", "DÍAZ",    "MORENO",   "MUÑOZ",    "ÁLVAREZ", "ROMERO",
        "ALONSO",  "GUTIÉRREZ", "NAVARRO",  "TORRES",    "DOMÍNGUEZ", "VÁZQUEZ", "RAMOS",   "GIL",     "SERRANO",
        "BLANCO",  "MOLINA",    "CASTRO",   "ORTIZ",     "RUBIO",   "NÚÑEZ",    "IBÁÑEZ",   "PEÑA",    "CASTAÑO",
        "DE LA FUENTE", "DEL RÍO", "SAN JUAN", "O'NEILL", "ECHEVERRÍA", "URIBE", "PUIG", "FERRER", "VIDAL",
        "MUÑIZ",   "OLMEDO",    "BARRIO"};
    static const char *const pueblos[][2] = {{"MADRID", "280"}, {"ALCALÁ DE HENARES", "288"}, {"GETAFE", "289"},
                                             {"LEGANÉS", "289"}, {"MÓSTOLES", "289"}, {"ALCORCÓN", "289"},
                                             {"TORREJÓN DE ARDOZ", "288"}, {"COSLADA", "288"}};
    static const char *const bancos[] = {"2100", "0049", "0182", "0075", "2038", "0081", "3058", "2085", "0128"};

    // Every draw below consumes this sequence in order, so adding or moving a pick changes every
    // member drawn after it.
    QRandomGenerator rng(20261215);
    auto pick = [&](int k) { return int(rng.bounded(k)); };
    int pesoTotal = 0;
    for (const ActividadDeCentro &a : actividadesDeCentro())
        pesoTotal += a.peso;
    auto actividad = [&] {
        // Cumulative walk: with r = 350, MUS (300) leaves r = 50, and SPI (90) is then taken;
        // since r < pesoTotal the loop returns before the fallback.
        int r = pick(pesoTotal);
        for (const ActividadDeCentro &a : actividadesDeCentro()) {
            if (r < a.peso)
                return QString::fromUtf8(a.codigo);
            r -= a.peso;
        }
        return QStringLiteral("MUS");
    };
    auto digitos = [&](int k) {
        QString s;
        for (int i = 0; i < k; ++i)
            s += QChar('0' + pick(10));
        return s;
    };

    QVector<SocioDeCentro> out;
    out.reserve(n);
    double codigo = 0;
    const QDate hoy(2026, 1, 5);
    for (int i = 0; i < n; ++i) {
        SocioDeCentro s;
        // Usually +1, but in 12% of draws +1 to +6, leaving the gaps of departed members; codes
        // strictly rise, so they stay unique and ordered.
        codigo += pick(100) < 12 ? 1 + pick(6) : 1; // the codes of members since deleted
        s.codigo = codigo;
        const QString ap1 = QString::fromUtf8(apellidos[pick(std::size(apellidos))]);
        const QString ap2 = pick(100) < 4 ? QString() : QString::fromUtf8(apellidos[pick(std::size(apellidos))]);
        const QString nom = QString::fromUtf8(nombres[pick(std::size(nombres))]);
        // "GARCÍA LÓPEZ, ANA"; with no second surname, trimmed() drops the trailing space, giving
        // "GARCÍA, ANA"; the result is then cut to 35 characters.
        s.nombre = (ap1 + QLatin1Char(' ') + ap2).trimmed() + QStringLiteral(", ") + nom;
        s.nombre = s.nombre.left(35);
        s.sexo = pick(2) ? QStringLiteral("H") : QStringLiteral("M");
        s.activo = pick(100) < 93 ? QStringLiteral("S") : QStringLiteral("N");
        s.eb = pick(100) < 72 ? QStringLiteral("B") : QStringLiteral("E");
        s.pc = pick(100) < 85 ? 1 : 3;
        const int r = pick(100);
        // One activity for 55% of members, two for 30%, three for 12%, four for 3%.
        const int cuantas = r < 55 ? 1 : r < 85 ? 2 : r < 97 ? 3 : 4;
        for (int k = 0; k < cuantas; ++k) {
            QString a = actividad();
            // An activity equal to an earlier slot is drawn again.
            for (int j = 0; j < k; ++j)
                if (s.acti[j] == a)
                    a = actividad();
            s.acti[k] = a;
        }
        const int d = pick(100);
        // No discount for 84%, then 5% off for 8%, 10% off for 5% and 25% off for 3%.
        s.dto1 = d < 84 ? 0 : d < 92 ? 5 : d < 97 ? 10 : 25;
        s.recargo = pick(100) < 5 ? 1.5 : 0;
        // ages 6 to 80, most between 18 and 50; one in twenty unknown
        if (pick(100) >= 5) {
            // Three in four are 18 to 50 (18 + 0..32), the rest 6 to 80; the birth date then moves
            // back up to 364 more days.
            const int edad = pick(100) < 75 ? 18 + pick(33) : 6 + pick(75);
            s.fecnac = hoy.addYears(-edad).addDays(-pick(365));
        }
        // Joined at some day within the twelve years before hoy.
        s.falta = hoy.addDays(-pick(12 * 365));
        const auto &pueblo = pueblos[pick(std::size(pueblos))];
        s.poblacion = QString::fromUtf8(pueblo[0]);
        // Three-digit town prefix plus two random digits: five-digit codes such as "28012".
        s.cpostal = QString::fromLatin1(pueblo[1]) + digitos(2);
        // Prefix and length are drawn independently, so numbers run from 8 characters ("6" plus 7
        // digits) to 10 ("91" plus 8).
        s.telefono = (pick(2) ? QStringLiteral("6") : QStringLiteral("91")) + digitos(pick(2) ? 8 : 7);
        // Only direct-debit members ("B", about 72%) get an account; its control digits come from
        // core::digitosControl, so every account is consistent.
        if (s.eb == QLatin1String("B")) {
            s.entidad = QString::fromLatin1(bancos[pick(std::size(bancos))]);
            s.oficina = digitos(4);
            s.ccc = digitos(10);
            s.dc = core::digitosControl(s.entidad, s.oficina, s.ccc);
        }
        out.append(s);
    }
    return out;
}

// What a person types to find one of the members by name: the start of his name.
inline QString nombreTecleado(QRandomGenerator &g, const QVector<SocioDeCentro> &socios)
{
    const QString name = socios[g.bounded(int(socios.size()))].nombre;
    // Length is 3 plus 0 to size − 4, so from 3 up to one short of the whole name; a name of 4
    // characters or fewer gives bounded(1) = 0 and a prefix of up to 3 characters. For "GIL, ANA"
    // (8 characters), 3 to 7 characters.
    return name.left(3 + int(g.bounded(std::max<int>(1, int(name.size()) - 3))));
}

// The centre's price tables and activities, and its members, all months charged.
inline void llenarCentro(engine::Database &db, const QVector<SocioDeCentro> &socios)
{
    QSqlQuery q(db.sql());
    // Twelve tables P00 to P11; the other columns are 0.9, 2.8 and 2.6 times the monthly price.
    q.prepare(QStringLiteral("INSERT INTO \"precacti\" (\"Codigo\", \"Pe1\", \"Pd1\", \"Pe3\", \"Pd3\") VALUES (?, ?, ?, ?, ?)"));
    const double mensual[] = {29.9, 35, 24.5, 42, 19.9, 55, 31.5, 27, 38, 45.5, 22, 33};
    for (int i = 0; i < 12; ++i) {
        q.addBindValue(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')));
        q.addBindValue(mensual[i]);
        q.addBindValue(mensual[i] * 0.9);
        q.addBindValue(mensual[i] * 2.8);
        q.addBindValue(mensual[i] * 2.6);
        q.exec();
    }
    q.prepare(QStringLiteral("INSERT INTO \"actividades\" (\"Codigo\", \"Precio\", \"Nombre\") VALUES (?, ?, ?)"));
    int i = 0;
    for (const ActividadDeCentro &a : actividadesDeCentro()) {
        q.addBindValue(QString::fromUtf8(a.codigo));
        // Activity i uses table (i·5) mod 12: 0, 5, 10, 3, 8, 1 and so on. Because 5 and 12 share
        // no factor, activities 0 to 11 get all twelve tables, and 12 to 23 repeat the same cycle,
        // so each table serves two activities.
        q.addBindValue(QStringLiteral("P%1").arg(i++ * 5 % 12, 2, 10, QLatin1Char('0')));
        q.addBindValue(QString::fromUtf8(a.nombre));
        q.exec();
    }
    // The order here must match the values bound at 891 and then the twelve months bound at 897;
    // the third column receives the sort key of Nombre.
    QStringList cols{QStringLiteral("Codigo"), QStringLiteral("Nombre"), engine::TableDef::sortKeyColumn(QStringLiteral("Nombre")),
                     QStringLiteral("Eb"), QStringLiteral("Activo"), QStringLiteral("Pc"), QStringLiteral("Acti1"),
                     QStringLiteral("Acti2"), QStringLiteral("Acti3"), QStringLiteral("Acti4"), QStringLiteral("Dto1"),
                     QStringLiteral("Recargo"), QStringLiteral("Fpago"), QStringLiteral("Fecnac"), QStringLiteral("Falta"),
                     QStringLiteral("Sexo"), QStringLiteral("POBLACION"), QStringLiteral("CPOSTAL"), QStringLiteral("TELEFONO"),
                     QStringLiteral("ENTIDAD"), QStringLiteral("OFICINA"), QStringLiteral("DC"), QStringLiteral("CCC")};
    for (const char *m : {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"})
        cols << QString::fromLatin1(m);
    QStringList quoted, marks;
    for (const QString &c : cols) {
        quoted << db.quote(c);
        marks << QStringLiteral("?");
    }
    q.prepare(QStringLiteral("INSERT INTO \"alumnos\" (%1) VALUES (%2)")
                  .arg(quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    // Dates are converted through engine::toSql for the connection's dialect, so SQLite and
    // PostgreSQL each get their own form.
    auto fecha = [&](const QDate &d) { return engine::toSql(engine::FieldType::Date, d, db.dialect()); };
    // A null QVariant of string type, so empty fields are bound as SQL NULL rather than as ''.
    auto texto = [](const QString &s) { return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s); };
    for (const SocioDeCentro &s : socios) {
        // Fpago is always 1.0; the sort key is computed by the same engine::nameSortKey the
        // browsers compare against.
        for (const QVariant &v : QVariantList{s.codigo, s.nombre, engine::nameSortKey(s.nombre), s.eb, s.activo, s.pc,
                                              texto(s.acti[0]), texto(s.acti[1]), texto(s.acti[2]), texto(s.acti[3]),
                                              s.dto1, s.recargo, 1.0, fecha(s.fecnac), fecha(s.falta), s.sexo,
                                              s.poblacion, s.cpostal, s.telefono, texto(s.entidad), texto(s.oficina),
                                              texto(s.dc), texto(s.ccc)})
            q.addBindValue(v);
        // Every one of the twelve months is marked "S", charged.
        for (int m = 0; m < 12; ++m)
            q.addBindValue(QStringLiteral("S"));
        q.exec();
    }
}

// Names a person types to find a member: the first letters of five members' own names
// (accents and Ñ included), from the centre of `socios`.
inline QStringList nombresTecleados(const QVector<SocioDeCentro> &socios)
{
    QStringList out;
    // These fixed indices need at least 99,002 members; each prefix is at most 12 characters of
    // the member's stored name.
    for (int k : {4711, 52000, 77777, 123, 99001})
        out << socios[k].nombre.left(12);
    return out;
}

