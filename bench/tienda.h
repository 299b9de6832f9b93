#pragma once
// The shop of a sports centre as a real one holds it, for the benchmarks: articles of every
// kind (clothes in sizes and colours, footwear, swimming gear, supplements and drinks at the
// reduced VAT rate, services without stock), references with the gaps of articles since
// removed, names with accents and Ñ, prices and costs spread by kind, EAN-13 barcodes that
// pass their check digit, stock from none to hundreds, and sales that favour a few articles
// over most. Drawn from a fixed seed, so every run and both engines get the same shop.

#include "engine/bulk.h"
#include "engine/database.h"

#include <QRandomGenerator>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <cmath>

struct ArticuloDeTienda {
    QString ref, nombre, familia, barras, iva, cstock;
    double pventa = 0, pcoste = 0, stock = 0;
};

struct FamiliaDeTienda {
    const char *codigo, *nombre;
    const char *const *clases; // kinds of article of the family, ends with nullptr
    double precio;             // a typical price
    const char *iva;           // its VAT band
    bool stock;                // false: a service, no stock kept
};

inline const QVector<FamiliaDeTienda> &familiasDeTienda()
{
    static const char *const textil[] = {"CAMISETA TÉCNICA", "MALLA LARGA", "PANTALÓN CORTO", "SUDADERA CAPUCHA", "TOP DEPORTIVO",
                                         "CHÁNDAL", "CORTAVIENTOS", nullptr};
    static const char *const calzado[] = {"ZAPATILLA RUNNING", "ZAPATILLA PÁDEL", "CHANCLA PISCINA", "BOTA MONTAÑA", nullptr};
    static const char *const agua[] = {"BAÑADOR", "GORRO NATACIÓN", "GAFAS NATACIÓN", "TAPONES OÍDOS", "ALBORNOZ", nullptr};
    static const char *const nutri[] = {"PROTEÍNA WHEY", "BARRITA ENERGÉTICA", "BEBIDA ISOTÓNICA", "CREATINA", "GEL ENERGÉTICO", nullptr};
    static const char *const acces[] = {"TOALLA MICROFIBRA", "CANDADO TAQUILLA", "GUANTES GIMNASIO", "BOTELLA ACERO", "MUÑEQUERA",
                                        "CINTURÓN LUMBAR", "ESTERILLA YOGA", "COMBA", nullptr};
    static const char *const raqueta[] = {"PALA PÁDEL", "RAQUETA TENIS", "BOTE PELOTAS", "OVERGRIP", "PALETERO", nullptr};
    static const char *const servicio[] = {"SESIÓN ENTRENADOR", "MASAJE DEPORTIVO", "ALQUILER PISTA", "CLASE PARTICULAR",
                                           "ESTUDIO BIOMECÁNICO", nullptr};
    static const char *const libro[] = {"LIBRO NUTRICIÓN", "GUÍA ENTRENAMIENTO", "REVISTA", nullptr};
    static const QVector<FamiliaDeTienda> f{
        {"TEX", "TEXTIL", textil, 24, "N", true},       {"CAL", "CALZADO", calzado, 69, "N", true},
        {"NAT", "NATACIÓN", agua, 14, "N", true},       {"NUT", "NUTRICIÓN", nutri, 19, "R", true},
        {"ACC", "ACCESORIOS", acces, 11, "N", true},    {"RAQ", "RAQUETA", raqueta, 45, "N", true},
        {"SER", "SERVICIOS", servicio, 35, "N", false}, {"LIB", "LIBRERÍA", libro, 16, "S", true},
    };
    return f;
}

inline QString digitoEan13(const QString &doce)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (doce[i].unicode() - '0') * (i % 2 ? 3 : 1);
    return doce + QChar('0' + (10 - sum % 10) % 10);
}

