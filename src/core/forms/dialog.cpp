#include "dialog.h"

#include "forms.h"
#include "controls/asker.h"
#include "controls/dbdateedit.h"
#include "controls/dbedit.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/views.h"
#include "core/routines.h"
#include "engine/table.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace core {

namespace {

// The controls of a dialog, scrolled when they need more room than the smallest screen
// (1024 x 768) leaves a dialog; a dialog that fits shows no scroll bar. A control that
// takes the focus from the keyboard is scrolled into sight; one clicked stays where it
// is, so that the click acts on it. Once the dialog is shown, controls that need more
// room than it has (shown after a step) make it grow, up to the screen.
class BodyArea : public QScrollArea {
public:
    explicit BodyArea(QWidget *dialog) : dialog_(dialog)
    {
        setObjectName(QStringLiteral("cuerpo"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setFocusPolicy(Qt::NoFocus);
        auto *inner = new QWidget;
        inner->setObjectName(QStringLiteral("cuerpocontroles"));
        setWidget(inner);
        inner->installEventFilter(this);
        qApp->installEventFilter(this);
    }
    ~BodyArea() override { qApp->removeEventFilter(this); }
    QSize sizeHint() const override { return bounded(widget()->sizeHint().expandedTo(widget()->minimumSizeHint())); }
    QSize minimumSizeHint() const override { return bounded(widget()->minimumSizeHint()); }

    // Grows the dialog by what its controls lack, within the screen's free area.
    void grow()
    {
        if (!dialog_->isVisible() || dialog_->isMaximized() || dialog_->isFullScreen())
            return;
        const QSize need = widget()->sizeHint().expandedTo(widget()->minimumSizeHint());
        const QSize have = maximumViewportSize();
        const QSize lack(std::max(0, need.width() - have.width()), std::max(0, need.height() - have.height()));
        if (lack.isNull())
            return;
        const QScreen *screen = dialog_->screen();
        if (!screen)
            return;
        const QRect free = screen->availableGeometry();
        const QSize frame = dialog_->frameGeometry().size() - dialog_->size();
        const QSize size = (dialog_->size() + lack).boundedTo(free.size() - frame).expandedTo(dialog_->size());
        if (size == dialog_->size())
            return;
        dialog_->resize(size);
        // the frame stays on the screen
        const QSize whole = size + frame;
        QPoint at = dialog_->pos();
        at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() + 1 - whole.width())));
        at.setY(std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() + 1 - whole.height())));
        dialog_->move(at);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason && widget()->isAncestorOf(w))
                bringIntoSight(w);
        } else if (watched == widget() && event->type() == QEvent::LayoutRequest && dialog_->isVisible()) {
            // once the controls have taken their new places
            QTimer::singleShot(0, this, [this] { grow(); });
        }
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // The whole control in sight when the viewport can hold it (a memo too, not only the
    // line of its cursor); a taller one from its top.
    void bringIntoSight(QWidget *w)
    {
        const QRect r(w->mapTo(widget(), QPoint(0, 0)), w->size());
        const QSize room = viewport()->size();
        if (r.width() + 16 > room.width() || r.height() + 16 > room.height()) {
            ensureWidgetVisible(w, 8, 8);
            return;
        }
        ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 8, r.height() / 2 + 8);
    }
    QSize bounded(const QSize &want) const
    {
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        QSize h = want;
        if (want.height() > kMaxBody.height())
            h.rwidth() += bar;
        if (want.width() > kMaxBody.width())
            h.rheight() += bar;
        return h.boundedTo(kMaxBody);
    }
    // what is left of a 1000 x 700 dialog by its margins and its bottom panel
    static constexpr QSize kMaxBody{976, 620};
    QWidget *dialog_;
};

} // namespace

TWndDatos::TWndDatos(engine::Table *table, QWidget *parent)
    : QDialog(parent), table_(table), vistas_(std::make_unique<VistasDelModulo>())
{
    auto *lay = new QVBoxLayout(this);
    auto *area = new BodyArea(this);
    body_ = new QVBoxLayout(area->widget());
    body_->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(area, 1);
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("panelbotones"));
    panel->setFixedHeight(41);
    auto *pl = new QHBoxLayout(panel);
    pl->setContentsMargins(0, 0, 0, 0);
    status_ = new QStatusBar;
    status_->setSizeGripEnabled(false);
    pl->addWidget(status_, 1);
    aceptar_ = new QPushButton(QStringLiteral("Aceptar"));
    aceptar_->setObjectName(QStringLiteral("aceptar"));
    aceptar_->setAutoDefault(false);
    cancelar_ = new QPushButton(QStringLiteral("Cancelar"));
    cancelar_->setObjectName(QStringLiteral("cancelar"));
    cancelar_->setAutoDefault(false);
    pl->addWidget(aceptar_);
    pl->addWidget(cancelar_);
    lay->addWidget(panel);
    connect(aceptar_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);
}

TWndDatos::~TWndDatos() { vistas_->reponer(); }

void TWndDatos::setKeyEdit(QLineEdit *vcodigo, bool numericKey, const QString &message)
{
    vcodigo_ = vcodigo;
    numericKey_ = numericKey;
    keyMessage_ = message;
    vcodigo->installEventFilter(this);
}

