/*
 * Dialog that reads capital, annual interest and years, passes them to calculaPrestamo and lists
 * the table it returns. Each plazo fills one row with its number, interest, capital repaid,
 * monthly payment and capital still pending. calcular validates the entries and reports problems
 * through the shared Asker before any row is added, and borrar empties every field and the table.
 */
#include "calcinterdlg.h"

#include "controls/asker.h"
#include "core/utilities/prestamo.h"
#include "engine/values.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace core {

namespace {

// Parses the trimmed text as a whole number; empty text, decimals or grouping such as "3.000" or
// "2,5" fail, while "3000" gives 3000.
bool enteroDe(const QString &text, qint64 *out)
{
    bool ok = false;
    *out = text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

Tcalcinterdlg::Tcalcinterdlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tcalcinterdlg"));
    setWindowTitle(QStringLiteral("Calcular interés"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Starts filled with an example: 3000 at 8.5 % over 2 years.
    capital_ = new QLineEdit(QStringLiteral("3000"), this);
    capital_->setObjectName(QStringLiteral("capital"));
    interes_ = new QDoubleSpinBox(this);
    interes_->setObjectName(QStringLiteral("xinteres"));
    interes_->setDecimals(4);
    interes_->setRange(0, 1000);
    interes_->setValue(8.5);
    anyos_ = new QLineEdit(QStringLiteral("2"), this);
    anyos_->setObjectName(QStringLiteral("anyos"));
    form->addRow(QStringLiteral("Capital"), capital_);
    form->addRow(QStringLiteral("Interés"), interes_);
    form->addRow(QStringLiteral("Años"), anyos_);
    lay->addLayout(form);

    lista_ = new QTreeWidget(this);
    lista_->setObjectName(QStringLiteral("listaintereses"));
    lista_->header()->setObjectName(QStringLiteral("cabecera"));
    lista_->setRootIsDecorated(false);
    lista_->setHeaderLabels({QStringLiteral("Plazos"), QStringLiteral("Intereses"), QStringLiteral("Capital amortizable"),
                             QStringLiteral("Cuota mensual"), QStringLiteral("Capital pendiente")});
    // the designed widths, or the title's own when it needs more
    const int widths[] = {43, 60, 100, 100, 100};
    // Each column gets the larger of its designed width and the width its title needs.
    for (int c = 0; c < 5; ++c)
        lista_->setColumnWidth(c, std::max(widths[c], lista_->header()->sectionSizeHint(c)));
    lista_->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    lay->addWidget(lista_, 1);

    auto *buttons = new QHBoxLayout;
    auto *calcularBtn = new QPushButton(QStringLiteral("Calcular"), this);
    calcularBtn->setObjectName(QStringLiteral("calcular"));
    auto *borrarBtn = new QPushButton(QStringLiteral("Borrar"), this);
    borrarBtn->setObjectName(QStringLiteral("borrar"));
    buttons->addStretch();
    buttons->addWidget(calcularBtn);
    buttons->addWidget(borrarBtn);
    lay->addLayout(buttons);
    connect(calcularBtn, &QPushButton::clicked, this, &Tcalcinterdlg::calcular);
    connect(borrarBtn, &QPushButton::clicked, this, &Tcalcinterdlg::borrar);
    resize(460, 420);
}

void Tcalcinterdlg::calcular()
{
    // Returns silently when a field is empty or the rate is zero, leaving any earlier table in
    // place.
    if (capital_->text().trimmed().isEmpty() || interes_->value() == 0 || anyos_->text().trimmed().isEmpty())
        return;
    // From here the old rows are gone, even when the entries then turn out to be invalid.
    lista_->clear();
    qint64 capital = 0, anyos = 0;
    if (!enteroDe(capital_->text(), &capital) || !enteroDe(anyos_->text(), &anyos)) {
        controls::Asker::instance().tell(QStringLiteral("El capital y los años deben ser números enteros"),
                                         windowTitle(), controls::Icon::Warning);
        capital_->setFocus();
        return;
    }
    // Years are clamped to −1…100000 so a huge whole number cannot overflow the int; any error the
    // calculation returns is shown instead of rows.
    const TablaPrestamo t = calculaPrestamo(double(capital), interes_->value(), int(std::clamp<qint64>(anyos, -1, 100000)));
    if (!t.error.isEmpty()) {
        controls::Asker::instance().tell(t.error, windowTitle(), controls::Icon::Information);
        capital_->setFocus();
        return;
    }
    const QString mask = QStringLiteral("#,##0.00");
    // Rows are built first and added in a single call.
    QList<QTreeWidgetItem *> rows;
    for (const Plazo &p : t.plazos) {
        auto *it = new QTreeWidgetItem({engine::formatNumber(p.numero, QStringLiteral("#,##0")),
                                        engine::formatNumber(p.interes, mask), engine::formatNumber(p.amortizado, mask),
                                        engine::formatNumber(p.cuota, mask), engine::formatNumber(p.pendiente, mask)});
        it->setTextAlignment(0, Qt::AlignCenter);
        for (int c = 1; c < 5; ++c)
            it->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        rows << it;
    }
    lista_->addTopLevelItems(rows);
}

void Tcalcinterdlg::borrar()
{
    capital_->clear();
    // The rate goes to 0, so calcular does nothing until a rate is entered again.
    interes_->setValue(0);
    anyos_->clear();
    lista_->clear();
    capital_->setFocus();
}

} // namespace core