inline QVector<ArticuloDeTienda> articulosDeTienda(int n)
{
    static const char *const marcas[] = {"JOMA", "KELME", "ASICS", "ADIDAS", "NIKE", "PUMA", "MIZUNO", "BULLPADEL", "HEAD",
                                         "ARENA", "SPEEDO", "LUANVI", "SOFTEE", "NUTRISPORT", "226ERS", "PROPIA"};
    static const char *const colores[] = {"NEGRO", "BLANCO", "AZUL MARINO", "ROJO", "GRIS", "VERDE", "ROSA", "MARRÓN",
                                          "AÑIL", "BEIGE"};
    static const char *const tallas[] = {"XS", "S", "M", "L", "XL", "XXL"};
    QRandomGenerator rng(20261217);
    auto pick = [&](int k) { return int(rng.bounded(k)); };
    const auto &familias = familiasDeTienda();
    const int pesos[] = {30, 14, 10, 12, 16, 8, 4, 6}; // of the articles, by family
    QSet<QString> barras;
    QVector<ArticuloDeTienda> out;
    out.reserve(n);
    int numero = 100000;
    for (int i = 0; i < n; ++i) {
        int r = pick(100), k = 0;
        while (r >= pesos[k]) {
            r -= pesos[k];
            ++k;
        }
        const FamiliaDeTienda &f = familias[k];
        int clases = 0;
        while (f.clases[clases])
            ++clases;
        ArticuloDeTienda a;
        numero += pick(100) < 10 ? 2 + pick(20) : 1; // references of articles since removed
        a.ref = QString::fromLatin1(f.codigo) + QString::number(numero);
        a.familia = QString::fromLatin1(f.codigo);
        QString nombre = QString::fromUtf8(f.clases[pick(clases)]) + QLatin1Char(' ')
                         + QString::fromLatin1(marcas[pick(int(std::size(marcas)))]);
        if (k == 0 || k == 1 || k == 2)
            nombre += QLatin1Char(' ') + QString::fromUtf8(colores[pick(int(std::size(colores)))]);
        if (k == 0)
            nombre += QStringLiteral(" T.") + QString::fromLatin1(tallas[pick(int(std::size(tallas)))]);
        else if (k == 1)
            nombre += QStringLiteral(" Nº%1").arg(35 + pick(12));
        else
            nombre += QStringLiteral(" %1").arg(pick(1000));
        a.nombre = nombre.left(50);
        // prices spread around the family's, most ending in .95 or .99 or .50
        const double factor = std::exp((rng.generateDouble() - 0.5) * 1.6);
        const double cents[] = {0.95, 0.99, 0.50, 0.00};
        a.pventa = std::max(1.0, std::floor(f.precio * factor)) + cents[pick(4)];
        a.pcoste = std::round(a.pventa * (0.35 + rng.generateDouble() * 0.3) * 100) / 100;
        a.iva = QString::fromLatin1(f.iva);
        a.cstock = f.stock ? QStringLiteral("S") : QStringLiteral("N");
        a.stock = !f.stock ? 0 : pick(100) < 18 ? 0 : pick(100) < 80 ? 1 + pick(25) : 25 + pick(400);
        do
            a.barras = digitoEan13(QStringLiteral("84") + QString::number(1000000000LL + rng.bounded(quint64(9000000000ULL))));
        while (barras.contains(a.barras));
        barras.insert(a.barras);
        out.append(a);
    }
    return out;
}

// The i-th article a customer takes: a few articles sell far more than most.
inline int articuloVendido(QRandomGenerator &rng, int n)
{
    static QVector<int> orden; // which article holds each rank of popularity
    if (orden.size() != n) {
        orden.resize(n);
        for (int i = 0; i < n; ++i)
            orden[i] = i;
        QRandomGenerator mezcla(20261218);
        for (int i = n - 1; i > 0; --i)
            std::swap(orden[i], orden[int(mezcla.bounded(i + 1))]);
    }
    const double u = rng.generateDouble();
    return orden[std::min(n - 1, int(n * u * u * u))];
}

// The families and articles into the program's tables, many rows a statement.
inline void llenarTienda(engine::Database &db, const QVector<ArticuloDeTienda> &articulos)
{
    QList<QVariantList> familias;
    for (const FamiliaDeTienda &f : familiasDeTienda())
        familias << QVariantList{QString::fromLatin1(f.codigo), QString::fromUtf8(f.nombre)};
    engine::insertRows(db, QStringLiteral("Familias.db"), {QStringLiteral("Codigo"), QStringLiteral("Nombre")}, familias);
    const QStringList campos{QStringLiteral("Ref"),    QStringLiteral("Nombre"), QStringLiteral("Familia"),
                             QStringLiteral("Barras"), QStringLiteral("Pventa"), QStringLiteral("Pcostem"),
                             QStringLiteral("Upcoste"), QStringLiteral("Stock"), QStringLiteral("Cstock"),
                             QStringLiteral("Iva")};
    QList<QVariantList> filas;
    for (int i = 0; i < articulos.size(); ++i) {
        const ArticuloDeTienda &a = articulos[i];
        filas << QVariantList{a.ref, a.nombre, a.familia, a.barras, a.pventa, a.pcoste, a.pcoste, a.stock, a.cstock, a.iva};
        if (filas.size() == 2000 || i == articulos.size() - 1) {
            engine::insertRows(db, QStringLiteral("articulo.DB"), campos, filas);
            filas.clear();
        }
    }
}
