#pragma once
// The data module over a seeded database with the member windows registered, and short
// builders for activities, price tables and members.

#include "reports/dm_fixture.h"
#include "core/forms/browse.h"
#include "core/forms/forms.h"
#include "members/members.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <functional>
#include <memory>

namespace memberstest {

class MembersFixture : public reporttest::DmFixture {
protected:
    void SetUp() override
    {
        DmFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        members::registerMembers();
        area_ = std::make_unique<QMdiArea>();
        core::setMainArea(area_.get());
        core::selporcodigo = true;
        core::fpagocobro = false;
        core::enseleccion = false;
    }

    void TearDown() override
    {
        core::setMainArea(nullptr);
        area_.reset();
        DmFixture::TearDown();
    }

    QMdiArea *area() const { return area_.get(); }

    // Runs `act` on the picker once it is shown, then opens the class as a picker.
    void pick(const QString &cls, const std::function<void(core::Twndbrowers *)> &act)
    {
        QTimer::singleShot(0, [act] {
            auto *picker = qobject_cast<core::Twndbrowers *>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            EXPECT_TRUE(picker->pickMode());
            act(picker);
            if (picker->isVisible())
                picker->close();
        });
        core::abrirventana(cls, true);
    }
    // Runs `act` on the modal dialog the next call opens.
    static void onNextDialog(const std::function<void(QDialog *)> &act)
    {
        QTimer::singleShot(0, [act] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            act(d);
        });
    }
    // The browse window of the class, opened from the menu.
    template <class W>
    W *openWindow(const QString &cls)
    {
        area_->show();
        core::abrirventana(cls, false);
        for (QMdiSubWindow *s : area_->subWindowList())
            if (auto *w = qobject_cast<W *>(s->widget()))
                return w;
        return nullptr;
    }

    // A price table whose cash and bank prices of periodicity n are base*n and base*n+1.
    void addPriceTable(const QString &code, double monthlyCash, double monthlyBank = 0)
    {
        engine::Table *t = dm().prea;
        t->append();
        t->field(QStringLiteral("Codigo")).setValue(code);
        t->field(QStringLiteral("Nombre")).setValue(QStringLiteral("TABLA ") + code);
        for (int i = 1; i <= 6; ++i) {
            t->field(QStringLiteral("Pe%1").arg(i)).setValue(monthlyCash * i);
            t->field(QStringLiteral("Pd%1").arg(i)).setValue(monthlyBank * i);
        }
        t->post();
    }
    void addActivity(const QString &code, const QString &name, const QString &price)
    {
        addRow(dm().acti, {{"Codigo", code}, {"Nombre", name}, {"Precio", price}});
    }
    void addMember(double code, const QString &name,
                   std::initializer_list<std::pair<const char *, QVariant>> more = {})
    {
        engine::Table *t = dm().alumnos;
        t->append();
        t->field(QStringLiteral("Codigo")).setValue(code);
        t->field(QStringLiteral("Nombre")).setValue(name);
        for (const auto &[f, v] : more)
            t->field(QString::fromLatin1(f)).setValue(v);
        t->post();
    }

    // PARAMS `Cbarras`, written through the module and read back from the database.
    void setCbarras(double v)
    {
        engine::Table *p = dm().params;
        p->first();
        p->edit();
        p->field(QStringLiteral("Cbarras")).setValue(v);
        p->post();
    }
    double cbarras()
    {
        engine::Table p(*db_, QStringLiteral("PARAMS.DB"));
        p.open();
        p.first();
        return p.field(QStringLiteral("Cbarras")).asFloat();
    }

private:
    std::unique_ptr<QMdiArea> area_;
};

} // namespace memberstest
