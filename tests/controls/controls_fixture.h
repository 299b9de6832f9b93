/*
 * Base fixture for the data-aware control tests. It makes sure a GUI application exists before the
 * database fixture starts, and it declares the four tables those tests open. It also gives them
 * helpers to add rows, show and focus a widget, and type text key by key. gtest builds a new
 * fixture for each test, so each test gets its own scripted asker and reads its told list to check
 * what was shown.
 */
#pragma once
// Tables and helpers shared by the tests of the data-aware controls.

#include "app_fixture.h"
#include "db_fixture.h"

#include "controls/asker.h"
#include "settle.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

namespace testutil {

class ControlsFixture : public DbFixture {
protected:
    void SetUp() override
    {
        ensureGuiApp(); // before the database fixture can make a plain core application
        DbFixture::SetUp();
    }

    // socios.db holds one field for each kind of control, keyed by Codigo with an INOMBRE index on
    // Nombre; Nombre is only 10 characters wide, and the combo box test depends on that cut.
    void declare(engine::Catalog &c) override
    {
        c.add(engine::TableDef(QStringLiteral("socios.db"))
                  .flt(QStringLiteral("Codigo"))
                  .str(QStringLiteral("Nombre"), 10)
                  .flt(QStringLiteral("Cuota"))
                  .date(QStringLiteral("Falta"))
                  .str(QStringLiteral("Publicar"), 1)
                  .boolean(QStringLiteral("Activo"))
                  .flt(QStringLiteral("Tipo"))
                  .str(QStringLiteral("Pago"), 1)
                  .memo(QStringLiteral("Notas"))
                  .fmtMemo(QStringLiteral("Texto"))
                  .str(QStringLiteral("Foto"), 100)
                  .blob(QStringLiteral("Imagen"))
                  .key({QStringLiteral("Codigo")})
                  .nameIndex(QStringLiteral("INOMBRE"), {QStringLiteral("Nombre")}));
        c.add(engine::TableDef(QStringLiteral("tipos.db"))
                  .flt(QStringLiteral("Codigo"))
                  .str(QStringLiteral("Nombre"), 20)
                  .key({QStringLiteral("Codigo")})
                  .nameIndex(QStringLiteral("INOMBRE"), {QStringLiteral("Nombre")}));
        c.add(engine::TableDef(QStringLiteral("numeros.db"))
                  .flt(QStringLiteral("Codigo"))
                  .integer(QStringLiteral("Entero"))
                  .small(QStringLiteral("Corto"))
                  .flt(QStringLiteral("Importe"))
                  .key({QStringLiteral("Codigo")}));
        c.add(engine::TableDef(QStringLiteral("big.db"))
                  .flt(QStringLiteral("Codigo"))
                  .str(QStringLiteral("Nombre"), 30)
                  .key({QStringLiteral("Codigo")}));
    }

    // A zero cuota or tipo leaves the field unset instead of storing 0, so the default means
    // blank.
    void addSocio(engine::Table &t, double code, const QString &name, double cuota = 0, double tipo = 0)
    {
        t.append();
        t[QStringLiteral("Codigo")].setValue(code);
        t[QStringLiteral("Nombre")].setValue(name);
        if (cuota != 0)
            t[QStringLiteral("Cuota")].setValue(cuota);
        if (tipo != 0)
            t[QStringLiteral("Tipo")].setValue(tipo);
        t.post();
    }

    void addTipo(engine::Table &t, double code, const QString &name)
    {
        t.append();
        t[QStringLiteral("Codigo")].setValue(code);
        t[QStringLiteral("Nombre")].setValue(name);
        t.post();
    }

    // Shows the window of `w` and gives `w` the keyboard focus.
    static void focus(QWidget *w)
    {
        QWidget *top = w->window();
        top->show();
        // Checking settle makes a window that never comes up fail the test instead of going on
        // silently.
        EXPECT_TRUE(testutil::settle(top));
        top->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
        // Processing events lets activation and the focus change take effect before any key is
        // sent.
        QApplication::processEvents();
    }

    // Types text key by key; letters outside ASCII (á, ñ...) arrive as their key text.
    static void typeText(QWidget *w, const QString &text)
    {
        for (const QChar c : text) {
            // ASCII characters go through QTest::keyClick; any other character is sent as a press
            // and release with Qt::Key_unknown that carry the character as event text.
            if (c.unicode() < 128) {
                QTest::keyClick(w, c.toLatin1());
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QApplication::sendEvent(w, &release);
        }
    }

    // Tests check its told list for the messages a control showed.
    controls::ScriptedAsker asker;
};

} // namespace testutil
