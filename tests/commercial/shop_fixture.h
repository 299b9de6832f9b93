#pragma once
// The data module over a seeded database, in a program folder of the test's own with its
// "fotoprod" folder, and the shop's screens registered.

#include "commercial/commercial.h"
#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/seed.h"
#include "core/forms/forms.h"
#include "core/schema/tables.h"
#include "db_fixture.h"
#include "engine/table.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace shoptest {

class ShopFixture : public testutil::DbFixture {
protected:
    void declare(engine::Catalog &c) override { core::declareTables(c); }

    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        qputenv("KESTROVA_CONFIG_DIR", QFile::encodeName(home_.filePath(QStringLiteral("config"))));
        DbFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        core::seedDatabase(*db_);
        dm_ = std::make_unique<core::Tdm1>(*db_);
        core::dirprograma = home_.path() + QLatin1Char('/');
        core::dirfotoprod = home_.filePath(QStringLiteral("fotoprod")) + QLatin1Char('/');
        QDir().mkpath(core::dirfotoprod);
        core::setMainArea(nullptr);
        commercial::registerCommercial();
        core::selporcodigo = true;
        core::enseleccion = false;
    }

    void TearDown() override
    {
        dm_.reset();
        DbFixture::TearDown();
        qunsetenv("KESTROVA_CONFIG_DIR");
    }

    core::Tdm1 &dm() { return *dm_; }
    QString home() const { return home_.path(); }
    // A field as stored now, read through a table of the test's own (blank when the row is not there).
    QVariant stored(const QString &table, const QVariantList &key, const char *field)
    {
        engine::Table t(*db_, table);
        t.open();
        if (!t.findKey(key))
            return QVariant();
        return t.field(QString::fromLatin1(field)).value();
    }

    static void addRow(engine::Table *t, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        t->append();
        for (const auto &[f, v] : values)
            t->field(QString::fromLatin1(f)).setValue(v);
        t->post();
    }
    void addArticle(const QString &ref, const QString &nombre, const QString &familia = QStringLiteral("ROP"),
                    double stock = 0, const QString &barras = QString())
    {
        addRow(dm().art, {{"Ref", ref}, {"Nombre", nombre}, {"Familia", familia}, {"Stock", stock}, {"Barras", barras}});
    }
    void addSupplier(double code, const QString &nombre) { addRow(dm().pro, {{"CODIGO", code}, {"NOMBRE", nombre}}); }

    // The stock of an article as stored now, whichever workstation wrote it.
    double existencias(const QString &ref)
    {
        return stored(QStringLiteral("articulo.DB"), {ref}, "Stock").toDouble();
    }
    // What another window or workstation does to line `clave` of a note's lines while the
    // question of its deletion is on screen: the lines moved on to the next line, the line
    // deleted elsewhere (the lines read again or not), its quantity raised to 5 elsewhere,
    // the line renumbered 9 elsewhere (read again or not), or the line deleted elsewhere and
    // a line 9 appended in its row id (as SQLite gives the id of the highest row deleted
    // again); another workstation leaves the article `ref` with `stock`.
    enum class MientrasBorra { Nada, MueveLineas, BorraYRelee, Borra, Cambia, Renumera, RenumeraYRelee, Reemplaza };
    void mientrasBorra(MientrasBorra otra, engine::Table &lineas, const QVariantList &clave, const QString &ref,
                       double stock)
    {
        using M = MientrasBorra;
        if (otra == M::Nada)
            return;
        if (otra == M::MueveLineas) {
            lineas.next();
            return;
        }
        auto db2 = anotherWorkstation();
        engine::Table l(*db2, lineas.tableFileName());
        l.open();
        ASSERT_TRUE(l.findKey(clave));
        const QString numlin = QStringLiteral("Numlin");
        if (otra == M::Cambia || otra == M::Renumera || otra == M::RenumeraYRelee) {
            l.edit();
            if (otra == M::Cambia)
                l.field(QStringLiteral("Cantidad")).setValue(5.0);
            else
                l.field(numlin).setValue(9.0);
            l.post();
        } else if (otra == M::Reemplaza) {
            replaceInItsRowId(l, {{"Numlin", 9.0}});
        } else {
            l.remove();
        }
        engine::Table art(*db2, QStringLiteral("articulo.DB"));
        art.open();
        ASSERT_TRUE(art.findKey({ref}));
        art.edit();
        art.field(QStringLiteral("Stock")).setValue(stock);
        art.post();
        if (otra == M::BorraYRelee || otra == M::RenumeraYRelee)
            lineas.refresh();
    }

    controls::ScriptedAsker asker;
    // the desk's module; a test may make it again on another connection
    std::unique_ptr<core::Tdm1> dm_;

private:
    QTemporaryDir home_;
};

} // namespace shoptest
