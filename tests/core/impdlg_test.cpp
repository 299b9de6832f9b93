// The printer settings dialog: every close saves, in the program INI file and the
// program-wide variables, keeping what it cannot show.

#include "app_fixture.h"
#include "controls/asker.h"
#include "core/datamodule/globals.h"
#include "core/utilities/forms/impdlg.h"
#include "platform/printers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh INI in a temporary folder and hooks that point the dialog at it. The
// printer list holds only HP and Epson, and the setup hook counts its calls.
class ImpDlg : public ::testing::Test {
protected:
    void SetUp() override
    {
        testutil::ensureGuiApp();
        ini = dir.filePath(QStringLiteral("kestrova.ini"));
        // The invoice printer Vieja is not in the printer list, so the tests can check that a name
        // the dialog cannot offer survives a save. Papel=2 with Ancho=100 and Alto=150 is the
        // stored list paper, and the lines end in CRLF.
        write("[Impresoras]\r\nFacturas=Vieja\r\nListados=HP\r\nTickets=Epson\r\n"
              "[Listados]\r\nPapel=2\r\nAncho=100\r\nAlto=150\r\n[Impresion]\r\nVisualizar=1\r\n"
              "[Tickets]\r\nAbrir Cajon=27,112\r\n");
        hooks.iniPath = ini;
        hooks.printers = &printers;
        // Setting three copies and returning true gives a later test a visible mark that the
        // stored setup is the one this hook made.
        hooks.setup = [this](QPrinter &p) {
            ++setups;
            p.setCopyCount(3);
            return true;
        };
    }
    void write(const QByteArray &text)
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray read() const
    {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions that
    // return void; the failure message names the widget that was not found.
    template <typename T> static T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // QComboBox::setCurrentIndex does not emit activated, so the signal is emitted by hand to
    // reach whatever the dialog reacts to when a person picks a paper.
    static void choosePaper(QDialog &dlg, int i)
    {
        auto *papell = child<QComboBox>(&dlg, "papell");
        papell->setCurrentIndex(i);
        emit papell->activated(i);
    }

    QTemporaryDir dir;
    QString ini;
    platform::FixedPrinters printers{{QStringLiteral("HP"), QStringLiteral("Epson")}};
    core::Tdlgimp::Hooks hooks;
    int setups = 0;
    controls::ScriptedAsker asker;
};

// The paper at index 1 fills 216 by 279 and locks the width. On save, only Papel=1 is written, so
// the stored Ancho=100 and Alto=150 stay. After btodas, the ticket printer is saved empty while
// the other two names stay as they were.
TEST_F(ImpDlg, ShowsTheFileAndKeepsAPrinterNotInstalled)
{
    core::Tdlgimp dlg(hooks);
    auto *vimp1 = child<QComboBox>(&dlg, "vimp1");
    EXPECT_EQ(vimp1->currentText(), QStringLiteral("Vieja (no disponible)"));
    EXPECT_EQ(child<QComboBox>(&dlg, "vimp2")->currentText(), QStringLiteral("HP"));
    EXPECT_EQ(child<QLineEdit>(&dlg, "anchol")->text(), QStringLiteral("100"));
    EXPECT_TRUE(child<QLineEdit>(&dlg, "anchol")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(&dlg, "vista")->isChecked());
    EXPECT_EQ(child<QLineEdit>(&dlg, "macajon")->text(), QStringLiteral("27,112"));

    choosePaper(dlg, 1);
    EXPECT_EQ(child<QLineEdit>(&dlg, "anchol")->text(), QStringLiteral("216"));
    EXPECT_EQ(child<QLineEdit>(&dlg, "altol")->text(), QStringLiteral("279"));
    EXPECT_FALSE(child<QLineEdit>(&dlg, "anchol")->isEnabled());
    child<QCheckBox>(&dlg, "mborrador")->setChecked(true);
    child<QPushButton>(&dlg, "btodas")->click();
    child<QPushButton>(&dlg, "cancelar")->click(); // "Cerrar" saves

    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    const QString text = QString::fromLatin1(read());
    EXPECT_TRUE(text.contains(QStringLiteral("Facturas=Vieja"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Papel=1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Ancho=100"))); // Letter writes only the paper
    EXPECT_TRUE(text.contains(QStringLiteral("Alto=150")));
    EXPECT_TRUE(text.contains(QStringLiteral("Borrador=1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Tickets=\r\n")));
    EXPECT_EQ(core::impfacturas, QStringLiteral("Vieja"));
    EXPECT_EQ(core::implistados, QStringLiteral("HP"));
    EXPECT_TRUE(core::imptickets.isEmpty());
    EXPECT_EQ(core::papellist, 1);
    EXPECT_TRUE(core::imprborrador);
    EXPECT_TRUE(core::imprvisual);
    // A close with valid sizes shows no message.
    EXPECT_TRUE(asker.told.isEmpty());
}

TEST_F(ImpDlg, TheListPaperIsLabelledListados)
{
    core::Tdlgimp dlg(hooks);
    auto *papell = child<QComboBox>(&dlg, "papell");
    QStringList labels;
    for (QFormLayout *f : dlg.findChildren<QFormLayout *>())
        if (auto *l = qobject_cast<QLabel *>(f->labelForField(papell)))
            labels << l->text();
    EXPECT_EQ(labels, QStringList{QStringLiteral("Listados")});
}

// Index 1 of vimp2 is Epson, as the saved Listados=Epson shows. The stored paper leaves the size
// fields editable, and each case is then tried by closing.
TEST_F(ImpDlg, ACustomSizeIsCheckedBeforeAnythingIsWritten)
{
    const QByteArray before = read();
    core::Tdlgimp dlg(hooks);
    // The dialog is shown so that isVisible tells whether the close went through.
    dlg.show();
    child<QComboBox>(&dlg, "vimp2")->setCurrentIndex(1);
    const struct {
        const char *ancho, *alto;
        bool ok;
    } cases[] = {{"", "150", false}, {"0", "150", false}, {"120", "", false}, {"120", "180", true}};
    for (const auto &c : cases) {
        child<QLineEdit>(&dlg, "anchol")->setText(QString::fromLatin1(c.ancho));
        child<QLineEdit>(&dlg, "altol")->setText(QString::fromLatin1(c.alto));
        child<QPushButton>(&dlg, "cancelar")->click();
        EXPECT_EQ(dlg.isVisible(), !c.ok) << c.ancho << "x" << c.alto;
        if (!c.ok)
            EXPECT_EQ(read(), before) << c.ancho << "x" << c.alto;
    }
    // One message for each of the three refused sizes.
    EXPECT_EQ(asker.told.size(), 3);
    const QString text = QString::fromLatin1(read());
    EXPECT_TRUE(text.contains(QStringLiteral("Ancho=120")));
    EXPECT_TRUE(text.contains(QStringLiteral("Listados=Epson")));
    EXPECT_EQ(core::ancholist, 120);
    EXPECT_EQ(core::altolist, 180);
}

TEST_F(ImpDlg, SetUpChoicesHoldForLaterPrints)
{
    // Stored setups persist across tests, so they are cleared before and after this one.
    platform::forgetPrinterSetups();
    core::Tdlgimp dlg(hooks);
    // Index -1 leaves the ticket combo with no printer, so its setup button has nothing to set up.
    child<QComboBox>(&dlg, "vimp3")->setCurrentIndex(-1);
    child<QPushButton>(&dlg, "bimp3")->click(); // no printer: nothing happens
    EXPECT_EQ(setups, 0);
    child<QPushButton>(&dlg, "bimp2")->click();
    EXPECT_EQ(setups, 1);
    QPrinter later;
    // Asking for lowercase hp finds the setup made for HP, so the stored setups are looked up
    // regardless of letter case.
    EXPECT_TRUE(platform::applyPrinterSetup(QStringLiteral("hp"), later));
    EXPECT_EQ(later.copyCount(), 3);
    QPrinter other;
    // Epson was never set up, so nothing is applied and the copy count stays at QPrinter's default
    // of 1.
    EXPECT_FALSE(platform::applyPrinterSetup(QStringLiteral("Epson"), other));
    EXPECT_EQ(other.copyCount(), 1);
    platform::forgetPrinterSetups();
}

} // namespace
