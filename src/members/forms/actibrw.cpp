/*
 * Browse windows for the activities and for their price tables, both keyed by a text code the user
 * types. Each window is configured by a BrowseSetup built here: caption, table, index choices,
 * columns, edit dialog class and the global that receives a pick. TextCodeBrowser adds two steps
 * to the base browser. A new record always starts from code order, and a delete first asks the
 * user when the subclass's inUseQuestion reports that other records still use the current one.
 * Tbrwacti counts the members holding the activity, and Tbrwprec counts the activities using the
 * price table.
 */
#include "actibrw.h"

#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/routines.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "members/memberrules.h"

#include <QComboBox>

namespace members {

// The price column numbered i takes its title from item i - 1, so "Pe3" and "Pd3" are both
// captioned "Trimestral".
QStringList periodicityTitles()
{
    return {QStringLiteral("Mensual"),   QStringLiteral("Bi Mensual"), QStringLiteral("Trimestral"),
            QStringLiteral("Semestral"), QStringLiteral("Anual"),      QStringLiteral("Semanal")};
}

namespace {

core::BrowseSetup actiSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Actividades - Clases");
    s.table = core::dm1 ? core::dm1->acti : nullptr;
    s.keyField = QStringLiteral("Codigo");
    s.numericKey = false;
    s.indexItems = {QStringLiteral("Codigo"), QStringLiteral("Nombre")};
    // Index choice 0 uses the primary index (an empty name) and choice 1 uses the index "NOM".
    // This list lines up item by item with indexItems.
    s.indexNames = {QString(), QStringLiteral("NOM")};
    s.columns = {{QStringLiteral("Codigo"), QStringLiteral("Codigo"), 70},
                 {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 260},
                 {QStringLiteral("nomprof"), QStringLiteral("Profesor "), 200},
                 {QStringLiteral("nomprof1"), QStringLiteral("Profesor #1"), 200}};
    s.dialogClass = QStringLiteral("Tdlgacti");
    s.pickedText = &core::selacti;
    return s;
}

core::BrowseSetup precSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Precios actividades");
    s.table = core::dm1 ? core::dm1->prea : nullptr;
    s.keyField = QStringLiteral("Codigo");
    s.numericKey = false;
    s.indexItems = {QStringLiteral("Codigo"), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("NOM")};
    s.columns = {{QStringLiteral("Codigo"), QStringLiteral("Codigo"), 60},
                 {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 220}};
    const QStringList titles = periodicityTitles();
    // Twelve price columns follow the code and the name: "Pe1" to "Pe6", then "Pd1" to "Pd6". For
    // example, prefix "Pd" with i 3 gives column "Pd3" with title titles[2].
    for (const char *prefix : {"Pe", "Pd"})
        for (int i = 1; i <= 6; ++i)
            s.columns.append({QString::fromLatin1(prefix) + QString::number(i), titles[i - 1], 70});
    s.dialogClass = QStringLiteral("Tdlgprec");
    s.pickedText = &core::selprecio;
    return s;
}

} // namespace

void TextCodeBrowser::nuevoClick()
{
    // Moving the index list back to its first item and running indiceClick puts the table in
    // primary-key order before the base class starts the new record.
    if (indice_->currentIndex() != 0) {
        indice_->setCurrentIndex(0);
        indiceClick();
    }
    core::Twndbrowers::nuevoClick();
}

void TextCodeBrowser::borrarClick()
{
    engine::Table *t = setup_.table;
    if (!t)
        return;
    QString question;
    try {
        // The current row is re-read first, so an empty table or a position past the end returns
        // without asking or deleting. A database error is shown as a warning and also stops the
        // delete.
        core::reposicionar(*t);
        if (t->eof())
            return;
        question = inUseQuestion();
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(e.message(), QStringLiteral("Aviso"), controls::Icon::Warning);
        return;
    }
    // The question's default button is No, so Enter keeps the record. Only Yes goes on to the base
    // delete.
    if (!question.isEmpty()
        && controls::Asker::instance().ask(question, QStringLiteral("Atención"), controls::Icon::Question,
                                           {controls::Button::Yes, controls::Button::No}, controls::Button::No)
            != controls::Button::Yes)
        return;
    core::Twndbrowers::borrarClick();
}

Tbrwacti::Tbrwacti(QWidget *parent) : TextCodeBrowser(actiSetup(), parent)
{
    setObjectName(QStringLiteral("brwacti"));
}

QString Tbrwacti::inUseQuestion()
{
    const QString code = setup_.table->field(QStringLiteral("Codigo")).asString();
    // For example, code "AER" held by 3 members gives a question naming "AER" and 3. A count of 0
    // returns an empty question, and the delete goes ahead without it.
    const int n = sociosConActividad(setup_.table->database(), code);
    if (n == 0)
        return QString();
    return QStringLiteral("La actividad %1 la tienen %2 socio(s); sin ella su cuota no la contará.\r"
                          "¿Borrarla de todos modos?")
        .arg(code)
        .arg(n);
}

Tbrwprec::Tbrwprec(QWidget *parent) : TextCodeBrowser(precSetup(), parent)
{
    setObjectName(QStringLiteral("brwprec"));
}

QString Tbrwprec::inUseQuestion()
{
    const QString code = setup_.table->field(QStringLiteral("Codigo")).asString();
    // Counts the activities whose price code equals this record's code. A count of 0 gives an
    // empty question.
    const int n = actividadesConPrecio(setup_.table->database(), code);
    if (n == 0)
        return QString();
    return QStringLiteral("La tabla de precios %1 la usan %2 actividad(es); sus precios quedarían a 0.\r"
                          "¿Borrarla de todos modos?")
        .arg(code)
        .arg(n);
}

} // namespace members
