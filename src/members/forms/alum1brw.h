#pragma once
// The member browser ("Socios") and the one member picker of the program (`selalumno`).
// Beside new, edit and delete (into the former members) it prints the member card,
// fills the SMS queue with the chosen members, counts the active members and writes the
// access-card file.

#include "core/forms/brwstd.h"

namespace members {

class LetterTabs;

class Tbrwalum1 : public core::Tbrwstd {
    Q_OBJECT
public:
    explicit Tbrwalum1(QWidget *parent = nullptr);

    LetterTabs *tabs() const { return tabs_; }

    void indiceClick() override;
    void nuevoClick() override;
    void borrarClick() override;
    void TabSet1Change();
    void imprimirClick();
    // A cash receipt for the current member: the receipt dialog on a new receipt, then the
    // saved receipt printed with the layout PARAMS `Precibo` names.
    void ireciboClick();
    void previsionClick(); // the income forecast
    void sclienteClick();
    // "Imprimir etiquetas acceso".
    void prnetiqClick();
    // "Enviar sms": the chosen members into the queue, then the queued send.
    void smsClick();
    void tarjetaClick();

protected:
    void titleClick(int column, const QString &field) override;

private:
    LetterTabs *tabs_ = nullptr;
};

} // namespace members
