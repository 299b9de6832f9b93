/*
 * Dialog that checks a Spanish DNI, NIE, CIF or NIF typed into one edit with nifValido. comprobar
 * shows a warning and returns focus to the edit when the number is not valid. It runs when the
 * Comprobar button is pressed and when focus leaves the edit for any widget other than the two
 * buttons.
 */
#include "calculanifdlg.h"

#include "controls/asker.h"
#include "core/utilities/nif.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace core {

Tdlgcalculanif::Tdlgcalculanif(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tdlgcalculanif"));
    setWindowTitle(QStringLiteral("Comprobar letra"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Dni - Nie - Cif - Nif"), this));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("Edit1"));
    edit_->installEventFilter(this);
    lay->addWidget(edit_);

    auto *ejemplos = new QGroupBox(QStringLiteral(" Ejemplos "), this);
    auto *el = new QVBoxLayout(ejemplos);
    el->addWidget(new QLabel(QStringLiteral("Ayuntamiento: P-2807900-B"), ejemplos));
    el->addWidget(new QLabel(QStringLiteral("Sociedad anonima: A-58818501"), ejemplos));
    el->addWidget(new QLabel(QStringLiteral("Sociedad limitada: B-65410011"), ejemplos));
    el->addWidget(new QLabel(QStringLiteral("Nie: X-1234567-L"), ejemplos));
    lay->addWidget(ejemplos);

    auto *buttons = new QHBoxLayout;
    auto *comprobarBtn = new QPushButton(QStringLiteral("Comprobar"), this);
    comprobarBtn->setObjectName(QStringLiteral("comprobar"));
    auto *salir = new QPushButton(QStringLiteral("Salir"), this);
    salir->setObjectName(QStringLiteral("salir"));
    buttons->addStretch();
    buttons->addWidget(comprobarBtn);
    buttons->addWidget(salir);
    lay->addLayout(buttons);
    // The lambda drops comprobar's result, which only matters to callers that test it.
    connect(comprobarBtn, &QPushButton::clicked, this, [this] { comprobar(); });
    connect(salir, &QPushButton::clicked, this, &QDialog::reject);
}

// A valid number returns true with no message.
bool Tdlgcalculanif::comprobar()
{
    if (nifValido(edit_->text()))
        return true;
    controls::Asker::instance().tell(QStringLiteral("Nif no válido"), windowTitle(), controls::Icon::Warning);
    edit_->setFocus();
    return false;
}

bool Tdlgcalculanif::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the edit checks it; going to "Salir" (or closing) does not hold the user back,
    // and going to "Comprobar" leaves the check to the button, so it is told once.
    if (watched == edit_ && event->type() == QEvent::FocusOut && isVisible()) {
        // Deferred to the event loop so the check sees the widget the focus has moved to;
        // visibility is tested again because the dialog may have closed meanwhile.
        QTimer::singleShot(0, this, [this] {
            QWidget *to = focusWidget();
            const QString name = to ? to->objectName() : QString();
            if (isVisible() && to != edit_ && name != QLatin1String("salir") && name != QLatin1String("comprobar"))
                comprobar();
        });
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace core
