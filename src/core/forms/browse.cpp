/*
 * Builds the browse window around setup_.table: a header grid holding the button bar and the
 * search bar, and a read-only grid and navigator bound to the same table. The global enseleccion
 * flag is read and reset at construction, turning this one window into a picker; execPick then
 * runs it in a local event loop that closeEvent ends. Picks travel through setup_.pickedNumber and
 * setup_.pickedText: setPicked and clearPicked write them, and closeEvent reads them back to place
 * the table on the chosen row once the VistaPropia hold has given the table back.
 */
#include "browse.h"

#include "delante.h"
#include "forms.h"
#include "controls/asker.h"
#include "controls/toolbutton.h"
#include "controls/dbgrid.h"
#include "controls/dbnavigator.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/views.h"
#include "core/routines.h"
#include "engine/table.h"

#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace core {

static const QColor kFixed(240, 202, 166); // 10930928

Twndbrowers::Twndbrowers(const BrowseSetup &setup, QWidget *parent) : QWidget(parent), setup_(setup)
{
    // the table as this window found it, given back when it closes
    vista_ = new VistaPropia(setup_.table, this);
    setWindowTitle(setup_.caption);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    bar_ = new QToolBar(this);
    bar_->setObjectName(QStringLiteral("tbopciones"));
    auto button = [&](const QString &name, const QString &hint, const QString &text) {
        return controls::addToolButton(bar_, name, hint, text);
    };
    nuevo_ = button(QStringLiteral("nuevo"), QStringLiteral("Nuevo"), QStringLiteral("+"));
    editar_ = button(QStringLiteral("editar"), QStringLiteral("Editar"), QStringLiteral("Editar"));
    borrar_ = button(QStringLiteral("borrar"), QStringLiteral("Suprimir"), QStringLiteral("-"));
    salir_ = button(QStringLiteral("salir"), QStringLiteral("Salir"), QStringLiteral("Salir"));
    // The search box, the navigator and the index selector follow the buttons on the same
    // row, or on a row of their own when the window is too narrow for both.
    search_ = new QToolBar(this);
    search_->setObjectName(QStringLiteral("tbbusqueda"));
    clave_ = new QLineEdit;
    clave_->setObjectName(QStringLiteral("clave"));
    clave_->setToolTip(QStringLiteral("Buscar..."));
    clave_->setMaxLength(30);
    clave_->setMaximumWidth(220);
    search_->addWidget(clave_);
    nav_ = new controls::DBNavigator(QStringLiteral("wwDBNavigator1"), this);
    search_->addWidget(nav_);
    indice_ = new QComboBox;
    indice_->setObjectName(QStringLiteral("indice"));
    indice_->setToolTip(QStringLiteral("Selector de indices de busqueda"));
    indice_->setFocusPolicy(Qt::ClickFocus);
    indice_->addItems(setup_.indexItems);
    search_->addWidget(indice_);
    auto *head = new QWidget(this);
    head->setObjectName(QStringLiteral("cabecera"));
    head_ = new QGridLayout(head);
    head_->setContentsMargins(0, 0, 0, 0);
    head_->setSpacing(0);
    head_->addWidget(bar_, 0, 0);
    head_->addWidget(search_, 0, 1);
    head_->setColumnStretch(1, 1);
    lay->addWidget(head);

    grid_ = new controls::DBGrid(QStringLiteral("DBGrid1"), this);
    grid_->setDataSet(setup_.table);
    grid_->setColumns(setup_.columns);
    grid_->setReadOnly(true);
    lay->addWidget(grid_, 1);
    nav_->setDataSet(setup_.table);

    connect(nuevo_, &QToolButton::clicked, this, [this] { nuevoClick(); });
    connect(editar_, &QToolButton::clicked, this, [this] { editarClick(); });
    connect(borrar_, &QToolButton::clicked, this, [this] { borrarClick(); });
    connect(salir_, &QToolButton::clicked, this, &QWidget::close);
    connect(clave_, &QLineEdit::textEdited, this, [this](const QString &t) {
        // typed text is searched in capitals
        const QString up = t.toUpper();
        if (up != t) {
            // setText moves the cursor to the end; the saved position puts it back where the user
            // was typing, for instance when inserting in the middle of the text.
            const int pos = clave_->cursorPosition();
            clave_->setText(up);
            clave_->setCursorPosition(pos);
        }
        claveChange(up);
    });
    connect(clave_, &QLineEdit::editingFinished, this, [this] { grid_->setFocus(); });
    clave_->installEventFilter(this); // entering it empties it
    connect(indice_, QOverload<int>::of(&QComboBox::activated), this, [this](int) { indiceClick(); });
    // Enter and double-click share one handler, which picks in a picker and edits otherwise; the
    // grid's plus, minus and Delete keys run new and delete.
    connect(grid_, &controls::DBGrid::enterPressed, this, [this] { DBGrid1DblClick(); });
    connect(grid_, &controls::DBGrid::recordDoubleClicked, this, [this] { DBGrid1DblClick(); });
    connect(grid_, &controls::DBGrid::plusPressed, this, [this] { nuevoClick(); });
    connect(grid_, &controls::DBGrid::minusPressed, this, [this] { borrarClick(); });
    connect(grid_, &controls::DBGrid::deletePressed, this, [this] { borrarClick(); });

    // FormCreate
    if (setup_.table)
        setup_.table->cancelRange();
    // The flag is cleared once consumed, so only the window created right after it was set becomes
    // a picker. The picker starts on item 0 when selporcodigo is set, else on item 1; qMin falls
    // back to item 0 when the selector has a single item.
    if (enseleccion) {
        pick_ = true;
        enseleccion = false;
        indice_->setCurrentIndex(selporcodigo ? 0 : qMin(1, indice_->count() - 1));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        setWindowModality(Qt::ApplicationModal);
    } else {
        indice_->setCurrentIndex(0);
    }
    resize(640, 420);
}