void TWndDatos::addLookup(const Lookup &l)
{
    lookups_.append(l);
    l.edit->installEventFilter(this);
    if (auto *b = qobject_cast<QPushButton *>(l.button)) {
        QLineEdit *edit = l.edit;
        connect(b, &QPushButton::clicked, this, [this, edit] { pick(edit); });
    }
}

void TWndDatos::setPages(QTabWidget *pages)
{
    pages_ = pages;
    pages->setFocusPolicy(Qt::StrongFocus);
    pages->tabBar()->installEventFilter(this);
    pages->installEventFilter(this);
    // a click on a tab enters that page
    connect(pages, &QTabWidget::tabBarClicked, this, [this](int index) {
        if (pages_)
            enterPage(pages_->widget(index));
    });
}

void TWndDatos::setPageFocus(QWidget *page, QWidget *first) { pageFocus_.insert(page, first); }

static QWidget *firstEdit(QWidget *page)
{
    QWidget *w = page;
    while ((w = w->nextInFocusChain()) && w != page) {
        if (!page->isAncestorOf(w))
            continue;
        if (w->isEnabled() && w->isVisibleTo(page) && w->focusPolicy() != Qt::NoFocus
            && (qobject_cast<QLineEdit *>(w) || w->inherits("QAbstractSpinBox") || w->inherits("QPlainTextEdit")
                || w->inherits("QTextEdit") || w->inherits("QComboBox")))
            return w;
    }
    return nullptr;
}

void TWndDatos::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    // the key of an existing record cannot be changed
    if (vcodigo_) {
        const bool editing = table_ && table_->state() == engine::State::Edit;
        vcodigo_->setEnabled(!editing);
        if (editing && vnombre_)
            vnombre_->setFocus();
        else if (!editing)
            vcodigo_->setFocus();
    }
    // a dialog that chose no control opens on its first field
    if (!focusWidget())
        if (QWidget *first = firstEdit(this))
            first->setFocus(Qt::OtherFocusReason);
}

void TWndDatos::keyPressEvent(QKeyEvent *e)
{
    // Enter in a grid moves along the row's cells instead of closing the dialog.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        QWidget *f = QApplication::focusWidget();
        if (auto *grid = qobject_cast<QTableView *>(f)) {
            const QModelIndex cur = grid->currentIndex();
            const int cols = grid->model() ? grid->model()->columnCount() : 0;
            if (cols > 0) {
                const int next = cur.isValid() ? (cur.column() + 1) % cols : 0;
                grid->setCurrentIndex(grid->model()->index(qMax(0, cur.row()), next));
            }
            return;
        }
        if (!qobject_cast<QPushButton *>(f))
            return; // Enter never closes the dialog from a control
    }
    QDialog::keyPressEvent(e);
}

// Key checks made by Aceptar: a check on leaving the key edit still pending is then dropped.
static const char *const kKeyChecks = "kestrovaKeyChecks";

bool TWndDatos::focusGoesToCancel() const
{
    const QWidget *f = QApplication::focusWidget();
    return f && f->objectName() == QLatin1String("cancelar");
}

