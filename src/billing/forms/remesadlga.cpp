/*
 * Builds the remittance dialog over a table of its own on the pending entries, filtered to the
 * direct-debit ones, and keeps the chosen entries in seleccion_, whose total shows in the status
 * bar. The buttons, the grid keys + - * / and each change of current row end in mostrarSeleccion,
 * which repaints the grid so FilaDelegate can ask coloresFila for each row's colours. Accepting
 * goes through done, which closes only once actualizar has checked the account and file name and
 * remesarSeleccion has run; cancelling closes at once. Entering the grid with incomplete bank data
 * brings a warning and sends focus back to the entity code.
 */
#include "remesadlga.h"

#include "engine/money.h"
#include "billing/contador.h"
#include "controls/asker.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "engine/errors.h"
#include "engine/filter.h"
#include "engine/table.h"
#include "engine/transaction.h"
#include "engine/values.h"
#include "presentador.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace billing {

namespace {

// Paints the chosen rows in the colours the dialog gives them.
class FilaDelegate : public QStyledItemDelegate {
public:
    // The dialog is both the delegate's QObject parent, so the delegate is deleted with it, and
    // the source of each row's colours.
    explicit FilaDelegate(Tremesadlga *dlg) : QStyledItemDelegate(dlg), dlg_(dlg) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base options come first, so a row that coloresFila gives an invalid background keeps
        // its default look.
        QStyledItemDelegate::initStyleOption(option, index);
        const auto [fondo, texto] = dlg_->coloresFila(index.row());
        if (!fondo.isValid())
            return;
        option->backgroundBrush = fondo;
        for (auto role : {QPalette::Text, QPalette::HighlightedText})
            option->palette.setColor(role, texto);
        // With whole-row selection the current row would otherwise be painted in the style's
        // selection colour, so Highlight takes the row's background too and a chosen current row
        // shows red.
        option->palette.setColor(QPalette::Highlight, fondo);
    }

private:
    Tremesadlga *dlg_;
};

// Amounts in the status bar use the program's money format.
QString importe(double v) { return engine::formatMoney(v); }

} // namespace

