#pragma once
// Shared tables and the views windows put on them.
//
// The tables of the data module serve every window at once. A window may narrow one for
// its own view (a letter tab, a series, a customer, supplier or member filter, an index),
// and one rule keeps the windows from stepping on each other:
//
// - A lookup by key (a validator, a lookup field, a picker's return, a rule such as pass
//   access) finds its row whatever range, filter or index a window has put on the table.
//   A lookup that only needs the row's values (a validator showing a name, a filter
//   checking a code) goes through `buscaFila`: the row outside the view is read by itself
//   and the table keeps its view, so an open browser lists what its bar says also while
//   the dialog that looked up is open. Only work that needs the shared cursor on the row
//   (a print whose layout reads the table) goes through `localiza` (or `buscaClave`): when
//   the row lies outside the view, the table is widened to its whole file so that the
//   cursor can stand on the row; the view is lent, not lost: the dialog that looked it up
//   gives it back when it closes, and a lookup made outside any dialog gives it back as
//   soon as its handler is done. A lent view is given back only over the view it lent (a
//   view a window set meanwhile stays), and never to a table whose record is being edited
//   (it would post what is being typed).
// - A window that narrows a shared table for its view holds it (`VistaPropia`) and gives
//   it back as it found it when it closes. Holds taken on one table stack up: a window
//   closed out of turn passes the view it found to the window that took the table after it,
//   so the last one to close leaves the table as the first one found it. A window opened
//   for one member, supplier or series narrows the table itself once it holds it (the
//   opener tells it what to show), never the opener before it: else the narrowed view
//   would be what the window gives back.
// - A dialog gives every table of the module back as it found it when it closes
//   (`VistasDelModulo`, kept by the dialog base and by `abrirdialogo`), and a booking or a
//   print run that changes a table's view puts it back afterwards (`VistaGuardada`, taken
//   before the first change, so that it also spans a dialog the booking opens).
//
// Together: an open browser keeps listing what its own bar and selector say, whatever
// happens in other windows.

#include "engine/table.h"

#include <QObject>
#include <QPointer>
#include <QVector>
#include <memory>

namespace core {

// The view of one table and its current record, put back when the scope ends (a booking
// or a print run that orders, ranges or filters a shared table for a while).
class VistaGuardada {
public:
    explicit VistaGuardada(engine::Table *t);
    ~VistaGuardada();
    // Puts the view and the current record back now (once).
    void reponer();
    VistaGuardada(const VistaGuardada &) = delete;
    VistaGuardada &operator=(const VistaGuardada &) = delete;

private:
    QPointer<engine::Table> t_;
    engine::Table::View view_;
    qint64 rid_ = 0;
    bool done_ = false;
};

// The views of every table of the data module, given back when the scope ends or with
// `reponer`: a dialog keeps one from its creation to its close. The current records are
// kept where they are when they are in the view given back (the record a dialog edited,
// the row a picker chose).
class VistasDelModulo {
public:
    VistasDelModulo();
    ~VistasDelModulo();
    void reponer();
    VistasDelModulo(const VistasDelModulo &) = delete;
    VistasDelModulo &operator=(const VistasDelModulo &) = delete;

private:
    struct Vista {
        QPointer<engine::Table> t;
        engine::Table::View view;
    };
    QVector<Vista> vistas_;
    bool done_ = false;
};

// A window's hold on a shared table it narrows for its own view (child of the window).
// The view the table had when the hold was taken is given back by `devolver` (the window
// closing) or when the hold is destroyed.
class VistaPropia : public QObject {
    Q_OBJECT
public:
    VistaPropia(engine::Table *t, QObject *owner);
    ~VistaPropia() override;
    engine::Table *tabla() const { return t_; }
    // Gives the table back as it was found (once).
    void devolver();
    // Gives back every table the window holds: a window that is no browse base calls it
    // when it closes, so the tables come back at once rather than when it is freed.
    static void devolverDe(QObject *owner);

private:
    QPointer<engine::Table> t_;
    engine::Table::View found_;
    bool held_ = true;
};

// Lookups by key: the first row whose fields equal the values, whatever view a window has
// put on the table; the table stands on it. False (the table's view as it was) when the
// table's file holds no such row.
bool localiza(engine::Table &t, const QStringList &fields, const QVariantList &values, int options = 0);
inline bool localiza(engine::Table &t, const QString &field, const QVariant &value, int options = 0)
{
    return localiza(t, QStringList{field}, QVariantList{value}, options);
}
// The same by the table's primary key.
bool buscaClave(engine::Table &t, const QVariantList &values);

// The row a lookup by key found, for a lookup that only needs its values: the shared table
// itself when the row is in its view (the table stands on it), else a table of the
// lookup's own standing on the row, the shared one keeping its view and current record.
class FilaBuscada {
public:
    bool encontrada() const { return fila_ != nullptr; }
    explicit operator bool() const { return encontrada(); }
    engine::DataSet &fila() const { return *fila_; }
    engine::Field &field(const QString &name) const { return fila_->field(name); }

private:
    friend FilaBuscada buscaFila(engine::Table &, const QStringList &, const QVariantList &, int);
    engine::DataSet *fila_ = nullptr;
    std::shared_ptr<engine::Table> propia_;
};
// The first row whose fields equal the values, whatever view a window has put on the
// table, never widening it; not found when the table's file holds no such row.
FilaBuscada buscaFila(engine::Table &t, const QStringList &fields, const QVariantList &values, int options = 0);
inline FilaBuscada buscaFila(engine::Table &t, const QString &field, const QVariant &value, int options = 0)
{
    return buscaFila(t, QStringList{field}, QVariantList{value}, options);
}

// The row a person chose in a window, named when chosen by its row id and primary key: a
// step taken after a question (a deletion confirmed) acts on that row or on none, wherever
// the shared cursor went meanwhile (a refresh after another workstation's change).
class FilaElegida {
public:
    explicit FilaElegida(engine::Table &t); // the row the table stands on
    // The table stands on the row again; false when the row is gone or its key changed.
    bool volver();
    // The same, raising a DbError that says why when the row cannot be stood on.
    void exigir();

private:
    engine::Table &t_;
    qint64 rid_ = 0;
    QVariantList clave_;
    QVariantList claveActual() const;
};

// Puts the row the dataset stands on in edit (its lock taken, the row read again) when it
// still has the values of the `clave` fields it was shown with: another workstation may
// have changed its key, or deleted it and, on SQLite, appended a row that takes its row
// id. Otherwise nothing is left in edit and a DbError says "El registro ha sido borrado o
// cambiado por otro usuario". A dataset already in edit stays as it is.
void editaMismaFila(engine::DataSet &ds, const QStringList &clave);
// The same when the row must have these values of the `clave` fields (those it was looked
// up by).
void editaMismaFila(engine::DataSet &ds, const QStringList &clave, const QVariantList &valores);

// Deletes the row the table stands on once the person confirms it (`confirmaborrar`). The
// row is named before the question and read again under its lock: when it is gone or its
// key changed meanwhile, nothing is deleted (neither it nor the row now in its place) and
// a DbError tells why. False when the table is empty or the person said no.
bool borraFilaConfirmada(engine::Table &t);

} // namespace core
