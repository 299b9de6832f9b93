#include "cierrecajdlg.h"

#include "billing/cajarep.h"
#include "billing/cierrecaja.h"
#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "engine/errors.h"
#include "engine/query.h"
#include "engine/table.h"

#include <QCheckBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace billing {

Tdlgcierrecaj::Tdlgcierrecaj(QWidget *parent)
    : reports::TReportDialog(QStringLiteral("Cierre caja"),
                             reports::ReportDialogRules{QStringLiteral("No existe información en este periodo"), true,
                                                        reports::PaperRule::RereadWhenShown, true,
                                                        reports::RunRule::AlwaysPreview, false},
                             parent)
{
    setObjectName(QStringLiteral("dlgcierrecaj"));
    addPeriod();
    cerrar = new QCheckBox(QStringLiteral("Proceder al cierre una vez impreso el informe"), this);
    cerrar->setObjectName(QStringLiteral("cerrar"));
    cerrar->setChecked(true);
    body()->addWidget(cerrar);
    // after the report's own handler: the closing follows the preview (or the empty message)
    connect(imprimir(), &QToolButton::clicked, this, &Tdlgcierrecaj::cerrarCaja);
}

Tdlgcierrecaj::~Tdlgcierrecaj() = default;

void Tdlgcierrecaj::showEvent(QShowEvent *e)
{
    reports::TReportDialog::showEvent(e);
    // the closing reads the period's lines through a query of its own: the cash book keeps
    // the day an open "Movimientos de caja" shows
    desdefecha()->setDate(QDate::currentDate());
}

engine::DataSet *Tdlgcierrecaj::prepareData()
{
    cierre_.reset();
    const auto p = period();
    if (!p)
        return nullptr;
    // The closing stores the balance of "Hasta fecha": a period with no end, or one that
    // ends before it starts, would store it for a day the lines do not reach.
    if (p->second == reports::DateField::dayZero()) {
        tell(QStringLiteral("Escriba «Hasta fecha»: es el día cuyo saldo guarda el cierre."));
        hastafecha()->setFocus();
        return nullptr;
    }
    if (p->first > p->second) {
        tell(QStringLiteral("«Desde fecha» es posterior a «Hasta fecha»."));
        desdefecha()->setFocus();
        return nullptr;
    }
    desde_ = p->first;
    hasta_ = p->second;
    engine::Database &db = core::dm1->database();
    caja_ = lineasCierre(db, desde_, hasta_);
    caja_->open();
    anterior_ = std::make_unique<SaldoAnterior>(saldoAnterior(db, desde_));
    cierre_ = std::make_unique<CierreCaja>(*caja_, anterior_->saldo);
    return caja_.get();
}

std::unique_ptr<reports::Report> Tdlgcierrecaj::createReport()
{
    if (!caja_ || !cierre_)
        return nullptr;
    return Tcajarep(*caja_, *cierre_, *anterior_, desde_, hasta_, core::dm1->params);
}

void Tdlgcierrecaj::cerrarCaja()
{
    if (!cerrar->isChecked() || !cierre_)
        return; // not asked, or the period could not be read
    try {
        billing::cerrarCaja(core::dm1->database(), hasta_, cierre_->saldoFinal());
        core::dm1->saldos->refresh();
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &err) {
        controls::Asker::instance().tell(err.message(), QStringLiteral("Aviso"), controls::Icon::Critical);
    }
}

} // namespace billing