Tremesadlga::Tremesadlga(QWidget *parent) : core::TWndDatos(nullptr, parent)
{
    setObjectName(QStringLiteral("remesadlga"));
    setWindowTitle(QStringLiteral("Remesa soporte magnético"));
    core::Tdm1 &dm = *core::dm1;

    auto *grupo = new QGroupBox(QStringLiteral(" Selección entidad bancaria presentador "), this);
    grupo->setObjectName(QStringLiteral("GroupBox1"));
    auto *g = new QGridLayout(grupo);
    presentador = new PresentadorRemesa(this, g, 0, QStringLiteral("buscarentidad"),
                                        QStringLiteral("Seleccionar entidad bancaria"));

    tipoproc = new QComboBox(this);
    tipoproc->setObjectName(QStringLiteral("tipoproc"));
    tipoproc->addItems({QStringLiteral("Primero"), QStringLiteral("Segundo")});
    tipoproc->setCurrentIndex(0);
    tipoproc->setEnabled(false); // the file is always of the first procedure
    fichero = new QLineEdit(QStringLiteral("GIMNASIO.DAT"), this);
    fichero->setObjectName(QStringLiteral("fichero"));
    // textEdited fires only for the user's typing, so the setText here does not call the lambda
    // again; the cursor is put back because setText moves it to the end.
    connect(fichero, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int pos = fichero->cursorPosition();
        fichero->setText(t.toUpper());
        fichero->setCursorPosition(pos);
    });
    // Read-only, so the folder changes only through bunidad; with no program folder set it starts
    // at the user's home folder.
    unidad = new QLineEdit(core::dirprograma.isEmpty() ? QDir::homePath() : QDir::cleanPath(core::dirprograma), this);
    unidad->setObjectName(QStringLiteral("unidad"));
    unidad->setReadOnly(true);
    bunidad = new QToolButton(this);
    bunidad->setObjectName(QStringLiteral("bunidad"));
    bunidad->setText(QStringLiteral("..."));
    bunidad->setToolTip(QStringLiteral("Carpeta del fichero"));
    connect(bunidad, &QToolButton::clicked, this, [this] {
        // elegirCarpeta, when set, replaces the folder dialog; an empty answer, as from a
        // cancelled dialog, leaves the folder as it was.
        const QString carpeta = elegirCarpeta ? elegirCarpeta(unidad->text())
                                              : QFileDialog::getExistingDirectory(this, QStringLiteral("Carpeta del fichero"),
                                                                                  unidad->text());
        if (!carpeta.isEmpty())
            unidad->setText(QDir::cleanPath(carpeta));
    });
    nremesa = new QLineEdit(this);
    nremesa->setObjectName(QStringLiteral("nremesa"));
    nremesa->setReadOnly(true);
    nremesa->setAlignment(Qt::AlignRight);
    fechapresenta = new QDateEdit(QDate::currentDate(), this);
    fechapresenta->setObjectName(QStringLiteral("fechapresenta"));
    fechapresenta->setCalendarPopup(true);
    fechapresenta->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    norma19 = new QRadioButton(QStringLiteral("N19"), this);
    norma19->setObjectName(QStringLiteral("norma19"));
    norma19->setChecked(true);
    norma34 = new QRadioButton(QStringLiteral("N58"), this);
    norma34->setObjectName(QStringLiteral("norma34"));
    norma19->setEnabled(false);
    norma34->setEnabled(false);
    marcar = new QCheckBox(QStringLiteral("Marcar"), this);
    marcar->setObjectName(QStringLiteral("marcar"));
    marcar->setChecked(true);
    impresion = new QCheckBox(QStringLiteral("Impresión remesa"), this);
    impresion->setObjectName(QStringLiteral("impresion"));
    impresion->setChecked(true);

    auto *fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QStringLiteral("Procedimiento")));
    fila->addWidget(tipoproc);
    fila->addWidget(norma19);
    fila->addWidget(norma34);
    fila->addWidget(new QLabel(QStringLiteral("Remesa nº")));
    fila->addWidget(nremesa);
    fila->addWidget(new QLabel(QStringLiteral("Fecha presentación")));
    fila->addWidget(fechapresenta);
    fila->addStretch(1);
    g->addLayout(fila, 4, 0, 1, 2);
    auto *destino = new QHBoxLayout;
    destino->addWidget(unidad, 2);
    destino->addWidget(bunidad);
    destino->addWidget(fichero, 1);
    destino->addWidget(marcar);
    destino->addWidget(impresion);
    g->addWidget(new QLabel(QStringLiteral("Carpeta / fichero")), 5, 0);
    g->addLayout(destino, 5, 1);
    body()->addWidget(grupo);

    // Held by pd_ and filtered to entries whose Eb is "B"; the grid, the bank-data boxes and the
    // selection all read this one table.
    pd_ = dm.ownTable(QStringLiteral("penda"));
    pd_->setFilter(engine::Filter::eq(QStringLiteral("Eb"), QStringLiteral("B")));
    pd_->open();
    DBGrid1 = new controls::DBGrid(QStringLiteral("DBGrid1"), this);
    DBGrid1->setDataSet(pd_.get());
    DBGrid1->setColumns({{QStringLiteral("Factura"), QStringLiteral("Recibo"), 70},
                         {QStringLiteral("Serie"), QStringLiteral("S"), 25},
                         {QStringLiteral("Fechafra"), QStringLiteral("Fecha"), 80},
                         {QStringLiteral("Cliente"), QStringLiteral("Socio"), 60},
                         {QStringLiteral("Nomcli"), QStringLiteral("Nombre"), 200},
                         {QStringLiteral("Descripcion"), QString(), 200},
                         {QStringLiteral("Total"), QString(), 70},
                         {QStringLiteral("Pendiente"), QString(), 70}});
    DBGrid1->setReadOnly(true);
    DBGrid1->setRowSelect(true);
    DBGrid1->setItemDelegate(new FilaDelegate(this));
    DBGrid1->installEventFilter(this);
    body()->addWidget(DBGrid1, 1);

    auto *datos = new QHBoxLayout;
    // A width of 0 means no fixed width and a stretch of 1, so Descripcion takes the room the four
    // bank-code boxes (45, 45, 30 and 95 pixels) leave.
    for (const auto &[campo, ancho] : {std::pair{QStringLiteral("Descripcion"), 0}, std::pair{QStringLiteral("mentidad"), 45},
                                       std::pair{QStringLiteral("moficina"), 45}, std::pair{QStringLiteral("mdc"), 30},
                                       std::pair{QStringLiteral("mccclib"), 95}}) {
        auto *e = new controls::DBEdit(campo, this);
        e->bind(pd_.get(), campo);
        e->setReadOnly(true);
        if (ancho > 0)
            e->setFixedWidth(ancho);
        datos->addWidget(e, ancho > 0 ? 0 : 1);
    }
    body()->addLayout(datos);

    auto *botones = new QHBoxLayout;
    nuevo = new QPushButton(QStringLiteral("Seleccionar"), this);
    nuevo->setObjectName(QStringLiteral("nuevo"));
    borrar = new QPushButton(QStringLiteral("No seleccionar"), this);
    borrar->setObjectName(QStringLiteral("borrar"));
    todos = new QPushButton(QStringLiteral("Seleccionar todos"), this);
    todos->setObjectName(QStringLiteral("todos"));
    ninguno = new QPushButton(QStringLiteral("Anular selección"), this);
    ninguno->setObjectName(QStringLiteral("ninguno"));
    for (QPushButton *b : {nuevo, borrar, todos, ninguno}) {
        // Without autoDefault none of these buttons becomes the dialog's default when focused, so
        // Enter is not taken by whichever of them was clicked last.
        b->setAutoDefault(false);
        botones->addWidget(b);
    }
    botones->addStretch(1);
    body()->addLayout(botones);

    statusBar()->addWidget(new QLabel(QStringLiteral("Mensaje")));
    mensaje = new QLabel(this);
    mensaje->setObjectName(QStringLiteral("mensaje"));
    statusBar()->addWidget(mensaje, 1);
    totalremesa = new QLabel(this);
    totalremesa->setObjectName(QStringLiteral("totalremesa"));
    totalremesa->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalremesa->setMinimumWidth(110);
    statusBar()->addPermanentWidget(totalremesa);

    connect(nuevo, &QPushButton::clicked, this, &Tremesadlga::nuevoClick);
    connect(borrar, &QPushButton::clicked, this, &Tremesadlga::borrarClick);
    connect(todos, &QPushButton::clicked, this, &Tremesadlga::todosClick);
    connect(ninguno, &QPushButton::clicked, this, &Tremesadlga::ningunoClick);
    connect(DBGrid1, &controls::DBGrid::plusPressed, this, &Tremesadlga::nuevoClick);
    connect(DBGrid1, &controls::DBGrid::minusPressed, this, &Tremesadlga::borrarClick);
    // Moving the current row repaints as well, since the red row follows the current one.
    connect(DBGrid1->dataModel(), &controls::DataSetModel::currentRowChanged, this, [this] { mostrarSeleccion(); });

    // A provisional number from the counter, shown until actualizar puts the number the remittance
    // got in its place.
    nremesa->setText(engine::formatNumber(numeroProvisional(dm, QStringLiteral("Remesa")), QStringLiteral("#,##")));
    resize(900, 640);
}

