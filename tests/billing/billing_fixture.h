#pragma once
// The data module over a seeded database with a few activities and members, for the
// billing rules and screens.

#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "db_fixture.h"
#include "engine/table.h"
#include "qstring_print.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace billingtest {

using Values = std::initializer_list<std::pair<const char *, QVariant>>;

// One member as the tests need them.
struct SocioDef {
    double codigo;
    QString nombre;
    QString eb = QStringLiteral("B");    // "B" bank, "E" cash
    QString activo = QStringLiteral("S");
    QString acti1 = QStringLiteral("MUS"); // activities, "" none
    QString acti2;
    double dto1 = 0;
    QString meses = QStringLiteral("SSSSSSSSSSSS"); // flags Ene..Dic
};

class BillingFixture : public testutil::DbFixture {
protected:
    void declare(engine::Catalog &c) override { core::declareTables(c); }

    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(config_.isValid());
        qputenv("KESTROVA_HOME", QFile::encodeName(home_.path()));
        qputenv("KESTROVA_CONFIG_DIR", QFile::encodeName(config_.path()));
        DbFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        core::seedDatabase(*db_);
        dm_ = std::make_unique<core::Tdm1>(*db_);
        core::ultserie.clear();
        core::ultrecibo = 0;
        // Two activities: musculación 30 in cash and 28 by bank a month, aerobic 20 and 18.
        addRow(dm().prea, {{"Codigo", "P1"}, {"Nombre", "MUSCULACION"}, {"Pe1", 30.0}, {"Pd1", 28.0}});
        addRow(dm().prea, {{"Codigo", "P2"}, {"Nombre", "AEROBIC"}, {"Pe1", 20.0}, {"Pd1", 18.0}});
        addRow(dm().acti, {{"Codigo", "MUS"}, {"Nombre", "MUSCULACION"}, {"Precio", "P1"}});
        addRow(dm().acti, {{"Codigo", "AER"}, {"Nombre", "AEROBIC"}, {"Precio", "P2"}});
    }

    void TearDown() override
    {
        dm_.reset();
        DbFixture::TearDown();
        qunsetenv("KESTROVA_HOME");
        qunsetenv("KESTROVA_CONFIG_DIR");
    }

    core::Tdm1 &dm() { return *dm_; }
    // Another workstation books with a data module of its own; this one stays the program's.
    void enOtroPuesto(const std::function<void(core::Tdm1 &otra)> &booking)
    {
        {
            std::unique_ptr<engine::Database> db2 = anotherWorkstation();
            core::Tdm1 otra(*db2);
            core::dm1 = &dm();
            booking(otra);
        }
        core::dm1 = &dm();
    }

    // Another workstation while a booking of this one is open: it connects, changes a row of
    // `table` the booking does not hold (found by `fields` equal to `free`) and is refused the
    // row the booking holds (`held`). PostgreSQL only: on SQLite no other program writes then.
    void elsewhereDuringBooking(const QString &table, const QStringList &fields, const QVariantList &free,
                                const QVariantList &held, const QString &changed, const QVariant &value)
    {
        std::unique_ptr<engine::Database> other;
        ASSERT_NO_THROW(other = anotherWorkstation()) << "another workstation connects";
        engine::Table t(*other, table);
        t.open();
        ASSERT_TRUE(t.locate(fields, free));
        t.edit();
        t.field(changed).setValue(value);
        EXPECT_NO_THROW(t.post()) << "a row the booking does not hold";
        ASSERT_TRUE(t.locate(fields, held));
        try {
            t.edit();
            ADD_FAILURE() << "edited a row the booking holds";
        } catch (const engine::DbError &e) {
            EXPECT_EQ(e.kind(), engine::ErrorKind::RecordLocked) << e.message().toStdString();
        }
    }

    // Another workstation tries to change a row that a booking of this one holds while it
    // runs (found by `fields` equal to `held`), and is refused with "record locked": on
    // PostgreSQL the booking has locked the row, on SQLite its transaction keeps every other
    // connection from writing (this one waits a short while for locks).
    void refusedElsewhere(const QString &table, const QStringList &fields, const QVariantList &held,
                          const QString &changed, const QVariant &value)
    {
        engine::ConnectionParams p = params_;
        p.lockTimeoutMs = 300;
        engine::Database other(p, &catalog_);
        if (pg())
            other.separateLockRegistry();
        try {
            engine::Table t(other, table);
            t.open();
            ASSERT_TRUE(t.locate(fields, held));
            t.edit();
            t.field(changed).setValue(value);
            t.post();
            ADD_FAILURE() << "changed a row the booking holds";
        } catch (const engine::DbError &e) {
            EXPECT_EQ(e.kind(), engine::ErrorKind::RecordLocked) << e.message().toStdString();
        }
    }

    static void addRow(engine::Table *t, Values values)
    {
        t->append();
        for (const auto &[f, v] : values)
            t->field(QString::fromLatin1(f)).setValue(v);
        t->post();
    }

    void addSocio(const SocioDef &s)
    {
        engine::Table *t = dm().alumnos;
        t->append();
        t->field(QStringLiteral("Codigo")).setValue(s.codigo);
        t->field(QStringLiteral("Nombre")).setValue(s.nombre);
        t->field(QStringLiteral("Eb")).setValue(s.eb);
        t->field(QStringLiteral("Activo")).setValue(s.activo);
        t->field(QStringLiteral("Acti1")).setValue(s.acti1);
        t->field(QStringLiteral("Acti2")).setValue(s.acti2);
        t->field(QStringLiteral("Pc")).setValue(1.0);
        t->field(QStringLiteral("Dto1")).setValue(s.dto1);
        static const char *const meses[] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                                            "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
        for (int m = 0; m < 12; ++m)
            t->field(QLatin1String(meses[m])).setValue(s.meses.mid(m, 1));
        t->post();
    }

    double reciboa()
    {
        auto p = dm().ownTable(QStringLiteral("params"));
        p->open();
        return p->field(QStringLiteral("Reciboa")).asFloat();
    }
    void setReciboa(double n)
    {
        engine::Table *p = dm().params;
        p->first();
        p->edit();
        p->field(QStringLiteral("Reciboa")).setAsFloat(n);
        p->post();
    }

    // Every row of a table in its primary order, as field -> value.
    QList<QVariantMap> rows(const QString &dataset)
    {
        auto t = dm().ownTable(dataset);
        t->open();
        QList<QVariantMap> out;
        for (t->first(); !t->eof(); t->next()) {
            QVariantMap m;
            for (int i = 0; i < t->dataFieldCount(); ++i)
                m.insert(t->field(i).name(), t->field(i).value());
            out << m;
        }
        return out;
    }

    controls::ScriptedAsker asker;

private:
    QTemporaryDir home_, config_;
    std::unique_ptr<core::Tdm1> dm_;
};

} // namespace billingtest