Twndbrowers::~Twndbrowers()
{
    // Covers a window destroyed without a close event; a window closed normally has already called
    // devolver in closeEvent.
    if (vista_)
        vista_->devolver();
}

void Twndbrowers::execPick()
{
    // The window deletes itself once closed; the loop below quits either from closeEvent through
    // loop_ or from the destroyed signal.
    setAttribute(Qt::WA_DeleteOnClose);
    QEventLoop loop;
    loop_ = &loop;
    QPointer<Twndbrowers> self(this);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // the window it was opened from has the keyboard again once the pick is over
    const QPointer<QWidget> opener = ventanaDelante();
    show();
    raise();
    activateWindow();
    loop.exec(QEventLoop::DialogExec);
    if (self)
        self->loop_ = nullptr;
    if (opener && opener != self && opener->isVisible())
        opener->activateWindow();
}

void Twndbrowers::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!shown_) {
        shown_ = true;
        // Done on the first show only, so the table's index and the title colours follow the item
        // chosen in the constructor, and the search box gets the focus.
        indiceClick();
    }
}

void Twndbrowers::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    placeSearch();
}

void Twndbrowers::placeSearch()
{
    // Example: a 300 px button bar and a 400 px search bar need 700 px, more than the 640 px start
    // width, so the search bar goes to row 1, spanning both columns.
    const bool oneRow = bar_->sizeHint().width() + search_->sizeHint().width() <= width();
    const int row = oneRow ? 0 : 1;
    if (head_->indexOf(search_) >= 0) {
        int r, c, rs, cs;
        head_->getItemPosition(head_->indexOf(search_), &r, &c, &rs, &cs);
        // Already on the wanted row: nothing is moved, so repeated resizes do not rebuild the
        // header.
        if (r == row)
            return;
        head_->removeWidget(search_);
    }
    head_->addWidget(search_, row, oneRow ? 1 : 0, 1, oneRow ? 1 : 2);
}

