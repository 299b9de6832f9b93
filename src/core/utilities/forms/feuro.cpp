/*
 * Converts amounts between euros and pesetas and works out the change to give back. Typing in the
 * euro or peseta amount rewrites its partner, and every user edit recomputes the read-only change
 * field from the euro amount and the two amounts handed over. g_current points to the open
 * instance, and abrir() opens a modal one only when none is open.
 */
#include "feuro.h"

#include "controls/fieldtext.h"
#include "core/utilities/euros.h"
#include "engine/values.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace core {

namespace {

Tfeuro *g_current = nullptr;

const QString kEuros = QStringLiteral("#,0.00");
const QString kPesetas = QStringLiteral("#,0");

// An empty edit counts as a valid 0; otherwise ok reports whether the text parsed as a number.
double valor(const QLineEdit *e, bool *ok)
{
    const QString t = e->text().trimmed();
    if (t.isEmpty()) {
        *ok = true;
        return 0;
    }
    return controls::numberFromText(t, engine::FieldType::Float, ok).toDouble();
}

} // namespace

Tfeuro::Tfeuro(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfeuro"));
    setWindowTitle(QStringLiteral("Conversor Pts <-> Euros"));
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("A cobrar"), this), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Entregado"), this), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Cambio"), this), 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Euros"), this), 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Pesetas"), this), 2, 0);
    // e_ and p_ hold the amount to charge, e1_ and p1_ the amount handed over, and e2_ the change.
    // Euros show two decimals, pesetas none.
    e_ = edit(QStringLiteral("e"), true);
    p_ = edit(QStringLiteral("p"), false);
    e1_ = edit(QStringLiteral("e1"), true);
    p1_ = edit(QStringLiteral("p1"), false);
    e2_ = edit(QStringLiteral("e2"), true);
    e2_->setReadOnly(true);
    e2_->setFocusPolicy(Qt::NoFocus);
    g->addWidget(e_, 1, 1);
    g->addWidget(p_, 2, 1);
    g->addWidget(e1_, 1, 2);
    g->addWidget(p1_, 2, 2);
    g->addWidget(e2_, 1, 3);

    // Only what the user types moves the other field, so the two never update each other.
    connect(e_, &QLineEdit::textEdited, this, [this] {
        bool ok = false;
        const double v = valor(e_, &ok);
        // Text that does not parse writes 0 to the other field instead of leaving it stale.
        p_->setText(engine::formatNumber(ok ? eurosAPesetas(v) : 0, kPesetas));
        cambioEuros();
    });
    connect(p_, &QLineEdit::textEdited, this, [this] {
        bool ok = false;
        const double v = valor(p_, &ok);
        e_->setText(engine::formatNumber(ok ? pesetasAEuros(v) : 0, kEuros));
        cambioEuros();
    });
    connect(e1_, &QLineEdit::textEdited, this, &Tfeuro::cambioEuros);
    connect(p1_, &QLineEdit::textEdited, this, &Tfeuro::cambioEuros);
    setTabOrder(e_, p_);
    setTabOrder(p_, e1_);
    setTabOrder(e1_, p1_);
    move(0, 0);
    e_->setFocus();
    g_current = this;
}

// Clears the pointer only when it refers to this dialog.
Tfeuro::~Tfeuro()
{
    if (g_current == this)
        g_current = nullptr;
}

Tfeuro *Tfeuro::current() { return g_current; }

void Tfeuro::abrir()
{
    if (g_current)
        return;
    Tfeuro f;
    f.exec();
}

QLineEdit *Tfeuro::edit(const QString &name, bool decimals)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignRight);
    e->setText(engine::formatNumber(0, decimals ? kEuros : kPesetas));
    return e;
}

// Reads only e_ for the amount due, because edits to p_ keep e_ in step. If any of the three
// values fails to parse, the change shows 0.
void Tfeuro::cambioEuros()
{
    bool ok1 = false, ok2 = false, ok3 = false;
    const double e = valor(e_, &ok1), e1 = valor(e1_, &ok2), p1 = valor(p1_, &ok3);
    const double cambio = (ok1 && ok2 && ok3) ? core::cambioEuros(e, e1, p1) : 0;
    e2_->setText(engine::formatNumber(cambio, kEuros));
}

} // namespace core
