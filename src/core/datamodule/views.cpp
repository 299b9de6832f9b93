#include "core/datamodule/views.h"

#include "core/datamodule/datamodule.h"
#include "core/routines.h"

#include <QHash>
#include <QTimer>

namespace core {

namespace {

// Dialogs (and other scopes) that will give every table back when they close.
int gPendingSnapshots = 0;

// Views lent to lookups made inside such a scope: the scope gives them back when it ends.
struct Prestamo {
    QPointer<engine::Table> t;
    engine::Table::View view, lent;
    int depth;
};
QVector<Prestamo> &prestamos()
{
    static QVector<Prestamo> p;
    return p;
}

QHash<engine::Table *, QVector<VistaPropia *>> &holds()
{
    static QHash<engine::Table *, QVector<VistaPropia *>> h;
    return h;
}

// Gives the table the view, keeping the current record when it is in it. A table whose
// record is being edited keeps its view: changing it would post what is being typed.
void ponerVista(engine::Table *t, const engine::Table::View &v)
{
    if (!t || !t->active() || t->editing() || t->view() == v)
        return;
    try {
        t->setView(v);
    } catch (const engine::DbError &) {
    } catch (const engine::Abort &) {
    }
}

} // namespace

VistaGuardada::VistaGuardada(engine::Table *t) : t_(t)
{
    if (!t || !t->active())
        return;
    view_ = t->view();
    try {
        rid_ = t->currentRid();
    } catch (const engine::DbError &) {
        rid_ = 0;
    }
}

VistaGuardada::~VistaGuardada() { reponer(); }

void VistaGuardada::reponer()
{
    if (done_)
        return;
    done_ = true;
    if (!t_ || !t_->active() || t_->editing())
        return;
    ponerVista(t_, view_);
    try {
        if (rid_ && t_->currentRid() != rid_)
            t_->findRow(rid_);
    } catch (const engine::DbError &) {
    } catch (const engine::Abort &) {
    }
}

VistasDelModulo::VistasDelModulo()
{
    ++gPendingSnapshots;
    if (!dm1)
        return;
    for (const QString &name : dm1->datasetNames())
        if (auto *t = qobject_cast<engine::Table *>(dm1->dataset(name)))
            if (t->active())
                vistas_.append({t, t->view()});
}

VistasDelModulo::~VistasDelModulo() { reponer(); }

void VistasDelModulo::reponer()
{
    if (done_)
        return;
    done_ = true;
    // the views lent inside this scope first, the last lent first
    QVector<Prestamo> &p = prestamos();
    for (int i = p.size() - 1; i >= 0; --i) {
        if (p[i].depth < gPendingSnapshots)
            continue;
        const Prestamo x = p.takeAt(i);
        if (x.t && x.t->view() == x.lent)
            ponerVista(x.t, x.view);
    }
    --gPendingSnapshots;
    for (const Vista &v : vistas_)
        ponerVista(v.t, v.view);
}

VistaPropia::VistaPropia(engine::Table *t, QObject *owner) : QObject(owner), t_(t)
{
    if (!t) {
        held_ = false;
        return;
    }
    found_ = t->view();
    holds()[t].append(this);
}

VistaPropia::~VistaPropia() { devolver(); }

void VistaPropia::devolver()
{
    if (!held_)
        return;
    held_ = false;
    for (auto it = holds().begin(); it != holds().end(); ++it) {
        QVector<VistaPropia *> &stack = it.value();
        const int i = stack.indexOf(this);
        if (i < 0)
            continue;
        if (i + 1 < stack.size())
            stack[i + 1]->found_ = found_; // the hold taken after this one gives it back
        else
            ponerVista(t_, found_);
        stack.remove(i);
        if (stack.isEmpty())
            holds().erase(it);
        return;
    }
}

void VistaPropia::devolverDe(QObject *owner)
{
    if (!owner)
        return;
    const QList<VistaPropia *> mine = owner->findChildren<VistaPropia *>(Qt::FindDirectChildrenOnly);
    for (int i = mine.size() - 1; i >= 0; --i)
        mine[i]->devolver();
}

bool localiza(engine::Table &t, const QStringList &fields, const QVariantList &values, int options)
{
    if (t.locate(fields, values, options))
        return true;
    const engine::Table::View v = t.view();
    engine::Table::View whole = v;
    whole.hasRange = false;
    whole.rangeLo.clear();
    whole.rangeHi.clear();
    whole.filter = engine::Filter();
    if (whole == v || t.editing())
        return false;
    t.setView(whole);
    if (!t.locate(fields, values, options)) {
        t.setView(v);
        return false;
    }
    // The view is lent: a dialog gives it back when it closes, else it comes back as soon
    // as the handler that looked the row up returns to the event loop.
    if (gPendingSnapshots > 0) {
        prestamos().append({&t, v, whole, gPendingSnapshots});
    } else {
        QPointer<engine::Table> tp(&t);
        QTimer::singleShot(0, &t, [tp, v, whole] {
            if (tp && tp->view() == whole)
                ponerVista(tp, v);
        });
    }
    return true;
}

FilaBuscada buscaFila(engine::Table &t, const QStringList &fields, const QVariantList &values, int options)
{
    FilaBuscada r;
    if (t.locate(fields, values, options)) {
        r.fila_ = &t;
        return r;
    }
    const engine::Table::View v = t.view();
    if (v == engine::Table::wholeView(v.indexName, v.indexFields))
        return r; // the view is the whole file: there is no such row
    // the row lies outside the view: read by itself, the view stays as a window set it
    std::shared_ptr<engine::Table> propia;
    const QString name = t.objectName();
    if (dm1 && dm1->dataset(name) == &t)
        propia = dm1->ownTable(name);
    else
        propia = std::make_shared<engine::Table>(t.database(), t.def().fileName);
    propia->open();
    if (!propia->locate(fields, values, options))
        return r;
    r.propia_ = std::move(propia);
    r.fila_ = r.propia_.get();
    return r;
}

bool buscaClave(engine::Table &t, const QVariantList &values)
{
    QStringList fields = t.def().primaryKey;
    while (fields.size() > values.size())
        fields.removeLast();
    return localiza(t, fields, values);
}

FilaElegida::FilaElegida(engine::Table &t) : t_(t), rid_(t.currentRid()), clave_(claveActual()) {}

QVariantList FilaElegida::claveActual() const
{
    QVariantList v;
    for (const QString &f : t_.def().primaryKey)
        v << t_.field(f).value();
    return v;
}

bool FilaElegida::volver()
{
    if (rid_ <= 0 || t_.editing())
        return false;
    if (t_.currentRid() != rid_ && !t_.findRow(rid_))
        return false;
    return t_.currentRid() == rid_ && claveActual() == clave_;
}

void FilaElegida::exigir()
{
    if (!volver())
        throw engine::DbError(engine::ErrorKind::Other,
                              QStringLiteral("El registro ha sido borrado o cambiado por otro usuario"),
                              t_.tableName());
}

void editaMismaFila(engine::DataSet &ds, const QStringList &clave)
{
    if (ds.editing())
        return;
    QVariantList antes;
    for (const QString &f : clave)
        antes << ds.field(f).value();
    editaMismaFila(ds, clave, antes);
}

namespace {

// A field holds the value: a blank field is the empty text, 0 or no date.
bool tieneValor(const engine::Field &f, const QVariant &v)
{
    switch (f.type()) {
    case engine::FieldType::String:
        return f.asString() == v.toString();
    case engine::FieldType::Date:
        return f.asDate() == v.toDate();
    case engine::FieldType::Float:
    case engine::FieldType::Integer:
    case engine::FieldType::SmallInt:
    case engine::FieldType::AutoInc:
        return f.asFloat() == v.toDouble();
    default:
        return f.value() == v;
    }
}

} // namespace

void editaMismaFila(engine::DataSet &ds, const QStringList &clave, const QVariantList &valores)
{
    if (ds.editing())
        return;
    ds.edit();
    for (int i = 0; i < clave.size(); ++i)
        if (!tieneValor(ds.field(clave[i]), valores.value(i))) {
            ds.cancel();
            throw engine::DbError(engine::ErrorKind::Other,
                                  QStringLiteral("El registro ha sido borrado o cambiado por otro usuario"),
                                  ds.tableFileName());
        }
}

bool borraFilaConfirmada(engine::Table &t)
{
    if (t.isEmpty())
        return false;
    FilaElegida fila(t);
    if (!confirmaborrar())
        return false;
    fila.exigir();
    editaMismaFila(t, t.def().primaryKey);
    t.remove();
    return true;
}

} // namespace core
