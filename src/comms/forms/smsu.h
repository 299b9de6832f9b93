#pragma once
// Text messages: the window of sent messages (Tsmsu), the new-message dialog (Tdlgsms) and
// the queued send of the members chosen in the member browser (Tdlgsmsv).

#include "core/forms/dialog.h"

#include <QDialog>
#include <QLabel>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTimer;

namespace controls {
class DBGrid;
class DBMemo;
class DBEdit;
class DBDateEdit;
}

namespace comms {

// A caption scrolling one letter every 250 ms, green on black.
class LedBanner : public QLabel {
    Q_OBJECT
public:
    LedBanner(const QString &text, QWidget *parent);

private:
    QString text_;
    int offset_ = 0;
};

class Tsmsu : public QDialog {
    Q_OBJECT
public:
    explicit Tsmsu(QWidget *parent = nullptr);
    controls::DBGrid *grid = nullptr;
    QToolButton *salir = nullptr, *nuevo = nullptr, *borrar = nullptr, *reenviar = nullptr;
    QLabel *reloj = nullptr;

    void nuevoClick();
    void borrarClick();
    // "Volver a enviar": the current message again; nothing is written.
    bool reenviarClick();
};

class Tdlgsms : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgsms(QWidget *parent = nullptr);
    controls::DBDateEdit *vfecha = nullptr;
    controls::DBEdit *vdestino = nullptr, *vplantilla = nullptr, *vnombre = nullptr;
    controls::DBMemo *vtexto = nullptr;
    QLabel *contador = nullptr;
    QPushButton *bplantilla = nullptr, *balumnos = nullptr, *bcontactos = nullptr, *bproveedores = nullptr;
    QTabWidget *fuentes = nullptr;

    void bplantillaClick();
    bool sent() const { return sent_; }
    // Members, contacts and suppliers: a picker each and a page of its numbers.
    static constexpr int kSourceCount = 3;
    // Opens the source's picker; the chosen one's name goes into the message, its numbers
    // onto the page.
    void pickSource(int page);
    // "Copiar": the number becomes the destination.
    void copiarNumero(const QString &number);

protected:
    void done(int r) override;

private:
    void showCount();
    void typeKey(int key, const QString &text);
    bool sent_ = false;
    QList<QLineEdit *> numeros_[kSourceCount];
};

class Tdlgsmsv : public QDialog {
    Q_OBJECT
public:
    explicit Tdlgsmsv(QWidget *parent = nullptr);
    controls::DBGrid *grid = nullptr;
    QToolButton *salir = nullptr, *borrar = nullptr;
    QPlainTextEdit *mensaje = nullptr;
    QPushButton *bplantilla = nullptr, *aceptar = nullptr;
    QLabel *contador = nullptr;

    // OK: sends the message to the queue; the dialog says how many failed and why.
    void aceptarClick();
};

void registerSms();

} // namespace comms