Tremesadlga::~Tremesadlga()
{
    // the grid lets go of the entries before they go
    disconnect(DBGrid1->dataModel(), nullptr, this, nullptr);
    // Members are destroyed before the base class deletes its child widgets, so pd_ goes while
    // DBGrid1 still exists; without this the grid and its model would keep a pointer to the
    // destroyed table.
    DBGrid1->setDataSet(nullptr);
}

void Tremesadlga::tell(const QString &text)
{
    controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Warning);
}

std::pair<QColor, QColor> Tremesadlga::coloresFila(int row) const
{
    const engine::Field *autonum = pd_->findField(QStringLiteral("Autonum"));
    // The chosen set is keyed by Autonum, read from the model's value for the row asked for rather
    // than from the table's current record, so every visible row is judged on its own; a negative
    // row or a table without Autonum gives invalid colours.
    if (row < 0 || !autonum || !seleccion_.contiene(DBGrid1->dataModel()->rowValue(row, autonum->index()).toLongLong()))
        return {};
    // Row 3 chosen and current gives white on red; row 5 chosen but not current gives white on
    // blue.
    const bool actual = row == DBGrid1->dataModel()->currentRow();
    return {actual ? QColor(Qt::red) : QColor(Qt::blue), QColor(Qt::white)};
}

void Tremesadlga::mostrarSeleccion()
{
    bool elegida = false;
    // An inactive or empty table counts as nothing chosen, and the message is cleared.
    if (pd_->active() && !pd_->isEmpty())
        elegida = seleccion_.contiene(qint64(pd_->field(QStringLiteral("Autonum")).asFloat()));
    mensaje->setText(elegida ? QStringLiteral("Vencimiento seleccionado") : QString());
    DBGrid1->viewport()->update();
}

void Tremesadlga::nuevoClick()
{
    try {
        if (pd_->isEmpty())
            return;
        // The entry is judged by its Autonum, member code and pending amount; anything but Valida
        // leaves the total as it was and puts the reason in the status bar.
        const EstadoEntrada e = seleccion_.seleccionar(core::dm1->database(),
                                                       qint64(pd_->field(QStringLiteral("Autonum")).asFloat()),
                                                       pd_->field(QStringLiteral("Cliente")).asFloat(),
                                                       pd_->field(QStringLiteral("Pendiente")).asFloat());
        if (e != EstadoEntrada::Valida) {
            mensaje->setText(mensajeEntrada(e));
            return;
        }
        totalremesa->setText(importe(seleccion_.total()));
    } catch (const engine::DbError &err) {
        // A database error is told in a warning and the grid is not repainted.
        tell(err.message());
        return;
    }
    mostrarSeleccion();
}

