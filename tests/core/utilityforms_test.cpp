// The small utility windows driven offscreen by their controls' names.

#include "app_fixture.h"
#include "controls/asker.h"
#include "core/mainwindow/screens.h"
#include "core/utilities/forms/aboutform.h"
#include "core/utilities/forms/calcinterdlg.h"
#include "core/utilities/forms/calculanifdlg.h"
#include "core/utilities/forms/feuro.h"
#include "core/utilities/utilities.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

template <typename T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

class UtilityForms : public ::testing::Test {
protected:
    void SetUp() override { testutil::ensureGuiApp(); }
    controls::ScriptedAsker asker;
};

TEST_F(UtilityForms, NifCheckTellsOnlyInvalidNumbers)
{
    core::Tdlgcalculanif dlg;
    auto *edit = child<QLineEdit>(&dlg, "Edit1");
    auto *comprobar = child<QPushButton>(&dlg, "comprobar");
    edit->setText(QStringLiteral("12345678A"));
    comprobar->click();
    ASSERT_EQ(asker.told, QStringList{QStringLiteral("Nif no válido")});
    edit->setText(QStringLiteral("12345678-z"));
    comprobar->click();
    edit->setText(QString());
    comprobar->click();
    EXPECT_EQ(asker.told.size(), 2); // the valid one said nothing, the empty one did
}

TEST_F(UtilityForms, LoanTableAndItsMessages)
{
    core::Tcalcinterdlg dlg;
    auto *lista = child<QTreeWidget>(&dlg, "listaintereses");
    child<QPushButton>(&dlg, "calcular")->click();
    ASSERT_EQ(lista->topLevelItemCount(), 24);
    EXPECT_EQ(lista->topLevelItem(0)->text(1), QStringLiteral("21,25"));
    EXPECT_EQ(lista->topLevelItem(0)->text(3), QStringLiteral("136,37"));
    EXPECT_EQ(lista->topLevelItem(23)->text(0), QStringLiteral("24"));
    EXPECT_EQ(lista->topLevelItem(23)->text(4), QStringLiteral("0,00"));
    EXPECT_TRUE(asker.told.isEmpty());

    child<QLineEdit>(&dlg, "anyos")->setText(QStringLiteral("0"));
    child<QPushButton>(&dlg, "calcular")->click();
    EXPECT_EQ(lista->topLevelItemCount(), 0);
    ASSERT_EQ(asker.told, QStringList{QStringLiteral("No hay datos que representar")});

    child<QLineEdit>(&dlg, "anyos")->setText(QStringLiteral("2,5"));
    child<QPushButton>(&dlg, "calcular")->click();
    EXPECT_EQ(asker.told.size(), 2);
    EXPECT_EQ(lista->topLevelItemCount(), 0);

    child<QPushButton>(&dlg, "borrar")->click();
    EXPECT_TRUE(child<QLineEdit>(&dlg, "capital")->text().isEmpty());
    child<QPushButton>(&dlg, "calcular")->click(); // empty inputs: nothing happens
    EXPECT_EQ(asker.told.size(), 2);
}

TEST_F(UtilityForms, ConverterFollowsWhatTheUserTypes)
{
    core::Tfeuro f;
    auto *e = child<QLineEdit>(&f, "e");
    auto *p = child<QLineEdit>(&f, "p");
    auto *e1 = child<QLineEdit>(&f, "e1");
    auto *p1 = child<QLineEdit>(&f, "p1");
    auto *e2 = child<QLineEdit>(&f, "e2");
    auto type = [](QLineEdit *w, const QString &text) {
        w->selectAll();
        QTest::keyClick(w, Qt::Key_Backspace);
        QTest::keyClicks(w, text);
    };
    type(e, QStringLiteral("1"));
    EXPECT_EQ(p->text(), QStringLiteral("166"));
    type(e, QStringLiteral("250"));
    EXPECT_EQ(p->text(), QStringLiteral("41.597"));
    type(p, QStringLiteral("1000"));
    EXPECT_EQ(e->text(), QStringLiteral("6,01"));
    type(e, QStringLiteral("10,00"));
    type(p1, QStringLiteral("2000"));
    EXPECT_EQ(e2->text(), QStringLiteral("2,02"));
    type(e, QStringLiteral("12")); // the amount changes after the money was handed over
    EXPECT_EQ(e2->text(), QStringLiteral("0,02"));
    type(e1, QStringLiteral("1"));
    EXPECT_EQ(e2->text(), QStringLiteral("1,02"));
    type(e, QStringLiteral("20"));
    EXPECT_EQ(e2->text(), QStringLiteral("-6,98"));
    EXPECT_EQ(e2->focusPolicy(), Qt::NoFocus);
}

TEST_F(UtilityForms, ConverterOpensOnce)
{
    core::registerUtilities({});
    int opened = 0;
    // Closes each converter as it opens; a second one opened from inside the first fails the count.
    std::function<void()> closeNext = [&] {
        if (auto *f = core::Tfeuro::current()) {
            ++opened;
            core::Screens::instance().open(QStringLiteral("Tfeuro")); // F1 again while it is open
            f->reject();
        } else {
            QTimer::singleShot(10, closeNext);
        }
    };
    QTimer::singleShot(0, closeNext);
    core::Screens::instance().open(QStringLiteral("Tfeuro"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(core::Tfeuro::current(), nullptr);
}

TEST_F(UtilityForms, AboutShowsVersionDateAndContacts)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("kestrova.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Acerca de]\r\nEmail=ayuda@gimnasio.test\r\n");
    }
    core::AboutInfo info = core::aboutInfo(ini);
    EXPECT_EQ(info.email, QStringLiteral("ayuda@gimnasio.test"));
    EXPECT_FALSE(info.web.isEmpty());
    EXPECT_FALSE(info.version.isEmpty()); // from the build
    info.version = QStringLiteral("2.3");
    info.executable = ini;
    core::TAboutForm about(info);
    EXPECT_EQ(child<QLabel>(&about, "Label1")->text(), QStringLiteral(" Versión 2.3.0.0"));
    EXPECT_TRUE(child<QLabel>(&about, "Label7")->text().startsWith(QStringLiteral("Fecha del ejecutable:  ")));
    EXPECT_EQ(about.mailUrl().toString(), QStringLiteral("mailto:ayuda@gimnasio.test"));
    EXPECT_TRUE(child<QLabel>(&about, "JvLabel1")->text().contains(QStringLiteral("mailto:ayuda@gimnasio.test")));

    info.version.clear();
    core::TAboutForm noVersion(info);
    EXPECT_TRUE(child<QLabel>(&noVersion, "Label1")->text().isEmpty());

    auto *icon = child<QLabel>(&about, "AppIcon");
    QTest::mouseDClick(icon, Qt::LeftButton);
    EXPECT_TRUE(about.creditsRunning());
    QTest::mouseDClick(child<QWidget>(&about, "SecretPanel1"), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_FALSE(about.creditsRunning());
}

TEST_F(UtilityForms, EveryUtilityScreenIsRegistered)
{
    core::registerUtilities({});
    for (const char *name : {"Tdlgcalculanif", "Tcalcinterdlg", "Tfeuro", "TAboutForm", "Tdlgimp", "Tempresadlg1"})
        EXPECT_TRUE(core::Screens::instance().has(QString::fromLatin1(name))) << name;
}

} // namespace
