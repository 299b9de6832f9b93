/*
 * Builds the account that presents a remittance as a block of controls in the caller's grid, fills
 * it from the centre's bank-account picker, and adds two helpers the remittance screens share. The
 * constructor lays out entity, office, check digits, account, bank name, holder and NIF over four
 * grid rows. Only the entity box can be typed in. F2 in that box, or the button, runs elegir,
 * which copies the picked row of the data module's bancosb table into the boxes. cuenta then reads
 * them back trimmed. sustituirFichero asks before a file is replaced, and listarRemesa previews
 * one remittance's collections.
 */
#include "presentador.h"

#include "billing/remesarep.h"
#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "reports/dialogs/reportrun.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace billing {

namespace {

// Each box is parented to the owner widget, so the owner's layout and lifetime govern it.
// maxLength caps what can be typed or set, e.g. 10 characters for the account.
QLineEdit *campo(QWidget *owner, const QString &name, int maxLength, bool readOnly)
{
    auto *e = new QLineEdit(owner);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    e->setReadOnly(readOnly);
    return e;
}

} // namespace

PresentadorRemesa::PresentadorRemesa(QWidget *owner, QGridLayout *grid, int row, const QString &boton,
                                     const QString &textoBoton)
    : QObject(owner)
{
    // Only the entity is editable. The other six boxes are read-only and are filled by elegir.
    codentidad = campo(owner, QStringLiteral("codentidad"), 4, false);
    codentidad->setToolTip(QStringLiteral("Pulse F2 para seleccionar la entidad"));
    // The presenter watches the entity box's events, so F2 there opens the picker (see
    // eventFilter).
    codentidad->installEventFilter(this);
    codoficina = campo(owner, QStringLiteral("codoficina"), 4, true);
    coddc = campo(owner, QStringLiteral("coddc"), 2, true);
    codccc = campo(owner, QStringLiteral("codccc"), 10, true);
    vtitular = campo(owner, QStringLiteral("vtitular"), 35, true);
    vnif = campo(owner, QStringLiteral("vnif"), 12, true);
    nomentidad = campo(owner, QStringLiteral("nomentidad"), 35, true);
    buscar = new QPushButton(textoBoton, owner);
    buscar->setObjectName(boton);
    // The button ignores elegir's result: a pick fills the boxes, and no pick leaves them as they
    // were.
    connect(buscar, &QPushButton::clicked, this, [this] { elegir(); });

    // The four account parts and the button share one row, and the stretch keeps them packed to
    // the left.
    auto *cuenta = new QHBoxLayout;
    for (QLineEdit *e : {codentidad, codoficina, coddc, codccc})
        cuenta->addWidget(e);
    cuenta->addWidget(buscar);
    cuenta->addStretch(1);
    // The block takes four grid rows: row for the account, row+1 for the bank, row+2 for the
    // holder and row+3 for the NIF. The caller's next controls start at row+4.
    grid->addWidget(new QLabel(QStringLiteral("Entidad / Oficina / DC / Cuenta")), row, 0);
    grid->addLayout(cuenta, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Banco")), row + 1, 0);
    grid->addWidget(nomentidad, row + 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Titular")), row + 2, 0);
    grid->addWidget(vtitular, row + 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("NIF")), row + 3, 0);
    grid->addWidget(vnif, row + 3, 1, Qt::AlignLeft);
}

bool PresentadorRemesa::elegir()
{
    // Both selections are cleared first. A picker closed without a choice then leaves selbancob at
    // 0, so an earlier pick is never taken again.
    core::selentidadb.clear();
    core::selbancob = 0;
    core::abrirventana(QStringLiteral("Tbrwbancb"), true);
    // The values come from the current row of the data module's bancosb table. With no data
    // module, or no pick, the boxes stay unchanged.
    engine::Table *t = core::dm1 ? core::dm1->bancosb : nullptr;
    if (core::selbancob == 0 || !t)
        return false;
    // Each pair is a box and the field it shows. Values are trimmed, so blank-padded fields show
    // without the padding.
    const std::pair<QLineEdit *, const char *> campos[] = {
        {codentidad, "Entidad"}, {codoficina, "Oficina"}, {coddc, "Dc"},   {codccc, "Ccclib"},
        {vtitular, "Titular"},   {vnif, "Nif"},           {nomentidad, "Nombre"}};
    for (const auto &[e, f] : campos)
        e->setText(t->field(QLatin1String(f)).asString().trimmed());
    return true;
}

CuentaPresentador PresentadorRemesa::cuenta() const
{
    return {codentidad->text().trimmed(), codoficina->text().trimmed(), coddc->text().trimmed(),
            codccc->text().trimmed(),     vtitular->text().trimmed(),   vnif->text().trimmed(),
            nomentidad->text().trimmed()};
}

QList<QWidget *> PresentadorRemesa::controles() const
{
    return {codentidad, codoficina, coddc, codccc, vtitular, vnif, nomentidad, buscar};
}

// F2 in the entity box is consumed, so the box never receives it. Every other event goes on as
// usual.
bool PresentadorRemesa::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == codentidad && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
        elegir();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool sustituirFichero(const QString &path)
{
    // When nothing exists at the path, the function answers true without asking. Otherwise only
    // Yes agrees, and No is the default button.
    return !QFileInfo::exists(path)
        || controls::Asker::instance().ask(QStringLiteral("El fichero %1 ya existe. ¿Desea sustituirlo?")
                                               .arg(QDir::toNativeSeparators(path)),
                                           QStringLiteral("Confirmación"), controls::Icon::Question,
                                           {controls::Button::Yes, controls::Button::No}, controls::Button::No)
               == controls::Button::Yes;
}

void listarRemesa(double numero, const QString &entidad, QWidget *parent)
{
    QString error;
    try {
        // The remittance's collections are read in index iremesa, with the range set to the same
        // number at both ends, so only that remittance's rows are listed.
        auto cobros = core::dm1->ownTable(QStringLiteral("coba"));
        cobros->setIndexName(QStringLiteral("iremesa"));
        cobros->open();
        cobros->setRange({numero}, {numero});
        // The number is shown whole: 57.0 becomes "57".
        auto report = Trepremesaa(*cobros, QString::number(qint64(numero)), entidad, core::dm1->params);
        if (reports::outputReport(*report, reports::OutputKind::Preview, core::implistados, parent, &error))
            return;
    } catch (const engine::DbError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // Database errors and other exceptions are told as a warning. A failed output with no error
    // text is not told at all.
    if (!error.isEmpty())
        controls::Asker::instance().tell(error, QStringLiteral("Aviso"), controls::Icon::Warning);
}

} // namespace billing
