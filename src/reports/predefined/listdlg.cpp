/*
 * Runs the fixed-layout lists of customers, members, teachers, suppliers and articles. listForms
 * keeps one entry per list title, giving its data set, two titles and columns. listForm turns an
 * entry into a report model and adds the extra elements a few lists need. prepareListReport binds
 * the table and installs the print callbacks of each list. Tdlgreport opens the table named in its
 * ListArgs and takes an order and a from/to range, typed or picked in a browse window; prepareData
 * limits the table to that range before createReport builds the list over it.
 */
#include "listdlg.h"

#include "predefined.h"
#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/delante.h"
#include "core/forms/forms.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "fixedform.h"
#include "rangesources.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QLabel>
#include <QToolButton>

namespace reports {

namespace {

// Describes one list: the title it is found by, a class name, the data set its fields come from,
// the title printed for each order, and its columns before those without a field are dropped.
struct ListForm {
    const char *title;
    const char *className;
    const char *dataSet;
    const char *alphabeticTitle;
    const char *numericTitle;
    QVector<Column> columns;
};

// The title is read as UTF-8, so accented captions keep their letters. The field name is read as
// Latin-1.
Column col(const char *title, const char *field, double width, const QString &mask = QString(),
           HAlign align = HAlign::Left)
{
    Column c;
    c.title = QString::fromUtf8(title);
    c.field = QString::fromLatin1(field);
    c.width = width;
    c.mask = mask;
    c.align = align;
    return c;
}

// Customers and suppliers share one layout.
QVector<Column> companyColumns(const char *razon, const char *poblacion, const char *cif)
{
    // Passing an empty razon gives a column with no field, which listForm then drops. Teachers
    // have no company-name column for this reason.
    return {col("Código", "CODIGO", 12, QString(), HAlign::Right), col("Nombre", "NOMBRE", 34), col("Razón social", razon, 30),
            col("Dirección", "DOMICILIO", 30), col("C.Postal", "CPOSTAL", 11), col("Población", poblacion, 24),
            col("Dni - Cif", cif, 18), col("Tel - Fax", "TELEFONO", 22)};
}

const QList<ListForm> &listForms()
{
    // Built on the first call and shared by every later one. listForm copies the columns before
    // changing them.
    static const QList<ListForm> forms = {
        {"Clientes", "Trepcli", "cli", "Listado alfabético de clientes", "Listado numérico de clientes",
         companyColumns("RAZONSOCIAL", "POBLACION", "CIF")},
        {"Clientes-Teléfonos", "Trepclitel", "cli", "Informe alfabético de clientes - Teléfonos",
         "Informe numérico de clientes - Teléfonos",
         {col("Código", "CODIGO", 12, QString(), HAlign::Right), col("Nombre", "NOMBRE", 40), col("Tel -1-", "TELEFONO", 20),
          col("Tel -2-", "TELEFONO1", 20), col("Fax", "FAX", 20), col("Dirección", "DOMICILIO", 40),
          col("Población", "POBLACION", 31)}},
        {"Socios", "Trepsoc", "alumnos", "Listado alfabético de socios", "Listado numérico de socios",
         {col("Código", "CODIGO", 12, QString(), HAlign::Right), col("Nombre", "NOMBRE", 44), col("Dirección", "DOMICILIO", 44),
          col("C.Postal", "CPOSTAL", 12), col("Población", "POBLACION", 34), col("Dni - Cif", "CIF", 20),
          col("Sexo", "Sexo", 10)}},
        {"Socios-Teléfonos", "Trepsoctel", "alumnos", "Informe alfabético de socios - Teléfonos",
         "Informe numérico de socios - Teléfonos",
         {col("Código", "CODIGO", 12, QString(), HAlign::Right), col("Nombre", "NOMBRE", 40), col("Tel -1-", "TELEFONO", 20),
          col("Tel -2-", "TELEFONO1", 20), col("e mail", "EMAIL", 36), col("Dirección", "DOMICILIO", 34),
          col("Población", "POBLACION", 21)}},
        {"Socios-Actividades", "Trepsocacti", "alumnos", "Listado alfabético de actividades socios",
         "Listado numérico de actividades socios",
         {col("Código", "CODIGO", 12, QString(), HAlign::Right), col("Nombre", "NOMBRE", 44),
          col("Actividades", "nacti1", 32), col("", "nacti2", 32), col("Cuota", "cuota", 20, kMoneyMask, HAlign::Right),
          col("Pago", "Pc", 25)}},
        {"Socios-Datos bancarios", "Trepsocdb", "alumnos", "Listado alfabético de socios - datos bancarios",
         "Listado numérico de socios - datos bancarios",
         {col("Código", "CODIGO", 12, QString(), HAlign::Right), col("Nombre", "NOMBRE", 50),
          col("Entidad bancaria", "NB", 50), col("CCC/LIB", "ENTIDAD", 14), col("", "OFICINA", 10), col("", "DC", 6),
          col("", "CCC", 22)}},
        {"Profesores general", "Trepprof", "prof", "Listado alfabético de profesores", "Listado numérico de profesores",
         companyColumns("", "POBLACION", "CIF")},
        {"Profesores Teléfonos", "Trepproftel", "prof", "Informe alfabético de profesores - Teléfonos",
         "Informe numérico de profesores - Teléfonos",
         {col("Código", "CODIGO", 12, QString(), HAlign::Right), col("Nombre", "NOMBRE", 34), col("Tel -1-", "TELEFONO", 18),
          col("Tel -2-", "TELEFONO1", 18), col("Fax", "FAX", 18), col("Dirección", "DOMICILIO", 30),
          col("Población", "POBLACION", 24), col("e mail", "EMAIL", 30)}},
        {"Proveedores", "Trepprov", "pro", "Informe de proveedores - Alfabético", "Informe de proveedores - Numérico",
         companyColumns("Razonsocial", "Poblacion", "Cif")},
        {"Artículos-General", "Treparti", "art", "Informe alfabético de artículos", "Informe numérico de artículos",
         {col("Código", "Ref", 24), col("Descripción", "Nombre", 50), col("Fam", "Familia", 9), col("Iva", "Iva", 7),
          col("Pvp1", "Pventa", 16, kMoneyMask, HAlign::Right), col("Pvp Iva", "priva", 16, kMoneyMask, HAlign::Right),
          col("Pvp2", "Pventa2", 16, kMoneyMask, HAlign::Right), col("Pvp3", "Pventa3", 16, kMoneyMask, HAlign::Right),
          col("Pcoste", "Upcoste", 16, kMoneyMask, HAlign::Right), col("Stock", "Stock", 14, kUnitsMask, HAlign::Right)}},
    };
    return forms;
}

// Compares the whole title exactly and returns nullptr for an unknown one.
const ListForm *findForm(const QString &title)
{
    for (const ListForm &f : listForms())
        if (QString::fromUtf8(f.title) == title)
            return &f;
    return nullptr;
}

// The payment period a member's `Pc` stands for.
QString paymentPeriod(int pc)
{
    static const char *names[] = {"Mensual", "Bi mensual", "Trimestral", "Semestral", "Anual", "Semanal"};
    // Valid values run from 1 to 6 and map to names[pc - 1]; for example, 3 gives Trimestral. 0, 7
    // or a negative value give an empty text.
    return pc >= 1 && pc <= 6 ? QString::fromLatin1(names[pc - 1]) : QString();
}

// The picker and the picked-key variable of a title's table.
struct Picker {
    // Name of the browse window that picks a row of the table.
    QString className;
    // Global that receives a numeric picked key. It is null for tables whose key is text.
    double *number = nullptr;
    // Global that receives a text picked key. Of the shown tables, only art uses it.
    QString *text = nullptr;
};

// A table not listed here gives an empty class name, and pick then does nothing.
Picker pickerOf(const QString &table)
{
    if (table == QLatin1String("cli"))
        return {QStringLiteral("Tbrwcli"), &core::selcli, nullptr};
    if (table == QLatin1String("alumnos"))
        return {QStringLiteral("Tbrwalum1"), &core::selalumno, nullptr};
    if (table == QLatin1String("prof"))
        return {QStringLiteral("Tbrwprof"), &core::selprof, nullptr};
    if (table == QLatin1String("pro"))
        return {QStringLiteral("Tbrwprov"), &core::selprov, nullptr};
    if (table == QLatin1String("art"))
        return {QStringLiteral("Tbrwart"), nullptr, &core::selart};
    return {};
}

// What a code that is not in the table is told as.
QString notFoundOf(const QString &table)
{
    if (table == QLatin1String("cli"))
        return QStringLiteral("Cliente inexistente");
    if (table == QLatin1String("alumnos"))
        return QStringLiteral("Socio inexistente");
    if (table == QLatin1String("prof"))
        return QStringLiteral("Profesor inexistente");
    if (table == QLatin1String("pro"))
        return QStringLiteral("Proveedor inexistente");
    if (table == QLatin1String("art"))
        return QStringLiteral("Artículo inexistente");
    return QStringLiteral("Código inexistente");
}

} // namespace

// An unknown title gives an empty model.
ReportModel listForm(const QString &title, bool alphabetic)
{
    const ListForm *f = findForm(title);
    if (!f)
        return ReportModel();
    ReportModel m = fixedForm(QString::fromUtf8(alphabetic ? f->alphabeticTitle : f->numericTitle),
                              QString::fromLatin1(f->dataSet));
    addPageHeader(m);
    // A copy, so the shared table of forms stays as it is for the next list.
    QVector<Column> columns = f->columns;
    // a column without a field (the teachers have no company name) is left out
    columns.erase(std::remove_if(columns.begin(), columns.end(), [](const Column &c) { return c.field.isEmpty(); }),
                  columns.end());
    addColumns(m, columns);
    Band *detail = m.findBand(QStringLiteral("detalle"));
    if (title == QLatin1String("Clientes") || title == QLatin1String("Proveedores")
        || title == QLatin1String("Profesores general")) {
        // telephone over fax in one column
        Element fax = *m.findElement(QStringLiteral("telefono"));
        fax.name = QStringLiteral("fax");
        fax.field = QStringLiteral("FAX");
        fax.y += 4.5;
        detail->elements << fax;
        detail->height = 10;
    }
    if (title == QLatin1String("Socios-Actividades")) {
        // four activities, two per line; the payment period under its title
        for (auto [name, field, from] : {std::tuple{"nacti3", "nacti3", "nacti1"}, std::tuple{"nacti4", "nacti4", "nacti2"}}) {
            Element e = *m.findElement(QString::fromLatin1(from));
            e.name = QString::fromLatin1(name);
            e.field = QString::fromLatin1(field);
            e.y += 4.5;
            detail->elements << e;
        }
        // The Pc column becomes a text element named pago, so the prepareListReport callback
        // prints the period name instead of its number.
        Element *pago = m.findElement(QStringLiteral("pc"));
        pago->name = QStringLiteral("pago");
        pago->kind = ElementKind::Text;
        pago->field.clear();
        pago->text = QStringLiteral("Pago");
        m.findElement(QStringLiteral("tpc"))->text = QStringLiteral("Periodicidad");
        detail->height = 10;
    }
    // The second column is the name in every list here, so the alphabetic list groups rows by the
    // first letter of the name.
    if (alphabetic)
        addLetterGroup(m, columns.value(1).field);
    return m;
}

void prepareListReport(Report &report, const QString &title, engine::DataSet *listed)
{
    // The table is bound under the data-set name the model was built with, so the form's fields
    // read from listed.
    report.setDataSet(report.model().dataSet, listed);
    if (core::dm1)
        report.setDataSet(QStringLiteral("params"), core::dm1->params);
    if (title == QLatin1String("Socios-Actividades")) {
        // a member whose period is not one of the six prints no period
        report.setBeforePrint(QStringLiteral("pago"), [listed](PrintContext &c) {
            // A member whose Pc is outside 1 to 6 prints an empty cell.
            c.text = paymentPeriod(listed->field(QStringLiteral("Pc")).asInteger());
            return true;
        });
    }
    if (title == QLatin1String("Socios-Datos bancarios")) {
        // only the members who pay through the bank have a line
        report.setBeforePrint(QStringLiteral("detalle"), [listed](PrintContext &) {
            // Returning false from the detail callback skips the line, so only members whose Eb is
            // B appear.
            return listed->field(QStringLiteral("Eb")).asString() == QLatin1String("B");
        });
    }
}

// ================================================================ the dialog

Tdlgreport::Tdlgreport(const ListArgs &args, QWidget *parent)
    : TReportDialog(args.title.isEmpty() ? QStringLiteral("Informes") : args.title,
                    ReportDialogRules{QStringLiteral("No hay datos para listar"), false, PaperRule::Reread, true,
                                      RunRule::PerSetting, true},
                    parent),
      args_(args)
{
    setObjectName(QStringLiteral("dlgreport"));
    // The table is opened on the alphabetic index, matching the combo box's first item, so
    // fillRange can read its first and last rows.
    table_ = core::dm1->ownTable(args.table, this);
    table_->setIndexName(args.alphabeticIndex);
    table_->open();

    grid()->addWidget(new QLabel(QStringLiteral("Informe")), 0, 0);
    grid()->addWidget(new QLabel(args.title), 0, 1);
    grid()->addWidget(new QLabel(QStringLiteral("Orden informe")), 1, 0);
    indice_ = new QComboBox(this);
    indice_->setObjectName(QStringLiteral("indice"));
    // Item 0 is alphabetic and item 1 numeric. alphabetic() and setOrder rely on this order.
    indice_->addItems({QStringLiteral("Alfabetico"), QStringLiteral("Numerico")});
    grid()->addWidget(indice_, 1, 1);

    auto *box = new QGroupBox(QStringLiteral(" Introduzca rango informe"), this);
    auto *g = new QGridLayout(box);
    auto row = [&](int r, const QString &caption, const QString &code, const QString &button, const QString &name,
                   const QString &hint, QLineEdit *&c, QToolButton *&b, QLineEdit *&n) {
        g->addWidget(new QLabel(caption), r, 0);
        // a code is picked or typed; a code typed shows its name once the box is left
        c = new QLineEdit(box);
        c->setObjectName(code);
        c->setToolTip(hint);
        c->setMaximumWidth(110);
        // The dialog filters these boxes to catch F2 and leaving the box.
        c->installEventFilter(this);
        b = new QToolButton(box);
        b->setObjectName(button);
        b->setToolTip(QStringLiteral("Selección"));
        b->setText(QStringLiteral("..."));
        // Clicking the button leaves the focus in the code box.
        b->setFocusPolicy(Qt::NoFocus);
        n = new QLineEdit(box);
        n->setObjectName(name);
        n->setReadOnly(true);
        n->setMinimumWidth(220);
        g->addWidget(c, r, 1);
        g->addWidget(b, r, 2);
        g->addWidget(n, r, 3);
    };
    row(0, QStringLiteral("Desde"), QStringLiteral("cprimero"), QStringLiteral("primero"), QStringLiteral("nprimero"),
        QStringLiteral("Primero"), cprimero_, primero_, nprimero_);
    row(1, QStringLiteral("Hasta"), QStringLiteral("cultimo"), QStringLiteral("ultimo"), QStringLiteral("nultimo"),
        QStringLiteral("Ultimo"), cultimo_, ultimo_, nultimo_);
    body()->addWidget(box);

    // a picker not built yet leaves its buttons off
    const bool canPick = core::hasBrowse(pickerOf(args.table).className);
    primero_->setEnabled(canPick);
    ultimo_->setEnabled(canPick);
    connect(primero_, &QToolButton::clicked, this, [this] { pick(true); });
    connect(ultimo_, &QToolButton::clicked, this, [this] { pick(false); });
    // activated fires only on the user's choice, not on setOrder's own setCurrentIndex, so the two
    // do not call each other in a loop.
    connect(indice_, &QComboBox::activated, this, [this](int i) { setOrder(i == 0); });
    fillRange();
}

Tdlgreport::~Tdlgreport() = default;

bool Tdlgreport::alphabetic() const { return indice_->currentIndex() == 0; }

// Changing the index changes which rows come first and last, so the range boxes are filled again.
void Tdlgreport::setOrder(bool alphabetic)
{
    indice_->setCurrentIndex(alphabetic ? 0 : 1);
    table_->setIndexName(alphabetic ? args_.alphabeticIndex : args_.numericIndex);
    fillRange();
}

void Tdlgreport::fillRange()
{
    // Any range from an earlier run is dropped, so first and last are the ends of the whole table
    // in the current index.
    table_->cancelRange();
    const auto put = [this](QLineEdit *code, QLineEdit *name) {
        const engine::Field &f = table_->field(args_.codeField);
        // An empty table leaves both boxes blank.
        code->setText(table_->isEmpty() ? QString() : f.asString());
        name->setText(table_->isEmpty() ? QString() : table_->field(args_.nameField).asString());
    };
    table_->first();
    put(cprimero_, nprimero_);
    table_->last();
    put(cultimo_, nultimo_);
}

void Tdlgreport::pick(bool start)
{
    const Picker p = pickerOf(args_.table);
    if (p.className.isEmpty() || !core::hasBrowse(p.className))
        return;
    // Set so the picker shows the table in the same order as the list, then cleared on the way
    // out.
    core::selporcodigo = !alphabetic();
    // The key variable is cleared first, so a non-zero or non-empty value afterwards means the
    // user picked a row.
    if (p.number)
        *p.number = 0;
    if (p.text)
        p.text->clear();
    core::abrirventana(p.className, true);
    const bool picked = (p.number && *p.number != 0) || (p.text && !p.text->isEmpty());
    if (picked) {
        // the picker leaves the shared table on the picked row
        engine::DataSet *shared = core::dm1->dataset(args_.table);
        if (shared && shared->active() && !shared->eof()) {
            (start ? cprimero_ : cultimo_)->setText(shared->field(args_.codeField).asString());
            (start ? nprimero_ : nultimo_)->setText(shared->field(args_.nameField).asString());
        }
    }
    core::selporcodigo = false;
    (start ? cprimero_ : cultimo_)->setFocus();
}

bool Tdlgreport::eventFilter(QObject *o, QEvent *e)
{
    // F2 in either code box opens the picker for that end and is consumed.
    if ((o == cprimero_ || o == cultimo_) && e->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F2) {
        pick(o == cprimero_);
        return true;
    }
    if ((o == cprimero_ || o == cultimo_) && e->type() == QEvent::FocusOut) {
        // a message box or a picker taking the focus is not the person leaving the box
        const auto reason = static_cast<QFocusEvent *>(e)->reason();
        auto *code = static_cast<QLineEdit *>(o);
        // Only a box edited since its last check is looked up. Every focus-out still reaches the
        // base filter.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && code->isModified())
            checkCode(code);
    }
    return TReportDialog::eventFilter(o, e);
}

bool Tdlgreport::checkCode(QLineEdit *code)
{
    QLineEdit *name = code == cprimero_ ? nprimero_ : nultimo_;
    // When the code is found, its name is shown and the box is marked unmodified, so it is not
    // checked again.
    if (const std::optional<QString> found = core::nameOfCode(*table_, args_.codeField, codeOf(code), args_.nameField)) {
        name->setText(*found);
        code->setModified(false);
        return true;
    }
    // (still to be looked up: printing asks again)
    name->clear();
    controls::Asker::instance().tell(notFoundOf(args_.table), QStringLiteral("Aviso"), controls::Icon::Warning);
    // The box stays modified, so prepareData checks it once more. The focus is put back after the
    // pending focus change is over, and the QPointer skips this if the box is gone by then.
    QPointer<QLineEdit> back(code);
    QTimer::singleShot(0, code, [back] {
        if (back)
            back->setFocus();
    });
    return false;
}

QVariant Tdlgreport::codeOf(const QLineEdit *e) const
{
    // A text code is used as typed. A numeric code is parsed: 12 gives 12.0, while an empty box or
    // 12a gives an invalid QVariant.
    const engine::Field &f = table_->field(args_.codeField);
    if (f.type() == engine::FieldType::String)
        return e->text();
    bool ok = false;
    const double v = e->text().toDouble(&ok);
    return ok ? QVariant(v) : QVariant();
}

engine::DataSet *Tdlgreport::prepareData()
{
    // a code typed and not yet looked up (the toolbar takes no focus from it)
    for (QLineEdit *code : {cprimero_, cultimo_})
        if (code->isModified() && !checkCode(code))
            return nullptr;
    // In alphabetic order the bounds are the names shown in the name boxes, for example from
    // GARCIA to LOPEZ. In numeric order they are the codes.
    if (alphabetic())
        table_->setRange({nprimero_->text()}, {nultimo_->text()});
    else
        table_->setRange({codeOf(cprimero_)}, {codeOf(cultimo_)});
    // The table is moved to the first row of the range before the report reads it.
    table_->first();
    return table_.get();
}

std::unique_ptr<Report> Tdlgreport::createReport()
{
    // The list is built for the order chosen at run time, so the same dialog can print it both
    // ways.
    auto r = std::make_unique<Report>(listForm(args_.title, alphabetic()));
    prepareListReport(*r, args_.title, table_.get());
    return r;
}

void abririnforme(const ListArgs &args)
{
    // The dialog lives on the stack for one modal exec. delanteDe is called on it before it is
    // shown.
    Tdlgreport dlg(args);
    core::delanteDe(&dlg);
    dlg.exec();
}

} // namespace reports