void Tremesadlga::borrarClick()
{
    // quitar returns false for an entry that was not chosen, and then neither the total nor the
    // grid changes.
    if (pd_->isEmpty() || !seleccion_.quitar(qint64(pd_->field(QStringLiteral("Autonum")).asFloat())))
        return;
    totalremesa->setText(importe(seleccion_.total()));
    mostrarSeleccion();
}

void Tremesadlga::todosClick()
{
    try {
        // The grid is kept from following the table while seleccionarTodas is given it, and the
        // cursor is then put back on the first row; the catch turns the controls on again so an
        // error does not leave the grid frozen.
        pd_->disableControls();
        seleccion_.seleccionarTodas(core::dm1->database(), *pd_);
        pd_->first();
        pd_->enableControls();
    } catch (const engine::DbError &err) {
        pd_->enableControls();
        tell(err.message());
    }
    // The total and the grid are refreshed whether or not the selection failed.
    totalremesa->setText(importe(seleccion_.total()));
    mostrarSeleccion();
}

void Tremesadlga::ningunoClick()
{
    seleccion_.ninguna();
    totalremesa->setText(importe(0));
    mostrarSeleccion();
}

bool Tremesadlga::actualizar()
{
    if (seleccion_.cuantas() == 0)
        return true; // nothing to send
    DatosRemesa d;
    d.presentador = presentador->cuenta();
    d.fechaCargo = fechapresenta->date();
    d.marcar = marcar->isChecked();
    const QString nombre = fichero->text().trimmed();
    // Checks run in order and only the first failure is told: the presenting account, then an
    // empty name, then a name holding a folder such as "REMESAS\ENERO.DAT".
    QString error = errorPresentador(d.presentador);
    if (error.isEmpty() && nombre.isEmpty())
        error = QStringLiteral("Debe indicar el nombre del fichero");
    if (error.isEmpty() && (nombre.contains(QLatin1Char('/')) || nombre.contains(QLatin1Char('\\'))))
        error = QStringLiteral("El nombre del fichero no puede incluir carpetas");
    if (!error.isEmpty()) {
        tell(error);
        return false;
    }
    // The name joins the folder in unidad; when sustituirFichero returns false the dialog stays
    // open and nothing is sent.
    d.fichero = QDir(unidad->text()).filePath(nombre);
    if (!sustituirFichero(d.fichero))
        return false;

    ResultadoRemesa r;
    try {
        r = remesarSeleccion(*core::dm1, seleccion_, d);
    } catch (const std::exception &e) {
        // The reason is told and the table refreshed; an error from the refresh itself is
        // swallowed so the first error stays the one shown, and false keeps the dialog open.
        tell(engine::failureReason(e));
        try {
            pd_->refresh();
        } catch (...) {
        }
        return false;
    }
    // r.aviso is always shown; a problem writing the file comes in a warning of its own.
    controls::Asker::instance().tell(r.aviso, QStringLiteral("Información"), controls::Icon::Information);
    if (!r.errorFichero.isEmpty())
        tell(r.errorFichero);
    // With a number of 0 the provisional number stays and no listing is made.
    if (r.numero > 0) {
        nremesa->setText(engine::formatNumber(r.numero, QStringLiteral("#,##")));
        if (impresion->isChecked())
            listarRemesa(r.numero, presentador->nomentidad->text(), this);
    }
    return true;
}

void Tremesadlga::done(int r)
{
    // Only Aceptar runs the remittance; a failing actualizar keeps the dialog open.
    if (r == QDialog::Accepted && !actualizar())
        return;
    core::TWndDatos::done(r);
}

bool Tremesadlga::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid1) {
        if (event->type() == QEvent::KeyPress) {
            const QString t = static_cast<QKeyEvent *>(event)->text();
            // The key's text is compared, so "*" and "/" work from the main keys and the keypad
            // alike, and the grid never sees them.
            if (t == QLatin1String("*")) {
                todosClick();
                return true;
            }
            if (t == QLatin1String("/")) {
                ningunoClick();
                return true;
            }
        }
        // avisando_ keeps a focus change that happens while the warning is up from warning a
        // second time.
        if (event->type() == QEvent::FocusIn && !avisando_) {
            const CuentaPresentador c = presentador->cuenta();
            // All six fields of the presenting account must be filled before the grid may take
            // focus.
            if (c.entidad.isEmpty() || c.oficina.isEmpty() || c.cuenta.isEmpty() || c.nombre.isEmpty()
                || c.titular.isEmpty() || c.nif.isEmpty()) {
                avisando_ = true;
                presentador->codentidad->setFocus();
                tell(QStringLiteral(" Debe introducir los datos bancarios "));
                // Focus is set again after the warning closes, in case closing it gave focus back
                // to the grid.
                presentador->codentidad->setFocus();
                avisando_ = false;
            }
        }
    }
    // Every event, the handled keys aside, also reaches the base class filter.
    return core::TWndDatos::eventFilter(watched, event);
}

} // namespace billing