void Twndbrowers::closeEvent(QCloseEvent *e)
{
    QWidget::closeEvent(e);
    // Only a close that was accepted gives the table back and locates the pick; devolver runs
    // first so the locate acts on the table as given back.
    if (e->isAccepted() && vista_) {
        vista_->devolver();
        // a picker leaves the table on the chosen row (the caller copies from the table)
        engine::Table *t = setup_.table;
        QVariant picked;
        // A nonzero number wins over the text: with pickedNumber at 0 and pickedText "ABC" the
        // table is located on "ABC"; with neither set nothing is located.
        if (setup_.pickedNumber && *setup_.pickedNumber != 0)
            picked = *setup_.pickedNumber;
        else if (setup_.pickedText && !setup_.pickedText->isEmpty())
            picked = *setup_.pickedText;
        if (pick_ && t && t->active() && picked.isValid()) {
            // Lookup errors and aborts are swallowed so the close goes on whatever localiza does.
            try {
                localiza(*t, setup_.keyField, picked);
            } catch (const engine::DbError &) {
            } catch (const engine::Abort &) {
            }
        }
    }
    if (loop_)
        loop_->quit();
}

void Twndbrowers::indiceClick()
{
    const int item = indice_->currentIndex();
    // Only the first two selector items change the table's index; any later item just moves focus
    // to the search box.
    if (setup_.table && item >= 0 && item < 2) {
        const QString index = setup_.indexNames.value(item);
        try {
            setup_.table->setIndexName(index);
        } catch (const engine::DbError &err) {
            controls::Asker::instance().tell(err.message(), QStringLiteral("Aviso"), controls::Icon::Warning);
        }
        // Grid titles 0 and 1 follow selector items 0 and 1: the chosen one in yellow, the other
        // in kFixed.
        grid_->setTitleColor(0, item == 0 ? QColor(Qt::yellow) : kFixed);
        grid_->setTitleColor(1, item == 1 ? QColor(Qt::yellow) : kFixed);
    }
    // When the box did not have focus, this counts as entering it and the event filter clears the
    // old search.
    clave_->setFocus();
}

void Twndbrowers::nextIndex()
{
    if (indice_->count() == 0)
        return;
    // Cycles through the items: with three items, item 2 goes back to 0.
    indice_->setCurrentIndex((indice_->currentIndex() + 1) % indice_->count());
    // Cleared here because indiceClick's setFocus sends no focus-in when the box already has
    // focus, so the filter would not clear it.
    clave_->clear();
    indiceClick();
}

bool Twndbrowers::eventFilter(QObject *watched, QEvent *event)
{
    // a new search starts whenever the search edit is entered (coming back to the window
    // or from a popup is not entering it)
    if (watched == clave_ && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            clave_->clear();
    }
    return QWidget::eventFilter(watched, event);
}