bool TWndDatos::eventFilter(QObject *watched, QEvent *event)
{
    if (pages_ && (watched == pages_ || watched == pages_->tabBar()) && event->type() == QEvent::FocusIn)
        enterPage(pages_->currentWidget());
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && event->type() == QEvent::FocusIn) {
        for (const Lookup &l : lookups_)
            if (l.edit == edit)
                pulsoenter = false;
    }
    if (edit && event->type() == QEvent::FocusOut && !closing_) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            leaveLater(edit);
    }
    if (edit && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
        pick(edit);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TWndDatos::enterPage(QWidget *page)
{
    if (!page)
        return;
    QPointer<QWidget> target = pageFocus_.value(page);
    if (!target)
        target = firstEdit(page);
    if (!target)
        return;
    // once the page is shown
    QTimer::singleShot(0, target, [target] {
        if (target && target->isEnabled() && target->isVisible())
            target->setFocus(Qt::TabFocusReason);
    });
}

// The check runs once the focus has settled, so its message never fights the move.
void TWndDatos::leaveLater(QLineEdit *edit)
{
    QPointer<TWndDatos> self(this);
    QPointer<QLineEdit> e(edit);
    const int serial = property(kKeyChecks).toInt();
    QTimer::singleShot(0, this, [self, e, serial] {
        if (!self || !e || self->closing_ || !self->isVisible())
            return;
        if (e == self->vcodigo_) {
            if (serial == self->property(kKeyChecks).toInt()) // not already checked by Aceptar
                self->checkKey();
        } else {
            self->checkLookup(e);
        }
    });
}

bool TWndDatos::checkKey()
{
    if (!vcodigo_ || !table_ || focusGoesToCancel() || !vcodigo_->isEnabled())
        return true;
    bool bad;
    if (numericKey_) {
        QString t = vcodigo_->text().trimmed();
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bad = t.toDouble() == 0;
    } else {
        bad = vcodigo_->text().trimmed().isEmpty();
    }
    if (!bad)
        return true;
    if (!keyMessage_.isEmpty())
        controls::Asker::instance().tell(keyMessage_, QStringLiteral("Aviso"), controls::Icon::Warning);
    vcodigo_->setFocus();
    return false;
}

bool TWndDatos::checkLookup(QLineEdit *edit)
{
    const Lookup *l = nullptr;
    for (const Lookup &x : lookups_)
        if (x.edit == edit)
            l = &x;
    engine::Table *owner = l && l->fieldTable ? l->fieldTable : table_;
    if (!l || !owner || !l->lookupTable || focusGoesToCancel())
        return true;
    QWidget *to = QApplication::focusWidget();
    if (l->skipBackwards && to && controlanterior(edit, to->objectName()))
        return true;
    engine::Field &f = owner->field(l->field);
    const QVariant v = f.value();
    const bool blank = f.isNull() || (f.type() != engine::FieldType::String && f.asFloat() == 0);
    if (l->optional && blank)
        return true;
    FilaBuscada fila;
    try {
        if (!blank)
            fila = buscaFila(*l->lookupTable, l->lookupKey, v);
        else if (l->blankIsZero && f.type() != engine::FieldType::String)
            fila = buscaFila(*l->lookupTable, l->lookupKey, 0.0);
    } catch (const engine::DbError &) {
        fila = FilaBuscada();
    }
    if (fila) {
        // the stored value takes the lookup table's exact form
        if (owner->editing())
            f.setValue(fila.field(l->lookupKey).value());
        if (l->onFound)
            l->onFound(fila.fila());
        if (pulsoenter) {
            QWidget *next = edit->nextInFocusChain();
            while (next && next != edit && (!next->isEnabled() || !next->isVisible() || next->focusPolicy() == Qt::NoFocus))
                next = next->nextInFocusChain();
            if (next && next != edit && QApplication::focusWidget() != next)
                next->setFocus(Qt::TabFocusReason);
        }
        return true;
    }
    if (l->errorBox)
        controls::Asker::instance().tell(l->message, QStringLiteral("Error"), controls::Icon::Critical);
    else
        controls::Asker::instance().tell(l->message, QStringLiteral("Aviso"), controls::Icon::Warning);
    edit->setFocus();
    return false;
}

void TWndDatos::pick(QLineEdit *edit)
{
    for (const Lookup &l : lookups_) {
        if (l.edit != edit)
            continue;
        if (l.pickedNumber)
            *l.pickedNumber = 0;
        if (l.pickedText)
            l.pickedText->clear();
        abrirventana(l.pickerClass, true);
        const bool picked = (l.pickedNumber && *l.pickedNumber != 0) || (l.pickedText && !l.pickedText->isEmpty());
        engine::Table *owner = l.fieldTable ? l.fieldTable : table_;
        FilaBuscada fila;
        if (picked && l.lookupTable) {
            // the chosen row, whatever view the lookup table has
            const QVariant key = l.pickedNumber && *l.pickedNumber != 0 ? QVariant(*l.pickedNumber) : QVariant(*l.pickedText);
            try {
                fila = buscaFila(*l.lookupTable, l.lookupKey, key);
            } catch (const engine::DbError &) {
            }
        }
        if (fila && owner && owner->editing()) {
            owner->field(l.field).setValue(fila.field(l.lookupKey).value());
            if (l.onFound)
                l.onFound(fila.fila());
        }
        edit->setFocus();
        return;
    }
}

bool TWndDatos::closeRecord(int r) { return terminaedicion(r, *table_); }

void TWndDatos::devolverVistas() { vistas_->reponer(); }

bool TWndDatos::valoresValidos()
{
    for (controls::DBDateEdit *d : findChildren<controls::DBDateEdit *>())
        if (d->isVisible() && d->isEnabled() && !d->isReadOnly() && !d->check())
            return false;
    for (controls::DBEdit *e : findChildren<controls::DBEdit *>())
        if (e->isVisible() && e->isEnabled() && !e->isReadOnly() && !e->check())
            return false;
    return true;
}

void TWndDatos::done(int r)
{
    if (!table_) {
        vistas_->reponer();
        QDialog::done(r);
        return;
    }
    // a date or a number typed wrong is corrected before anything is saved
    if (r == QDialog::Accepted && !valoresValidos())
        return;
    // Aceptar checks the key of a new record as leaving its edit does: the click on the
    // button comes before that check would have run.
    if (r == QDialog::Accepted && vcodigo_ && vcodigo_->isEnabled() && table_->state() == engine::State::Insert) {
        setProperty(kKeyChecks, property(kKeyChecks).toInt() + 1);
        if (!checkKey())
            return;
    }
    closing_ = true;
    const bool mayClose = closeRecord(r == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected);
    if (!mayClose) {
        closing_ = false;
        if (r == QDialog::Accepted) {
            if (table_->state() == engine::State::Insert && vcodigo_)
                vcodigo_->setFocus();
            else if (vnombre_)
                vnombre_->setFocus();
        }
        return;
    }
    vistas_->reponer();
    QDialog::done(r);
}

} // namespace core
