/*
 * Keeps one paper combo and two size edits in step. set loads stored values, onPaper rewrites the
 * size for A4 or Letter and enables the edits only for a custom paper, and value reads all three
 * back.
 */
#include "papelcontrols.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

namespace core {

PapelControls::PapelControls(QWidget *parent, QFormLayout *form, const QString &label, const QString &letterWidth,
                             const QString &letterHeight)
    : QObject(parent), letterWidth_(letterWidth), letterHeight_(letterHeight)
{
    papell_ = new QComboBox(parent);
    papell_->setObjectName(QStringLiteral("papell"));
    papell_->addItems({QStringLiteral("A4 - 210 x 297 mm"), QStringLiteral("Carta - 8'5 x 11\""),
                       QStringLiteral("Personalizado")});
    auto edit = [&](const char *name) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(3);
        // Each edit takes at most three digits, from 0 to 999 mm.
        e->setValidator(new QIntValidator(0, 999, e));
        e->setMaximumWidth(60);
        return e;
    };
    anchol_ = edit("anchol");
    altol_ = edit("altol");
    auto *size = new QHBoxLayout;
    size->addWidget(new QLabel(QStringLiteral("Ancho"), parent));
    size->addWidget(anchol_);
    size->addWidget(new QLabel(QStringLiteral("Alto"), parent));
    size->addWidget(altol_);
    size->addWidget(new QLabel(QStringLiteral("mm"), parent));
    size->addStretch();
    form->addRow(label, papell_);
    form->addRow(QString(), size);
    // activated fires only on a user choice, not on setCurrentIndex, so set calls onPaper itself.
    connect(papell_, &QComboBox::activated, this, &PapelControls::onPaper);
}

void PapelControls::set(const PapelListados &p)
{
    papell_->setCurrentIndex(p.papel);
    anchol_->setText(p.ancho);
    altol_->setText(p.alto);
    // For A4 or Letter this overwrites the stored width and height. For example, loading paper 0
    // with width and height "100" leaves 210 and 297 in the edits.
    onPaper();
}

PapelListados PapelControls::value() const
{
    PapelListados p;
    // An index of -1 (no selection) is saved as 0, which is A4.
    p.papel = papell_->currentIndex() < 0 ? 0 : papell_->currentIndex();
    p.ancho = anchol_->text();
    p.alto = altol_->text();
    return p;
}

void PapelControls::onPaper()
{
    const int i = papell_->currentIndex();
    const bool custom = i == 2;
    if (i == 0) {
        anchol_->setText(QStringLiteral("210"));
        altol_->setText(QStringLiteral("297"));
    } else if (i == 1) {
        anchol_->setText(letterWidth_);
        altol_->setText(letterHeight_);
    }
    anchol_->setEnabled(custom);
    altol_->setEnabled(custom);
    // Focus moves to the width edit only for a custom paper, including when set loads one.
    if (custom)
        anchol_->setFocus();
}

} // namespace core