void Twndbrowers::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F5) {
        nextIndex();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Twndbrowers::claveChange(const QString &text)
{
    engine::Table *t = setup_.table;
    if (!t || !t->active())
        return;
    try {
        // Text keys, and item 1 of a numeric-key window, search with the text as typed, already in
        // capitals.
        if (!setup_.numericKey || indice_->currentIndex() == 1) {
            t->findNearest({text});
            return;
        }
        // the code index: the valid leading digits of the text
        QString digits;
        // Example: "12AB" searches code 12; "AB" leaves no digits, toLongLong fails and nothing is
        // searched; a digit run too long for a qlonglong fails the same way.
        for (const QChar c : text) {
            if (!c.isDigit())
                break;
            digits += c;
        }
        bool ok = false;
        const qlonglong n = digits.toLongLong(&ok);
        if (ok)
            t->findNearest({double(n)});
    } catch (const engine::DbError &) {
        // a text that does not fit the index finds nothing new
    } catch (const engine::Abort &) {
        // a record being edited could not be posted; its handler has spoken
    }
}

void Twndbrowers::setPicked()
{
    if (!setup_.table)
        return;
    const engine::Field &k = setup_.table->field(setup_.keyField);
    if (setup_.pickedNumber)
        *setup_.pickedNumber = k.asFloat();
    if (setup_.pickedText)
        *setup_.pickedText = k.asString();
}

void Twndbrowers::clearPicked()
{
    if (setup_.pickedNumber)
        *setup_.pickedNumber = 0;
    if (setup_.pickedText)
        setup_.pickedText->clear();
}

void Twndbrowers::DBGrid1DblClick()
{
    if (pick_) {
        engine::Table *t = setup_.table;
        try {
            // On an empty table nothing is picked and the picker stays open.
            if (t && !t->isEmpty()) {
                setPicked();
                // Closing runs closeEvent, which locates the table on the value just stored.
                close();
            }
        } catch (const engine::Abort &) {
        } catch (const engine::DbError &err) {
            controls::Asker::instance().tell(err.message(), QStringLiteral("Aviso"), controls::Icon::Warning);
        }
        return;
    }
    editarClick();
}

int Twndbrowers::runDialog()
{
    if (setup_.dialogClass.isEmpty())
        return QDialog::Rejected;
    return abrirdialogo(setup_.dialogClass);
}

void Twndbrowers::editarClick()
{
    engine::Table *t = setup_.table;
    if (!t)
        return;
    try {
        reposicionar(*t);
        // With no current row after reposicionar there is nothing to edit and no dialog opens.
        if (t->eof())
            return;
        // The record is put in edit state before the dialog opens; the dialog's result is not used
        // here.
        t->edit();
    } catch (const engine::Abort &) {
        return;
    } catch (const engine::DbError &err) {
        controls::Asker::instance().tell(err.message(), QStringLiteral("Aviso"), controls::Icon::Warning);
        return;
    }
    runDialog();
    grid_->setFocus();
}

void Twndbrowers::nuevoClick()
{
    engine::Table *t = setup_.table;
    if (!t)
        return;
    int result = QDialog::Rejected;
    try {
        if (setup_.numericKey) {
            // the table in key order, then the highest code plus one
            if (indice_->currentIndex() != 0) {
                indice_->setCurrentIndex(0);
                indiceClick();
            }
            t->last();
            const double next = setup_.nextCode ? setup_.nextCode()
                                                 : (t->isEmpty() ? 1 : t->field(setup_.keyField).asFloat() + 1);
            // A picker takes this proposed code as its pick, cleared below unless the dialog is
            // accepted; text keys are read back through setPicked only after an accepted dialog.
            if (setup_.pickedNumber)
                *setup_.pickedNumber = next;
            core::appendProposing(*t, [&](engine::DataSet &d) { d.field(setup_.keyField).setValue(next); });
        } else {
            t->append();
        }
        // An abort or database error leaves result Rejected, so a picker clears its pick.
        result = runDialog();
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &err) {
        controls::Asker::instance().tell(err.message(), QStringLiteral("Aviso"), controls::Icon::Warning);
    }
    // A record that was not kept is not a pick.
    if (pick_ && result != QDialog::Accepted)
        clearPicked();
    else if (pick_ && result == QDialog::Accepted && !setup_.numericKey)
        setPicked();
    if (setup_.focusGridAfterNew)
        grid_->setFocus();
}

void Twndbrowers::borrarClick()
{
    engine::Table *t = setup_.table;
    if (!t)
        return;
    try {
        reposicionar(*t);
        if (t->eof())
            return;
        if (confirmaborrar())
            t->remove();
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &err) {
        controls::Asker::instance().tell(err.message(), QStringLiteral("Aviso"), controls::Icon::Warning);
    }
}

} // namespace core
