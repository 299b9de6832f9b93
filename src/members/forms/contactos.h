#pragma once
// Contacts: the directory of outside people and firms, each classed by a contact type.
// The contact browser (`Tbrwcontacto`, also the `selcontacto` picker) lists them by code,
// name or type then name, with letter tabs and a type filter; `Tdlgcontacto` edits one.
// Contact types use the code-table browser and dialog (`Tbrwtipocon`, `Tdlgtipocon`).

#include "core/forms/browse.h"
#include "core/forms/dialog.h"

class QLineEdit;
class QToolButton;
class QWidget;

namespace members {

class LetterTabs;

class Tbrwcontacto : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwcontacto(QWidget *parent = nullptr);

    LetterTabs *tabs() const { return tabs_; }
    QWidget *panelTipo() const { return pcontacto_; }
    QLineEdit *mctipo() const { return mctipo_; }
    QLineEdit *mntipo() const { return mntipo_; }

    void indiceClick() override;
    void claveChange(const QString &text) override;
    void nuevoClick() override;
    void TabSet1Change();
    // "Buscar Tipo contacto": the contact-type picker; a pick filters the list.
    void btipoClick();
    // Leaving the type code: "0" or empty lifts the type filter, another code filters by
    // that type (an unknown one is told and the focus stays). True when it was accepted.
    bool mctipoExit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restrict();

    LetterTabs *tabs_ = nullptr;
    QWidget *pcontacto_ = nullptr;
    QLineEdit *mctipo_ = nullptr;
    QLineEdit *mntipo_ = nullptr;
    double tipo_ = 0; // the type the list is filtered by (0: none)
};

class Tdlgcontacto : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgcontacto(QWidget *parent = nullptr);
};

// Registers the contact-type and contact windows, pickers and menu entries.
void registerContacts();

} // namespace members
