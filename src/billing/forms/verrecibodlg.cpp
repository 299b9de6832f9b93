/*
 * Shows the current record of the receipts table over a picture of the blank receipt, the
 * outstanding form when Pendiente is not zero and the paid form otherwise. Each box of the form
 * gets a transparent label placed by casillasRecibo, and its text comes from a map of label names
 * to the receipt's fields and the centre's parameters.
 */
#include "billing/forms/verrecibodlg.h"

#include "engine/money.h"
#include "billing/formarecibo.h"
#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "engine/table.h"
#include "engine/values.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace billing {

namespace {

// An invalid or empty date gives empty text rather than an invalid date's string.
QString fecha(const engine::Field &f)
{
    const QDate d = f.asDate();
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace

Tverrecibodlg::Tverrecibodlg(QWidget *parent) : core::TWndDatos(core::dm1->pena, parent)
{
    setObjectName(QStringLiteral("Tverrecibodlg"));
    setWindowTitle(QStringLiteral("Visualización de recibos"));
    engine::Table *t = table();
    engine::Table *params = core::dm1->params;

    // the form on the left, the values on transparent labels over its boxes
    auto *lienzo = new QWidget(this);
    lienzo->setObjectName(QStringLiteral("lienzo"));
    // The canvas and the scaled picture share the form's size, so the box rectangles match the
    // picture whatever size the file is.
    lienzo->setFixedSize(tamanoFormaRecibo());
    Image1 = new QLabel(lienzo);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setGeometry(QRect(QPoint(0, 0), tamanoFormaRecibo()));
    auto *fila = new QHBoxLayout;
    fila->addWidget(lienzo);
    fila->addStretch(1);
    body()->addLayout(fila);

    const bool pendiente = t->field(QStringLiteral("Pendiente")).asFloat() != 0;
    const QString fichero = QDir(core::dirprograma).filePath(pendiente ? kFormaPendiente : kFormaPagado);
    QPixmap forma;
    // only a file of data: a named pipe or a device would keep the reader waiting
    if (QFileInfo(fichero).isFile() && forma.load(fichero)) {
        Image1->setPixmap(forma);
        forma_ = fichero;
    } else {
        controls::Asker::instance().tell(QStringLiteral(" No se pudo cargar el archivo "), QStringLiteral("Aviso"),
                                         controls::Icon::Warning);
    }

    auto texto = [t](const char *campo) { return t->field(QString::fromLatin1(campo)).asString(); };
    const QHash<QString, QString> valores = {
        {QStringLiteral("Label4"), engine::formatNumber(t->field(QStringLiteral("Factura")).asFloat(), QStringLiteral("0"))},
        {QStringLiteral("Label5"), params->field(QStringLiteral("POBLACION")).asString()},
        {QStringLiteral("Label6"), engine::formatMoney(t->field(QStringLiteral("Total")).asFloat())},
        {QStringLiteral("Label10"), texto("Enletra")},
        {QStringLiteral("Label7"), fecha(t->field(QStringLiteral("Fechafra")))},
        {QStringLiteral("Label8"), fecha(t->field(QStringLiteral("Vto")))},
        {QStringLiteral("Label13"), texto("Descripcion")},
        {QStringLiteral("Label9"), texto("Des1")},
        {QStringLiteral("Label11"), texto("Des2")},
        {QStringLiteral("Label12"), texto("Des3")},
        {QStringLiteral("Label22"), texto("Des4")},
        {QStringLiteral("Label14"), params->field(QStringLiteral("NOMBRE")).asString()},
        {QStringLiteral("Label16"), texto("mentidad")},
        {QStringLiteral("Label17"), texto("moficina")},
        {QStringLiteral("Label18"), texto("mdc")},
        {QStringLiteral("Label19"), texto("mccclib")},
        {QStringLiteral("Label20"), texto("Nomcli")},
        {QStringLiteral("Label21"), QString()},
    };
    for (const CasillaRecibo &c : casillasRecibo()) {
        // A label with no entry in the map, like the empty Label21, gets empty text from
        // QHash::value.
        auto *l = new QLabel(valores.value(c.label), lienzo);
        l->setObjectName(c.label);
        l->setAttribute(Qt::WA_TranslucentBackground);
        // Shrunk by 4 pixels on each side and 1 above and below, so the text stays inside the
        // form's box lines.
        l->setGeometry(c.rect.adjusted(4, 1, -4, -1));
        // Label6, the total, is right-aligned like an amount; every other box is left-aligned.
        l->setAlignment((c.label == QLatin1String("Label6") ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    auto *ccc = new QLabel(QStringLiteral("CCC/LIB"), lienzo);
    ccc->setObjectName(QStringLiteral("Label15"));
    ccc->setAttribute(Qt::WA_TranslucentBackground);
    ccc->setGeometry(casillaCccLib());
    ccc->setAlignment(Qt::AlignCenter);
    aceptar()->setFocus();
}

} // namespace billing
