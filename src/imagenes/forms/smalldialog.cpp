/*
 * Holds what the small dialogs share: a vertical layout with the form grid on top and an OK/Cancel
 * button box below. addEdit and addCombo each append one labelled row, and each label is the
 * field's buddy so that its & mnemonic moves the focus there. OK runs the virtual check and
 * accepts only when it returns true, while Cancel rejects. whole parses an edit's integer and, on
 * failure, reports it.
 */
#include "smalldialog.h"

#include "controls/asker.h"
#include "imagenes/picture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace imagenes {

SmallDialog::SmallDialog(const QString &name, const QString &caption, QWidget *parent)
    : QDialog(parent), grid_(new QGridLayout)
{
    setObjectName(name);
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid_);
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    auto *cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    // Being the default button, OK is also triggered by Enter, so Enter goes through the same
    // check.
    ok->setDefault(true);
    // The clicked signal is wired to check, rather than the box's accepted signal, so that a
    // subclass can keep the dialog open when its input is wrong.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (check())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QLineEdit *SmallDialog::addEdit(const QString &name, const QString &label, const QString &text)
{
    auto *edit = new QLineEdit(text, this);
    edit->setObjectName(name);
    auto *l = new QLabel(label, this);
    l->setBuddy(edit);
    // rowCount gives the row after the last one used, so each call adds a row below the earlier
    // ones.
    const int row = grid_->rowCount();
    grid_->addWidget(l, row, 0);
    grid_->addWidget(edit, row, 1);
    return edit;
}

QComboBox *SmallDialog::addCombo(const QString &name, const QString &label, const QStringList &items)
{
    auto *combo = new QComboBox(this);
    combo->setObjectName(name);
    combo->addItems(items);
    auto *l = new QLabel(label, this);
    l->setBuddy(combo);
    const int row = grid_->rowCount();
    grid_->addWidget(l, row, 0);
    grid_->addWidget(combo, row, 1);
    return combo;
}

std::optional<int> SmallDialog::whole(QLineEdit *edit)
{
    const auto v = leeEntero(edit->text());
    // The message quotes the trimmed text. The focus returns to the edit so the user can correct
    // it, and the empty optional is passed back to the caller.
    if (!v) {
        controls::Asker::instance().tell(noEsNumero(edit->text()), windowTitle(), controls::Icon::Warning);
        edit->setFocus();
    }
    return v;
}

} // namespace imagenes
