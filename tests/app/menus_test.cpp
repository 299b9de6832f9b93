// Every entry of the main menu and of the side bar, run as a person would on the smallest
// screen the program supports (1024 x 768): the window opens, fits, shows its captions
// whole, has the focus where the user starts typing, and closes leaving nothing behind.
// Every browse window's "Nuevo" dialog is walked the same way.

#include "billing/billing.h"
#include "commercial/commercial.h"
#include "comms/comms.h"
#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/seed.h"
#include "core/forms/forms.h"
#include "core/mainwindow/mainwindow.h"
#include "core/mainwindow/menutable.h"
#include "core/mainwindow/screens.h"
#include "core/utilities/forms/feuro.h"
#include "core/schema/tables.h"
#include "core/utilities/utilities.h"
#include "db_fixture.h"
#include "members/members.h"
#include "platform/secretstore.h"
#include "reports/reports.h"
#include "settle.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

const QRect kScreen(0, 0, 1024, 768);

// The offscreen screen is made 1024 x 768 before the application object exists; beside it,
// to its right, a 1366 x 768 one, for the screens that are tried on both.
const bool kSmallScreen = [] {
    const QString path = QDir::temp().filePath(QStringLiteral("kestrova-screens-1024x768-1366x768.json"));
    // every test process of this program writes it as it starts: written whole under another
    // name and renamed, another process starting meanwhile never reads it half-written
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(R"({"windowFrameMargins": true, "screens": [{"name": "offscreen", "x": 0, "y": 0,
                   "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
                  {"name": "offscreen-wide", "x": 1024, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96,
                   "logicalBaseDpi": 96, "dpr": 1}]})");
        f.commit();
    }
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(path));
    return true;
}();

enum class Opens {
    Window,   // a child window of the main window
    Modal,    // a modal window
    Outside,  // an outside program or help file, started by the shell
    Closes,   // closes the main window (after asking)
    Nothing,  // no action
};

struct Entry {
    const char *caption;
    Opens opens;
    // the control that has the focus when it opens, the first field where the person types;
    // null: any inside it
    const char *focus = nullptr;
    bool newOpensDialog = true;  // its "Nuevo" button opens the edit dialog as it stands
};

// Every menu entry, in menu order.
const QList<Entry> kEntries = {
    {"Socios", Opens::Window, "clave"},
    {"Profesores", Opens::Window, "clave"},
    {"Socios de baja", Opens::Window, "clave"},
    {"Precios actividades", Opens::Window, "clave"},
    {"Actividades - Clases", Opens::Window, "clave"},
    {"Entidades bancarias", Opens::Window, "clave"},
    {"Rutinas", Opens::Window, "clave"},
    {"Ejercicios", Opens::Window, "clave"},
    {"Formas de pago", Opens::Window, "clave"},
    {"Cuentas contables", Opens::Window, "clave"},
    {"Conceptos gastos ", Opens::Window, "clave"},
    {"Grupos actividades", Opens::Window, "clave"},
    {"Motivos de alta", Opens::Window, "clave"},
    {"Motivos de baja", Opens::Window, "clave"},
    {"Tipos de socios", Opens::Window, "clave"},
    {"Tipos de profesiones", Opens::Window, "clave"},
    {"Definir medidas", Opens::Modal, "vcampo1"},
    {"Pesos y medidas", Opens::Window, "clave"},
    {"Entrenamientos socios", Opens::Window, "clave"},
    {"Taquillas", Opens::Window, "clave"},
    {"Tipos de contactos", Opens::Window, "clave"},
    {"Plantillas SMS", Opens::Window, "clave"},
    {"Contactos", Opens::Window},
    {"Datos empresa", Opens::Modal, "NOMBRE"},
    {"Acerca de ...", Opens::Modal},
    {"Finalizar", Opens::Closes},
    {"Planning", Opens::Outside},
    {"Definición bonos", Opens::Window, "clave"},
    {"Bonos socios", Opens::Nothing},
    {"Acceso socios con bonos", Opens::Modal, "valumno"},
    {"Generar recibo cobro efectivo", Opens::Modal, "mcsoc1"},
    {"Generar recibos domiciliaciones", Opens::Modal, "mcsoc1"},
    {"Preparar remesa domiciliaciones", Opens::Modal, "codentidad"},
    {"Mantenimiento remesa", Opens::Window},
    {"Mantenimiento recibos", Opens::Window},
    {"Cobros pendientes", Opens::Window},
    {"Borrar recibos", Opens::Modal, "Edit1"},
    {"Impresión de recibos", Opens::Modal},
    {"Movimientos de caja", Opens::Window},
    {"Cierre de caja", Opens::Modal, "desdefecha"},
    {"Proveedores", Opens::Window, "clave"},
    {"Artículos - Material deportivo", Opens::Window, "clave"},
    {"Familias", Opens::Window, "clave"},
    {"Marcas", Opens::Window, "clave"},
    {"Albaranes de compra", Opens::Window},
    {"Registro de compras - ingresos", Opens::Window},
    {"Albaranes de Venta", Opens::Window},
    {"Facturas de Venta", Opens::Window},
    {"Ventas Contado", Opens::Modal, "DBGrid1"},
    {"Clientes", Opens::Window, "clave"},
    {"Informes Predefinidos", Opens::Modal},
    {"Generador de Informes", Opens::Window},
    {"Cambio códigos socios", Opens::Modal, "mref"},
    {"Reorganizar archivos", Opens::Modal, "dir"},
    {"Combinar correspondencia", Opens::Modal},
    {"Calcular letra NIF", Opens::Modal, "Edit1"},
    {"Calcular intereses", Opens::Modal, "capital"},
    {"Configurar Impresoras", Opens::Modal, "vimp1"},
    {"Conversor Euro", Opens::Modal, "e"},
    {"Avisos cumpleaños", Opens::Modal, "fecha"},
    // "Nuevo" adds hours only once a teacher is chosen in the window's bar
    {"Control horas profesores", Opens::Window, nullptr, false},
    {"Ayuda Kestrova", Opens::Outside},
    {"Ayuda Generador Informes", Opens::Outside},
    {"Obtener imagenes", Opens::Outside},
    {"Copias de seguridad", Opens::Outside},
};

// Side-bar items that run no menu entry of their own.
const QList<Entry> kSideOnly = {
    {"Envio sms", Opens::Modal},
    {"Envio e mail", Opens::Nothing},
};

QString label(const QWidget *w)
{
    QString s = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        s += QLatin1Char(' ') + w->objectName();
    if (auto *b = qobject_cast<const QAbstractButton *>(w); b && !b->text().isEmpty())
        s += QStringLiteral(" \"%1\"").arg(b->text());
    return s;
}

bool insideScrolledContent(const QWidget *w, const QWidget *top)
{
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    return false;
}

// What a person sees on a window at 1024 x 768; the faults found, one a line.
QStringList faultsOf(QWidget *window, const char *focus)
{
    QStringList faults;
    auto fault = [&](const QString &s) { faults << s; };
    // the frame inside the screen (a child window inside the main window's area)
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget())) {
        const QRect area = sub->mdiArea()->viewport()->rect();
        if (!area.contains(sub->geometry()))
            fault(QStringLiteral("child window %1 outside its area %2").arg(QDebug::toString(sub->geometry()),
                                                                          QDebug::toString(area)));
    } else if (!kScreen.contains(window->frameGeometry())) {
        fault(QStringLiteral("frame %1 outside the screen").arg(QDebug::toString(window->frameGeometry())));
    }
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->isWindow())
            continue;
        // every control inside what holds it (scrolled contents are reached by scrolling)
        if (!insideScrolledContent(w, window) && !qobject_cast<QToolBar *>(w->parentWidget())) {
            const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
            if (!window->rect().adjusted(-1, -1, 1, 1).contains(r) && w->width() > 0 && w->height() > 0)
                fault(QStringLiteral("%1 at %2 outside the window %3")
                          .arg(label(w), QDebug::toString(r), QDebug::toString(window->size())));
        }
        if (auto *bar = qobject_cast<QToolBar *>(w)) {
            auto *ext = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
            if (ext && ext->isVisible())
                fault(QStringLiteral("toolbar %1 hides buttons behind its arrow").arg(label(bar)));
        }
        if (auto *h = qobject_cast<QHeaderView *>(w); h && h->orientation() == Qt::Horizontal && h->model()) {
            const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            for (int i = 0; i < h->count(); ++i) {
                if (h->isSectionHidden(i) || h->sectionSize(i) == 0)
                    continue;
                const QString text = h->model()->headerData(i, Qt::Horizontal).toString();
                const int need = h->fontMetrics().horizontalAdvance(text) + margin;
                if (!text.isEmpty() && h->sectionSize(i) < need)
                    fault(QStringLiteral("column \"%1\" of %2: %3 pixels, its caption needs %4")
                              .arg(text, label(h->parentWidget()))
                              .arg(h->sectionSize(i))
                              .arg(need));
            }
        }
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && !b->text().isEmpty() && b->icon().isNull()) {
            QString text = b->text();
            text.remove(QLatin1Char('&'));
            const bool check = qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b);
            const int need = check ? b->sizeHint().width() - 2 : b->fontMetrics().horizontalAdvance(text) + 4;
            if (b->width() < need)
                fault(QStringLiteral("%1: %2 pixels wide, its caption needs %3").arg(label(b)).arg(b->width()).arg(need));
        }
    }
    QWidget *f = QApplication::focusWidget();
    if (!f || !(window == f || window->isAncestorOf(f))) {
        fault(QStringLiteral("the focus is not inside the window (%1)").arg(f ? label(f) : QStringLiteral("none")));
    } else if (focus) {
        bool named = false;
        for (QWidget *p = f; p && !named; p = p == window ? nullptr : p->parentWidget())
            named = p->objectName() == QLatin1String(focus);
        if (!named)
            fault(QStringLiteral("the focus is on %1, not on %2").arg(label(f), QString::fromLatin1(focus)));
    }
    return faults;
}

// A dialog comes up in front of the window it was opened from: the desktop keeps it above
// that window (its parent's window, or the window it is transient for) and it is active.
QStringList frontFaults(QWidget *d, QWidget *opener)
{
    QStringList faults;
    QWidget *owner = d->parentWidget() ? d->parentWidget()->window() : nullptr;
    QWindow *transient = d->windowHandle() ? d->windowHandle()->transientParent() : nullptr;
    if (owner != opener && (!transient || transient != opener->windowHandle()))
        faults << QStringLiteral("not kept in front of %1 (owner %2, transient %3)").arg(label(opener), owner ? label(owner) : QStringLiteral("none"), transient ? transient->objectName() + QLatin1Char('/') + QString::fromLatin1(transient->metaObject()->className()) : QStringLiteral("none"));
    if (QApplication::activeWindow() != d)
        faults << QStringLiteral("not the active window (%1 is)")
                      .arg(QApplication::activeWindow() ? label(QApplication::activeWindow()) : QStringLiteral("none"));
    return faults;
}

void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void closeWindow(QWidget *w)
{
    if (auto *d = qobject_cast<QDialog *>(w))
        d->reject();
    else
        w->close();
}

// Runs `act`; the first modal window it opens (over `before`) is handed to `inspect` and
// closed. True when one opened.
bool onModal(const std::function<void()> &act, const std::function<void(QWidget *)> &inspect)
{
    QWidget *before = QApplication::activeModalWidget();
    bool seen = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (seen || !m || m == before || !m->isVisible())
            return;
        seen = true;
        poll.stop();
        settle();
        inspect(m);
        closeWindow(m);
        settle();
        if (QApplication::activeModalWidget() == m && m->isVisible()) {
            ADD_FAILURE() << "the window refused to close: " << m->windowTitle().toStdString();
            m->hide(); // ends its modal run all the same
        }
    });
    poll.start();
    act();
    poll.stop();
    settle();
    return seen;
}

class MenusTest : public testutil::DbFixture {
protected:
    void declare(engine::Catalog &c) override { core::declareTables(c); }

    void SetUp() override
    {
        ASSERT_TRUE(kSmallScreen);
        ASSERT_TRUE(home_.isValid());
        qputenv("KESTROVA_HOME", QFile::encodeName(home_.path()));
        qputenv("KESTROVA_CONFIG_DIR", QFile::encodeName(home_.filePath(QStringLiteral("config"))));
        DbFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), kScreen);
        core::seedDatabase(*db_);
        dm_ = std::make_unique<core::Tdm1>(*db_);
        core::dirprograma = home_.path() + QLatin1Char('/');
        core::dirapp = home_.path();
        for (const char *sub : {"fotosoc", "fotoprod", "sonidos", "word", "report", "temp", "db", "exportar"})
            QDir(home_.path()).mkpath(QString::fromLatin1(sub));
        core::dirfotosoc = core::dirprograma + QStringLiteral("fotosoc/");
        core::dirfotoprod = core::dirprograma + QStringLiteral("fotoprod/");
        core::dirword = core::dirprograma + QStringLiteral("word/");
        core::fichini = home_.filePath(QStringLiteral("kestrova.ini"));
        core::enseleccion = false;
        core::selporcodigo = true;
        asker.defaultAnswer = controls::Button::Yes;

        reports::registerReports();
        core::UtilityHooks utilities;
        utilities.secrets = &secrets;
        utilities.catalog = &catalog_;
        utilities.programFolder = home_.path();
        utilities.connection = [this] { return params_; };
        utilities.freeDataModule = [this] { dm_.reset(); };
        utilities.createDataModule = [this] { dm_ = std::make_unique<core::Tdm1>(*db_); };
        core::registerUtilities(utilities);
        comms::registerComms(&secrets);
        billing::registerBilling();
        commercial::registerCommercial();
        members::registerMembers();

        core::Twndprincipal::Hooks hooks;
        hooks.programFolder = home_.path();
        hooks.checkResolution = false;
        hooks.shellOpen = [this](const QString &file) {
            started << file;
            return QString();
        };
        hooks.pulsoenter = &core::pulsoenter;
        hooks.pulsoescape = &core::pulsoescape;
        // F1 opens the euro converter anywhere, as in the program
        hooks.onF1 = [] { core::Screens::instance().open(QStringLiteral("Tfeuro")); };
        main_ = std::make_unique<core::Twndprincipal>(hooks);
        core::setMainArea(main_->mdiArea());
        main_->updateEntries();
        main_->showMaximized();
        EXPECT_TRUE(testutil::settle(main_.get()));
        settle();
    }

    void TearDown() override
    {
        core::setMainArea(nullptr);
        main_.reset();
        dm_.reset();
        DbFixture::TearDown();
        qunsetenv("KESTROVA_HOME");
        qunsetenv("KESTROVA_CONFIG_DIR");
    }

    // Windows other than the main window that are still shown.
    QStringList leftOpen() const
    {
        QStringList left;
        for (QMdiSubWindow *s : main_->mdiArea()->subWindowList())
            left << s->windowTitle();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != main_.get())
                left << label(w);
        return left;
    }

    // Runs `act` as the person would and checks what it opens.
    void check(const QString &what, const Entry &e, const std::function<void()> &act, bool walkNew)
    {
        SCOPED_TRACE(what.toStdString());
        // the person works in the main window: it is the active one when a menu is used
        EXPECT_TRUE(testutil::settle(main_.get()));
        settle();
        started.clear();
        asker.told.clear();
        QStringList faults;
        QString title;
        const bool modal = onModal(act, [&](QWidget *w) {
            title = w->windowTitle();
            faults << faultsOf(w, e.focus) << frontFaults(w, main_.get());
        });
        switch (e.opens) {
        case Opens::Modal:
            EXPECT_TRUE(modal) << "no modal window opened";
            break;
        case Opens::Window: {
            EXPECT_FALSE(modal);
            QMdiSubWindow *sub = main_->mdiArea()->activeSubWindow();
            ASSERT_NE(sub, nullptr) << "no child window opened";
            QWidget *w = sub->widget();
            title = w->windowTitle();
            faults << faultsOf(w, e.focus);
            if (walkNew && e.newOpensDialog)
                if (auto *nuevo = w->findChild<QAbstractButton *>(QStringLiteral("nuevo")); nuevo && nuevo->isVisible()) {
                    const bool opened = onModal([nuevo] { QTest::mouseClick(nuevo, Qt::LeftButton); },
                                                [&](QWidget *d) {
                                                    for (const QString &f : faultsOf(d, nullptr) + frontFaults(d, main_.get()))
                                                        faults << QStringLiteral("\"Nuevo\" (%1): %2").arg(d->windowTitle(), f);
                                                });
                    EXPECT_TRUE(opened) << "\"Nuevo\" opened no dialog";
                }
            sub->close();
            settle();
            break;
        }
        case Opens::Outside:
            EXPECT_FALSE(modal);
            EXPECT_EQ(started.size(), 1);
            break;
        case Opens::Nothing:
            EXPECT_FALSE(modal);
            break;
        case Opens::Closes:
            break;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        EXPECT_TRUE(faults.isEmpty()) << title.toStdString() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
        EXPECT_EQ(leftOpen(), QStringList()) << "windows left behind";
    }

    controls::ScriptedAsker asker;
    platform::MemorySecretStore secrets;
    QStringList started;
    std::unique_ptr<core::Twndprincipal> main_;

private:
    QTemporaryDir home_;
    std::unique_ptr<core::Tdm1> dm_;
};

TEST_P(MenusTest, EveryMenuEntryOpensAWindowThatFitsTheSmallestScreen)
{
    QStringList listed;
    for (const Entry &e : kEntries)
        listed << QString::fromUtf8(e.caption);
    QStringList inMenu;
    for (const core::MenuEntry &m : core::menuEntries())
        if (m.how != core::OpenHow::Separator)
            inMenu << m.caption;
    ASSERT_EQ(listed, inMenu) << "every menu entry has its row";

    for (const Entry &e : kEntries) {
        const QString caption = QString::fromUtf8(e.caption);
        QAction *a = main_->menuAction(caption);
        ASSERT_NE(a, nullptr) << e.caption;
        // an entry that does nothing is shown greyed; every other one can be chosen
        EXPECT_EQ(a->isEnabled(), e.opens != Opens::Nothing) << e.caption;
        if (e.opens == Opens::Closes) {
            asker.answers = {controls::Button::No};
            a->trigger();
            EXPECT_TRUE(main_->isVisible()) << "No keeps the program running";
            EXPECT_EQ(asker.asked.value(asker.asked.size() - 1), QStringLiteral("¿Terminar ahora la ejecución de la aplicación?"));
            continue;
        }
        check(caption, e, [a] { a->trigger(); }, true);
    }
}

TEST_P(MenusTest, EverySideBarItemOpensWhatItsMenuEntryOpens)
{
    int items = 0;
    for (const core::SideGroup &g : core::sideGroups())
        for (const auto &[text, target] : g.items) {
            ++items;
            QToolButton *button = nullptr;
            for (QToolButton *b : main_->sideBar()->findChildren<QToolButton *>())
                if (b->text() == text)
                    button = b;
            ASSERT_NE(button, nullptr) << text.toStdString();
            const Entry *e = nullptr;
            for (const Entry &x : kEntries)
                if (QString::fromUtf8(x.caption) == target)
                    e = &x;
            for (const Entry &x : kSideOnly)
                if (QString::fromUtf8(x.caption) == text)
                    e = &x;
            ASSERT_NE(e, nullptr) << text.toStdString();
            EXPECT_TRUE(button->isEnabled() || e->opens == Opens::Nothing) << text.toStdString();
            check(g.caption + QStringLiteral(" › ") + text, *e, [button] { QTest::mouseClick(button, Qt::LeftButton); },
                  false);
        }
    EXPECT_EQ(items, 26);
}

// One F1 opens the converter once, wherever the focus is: in the bare main window, in the
// search box of a browser (several widgets deep in a child window) and in the first field of
// an edit dialog opened from it. Each converter is closed with Esc once it has the keyboard.
TEST_P(MenusTest, OneF1OpensTheConverterOnceWhereverTheFocusIs)
{
    // Presses F1 at `at` and counts the converters that open until the key is done.
    const auto convertersOnF1 = [](QWidget *at) {
        int opened = 0;
        QPointer<QWidget> last;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *f = qobject_cast<core::Tfeuro *>(QApplication::activeModalWidget());
            if (!f || f == last || !f->isVisible())
                return;
            last = f;
            ++opened;
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Conversor Pts <-> Euros"));
            EXPECT_TRUE(testutil::settle(f)) << "the converter never had the keyboard";
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f, Qt::Key_Escape);
        });
        poll.start();
        QTest::keyClick(at, Qt::Key_F1);
        poll.stop();
        settle();
        return opened;
    };

    // the bare main window
    ASSERT_TRUE(testutil::settle(main_.get()));
    EXPECT_EQ(convertersOnF1(QApplication::focusWidget() ? QApplication::focusWidget() : main_.get()), 1)
        << "main window";
    EXPECT_EQ(core::Tfeuro::current(), nullptr);

    // the member browser's search box
    main_->menuAction(QStringLiteral("Socios"))->trigger();
    QMdiSubWindow *sub = main_->mdiArea()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    auto *clave = sub->widget()->findChild<QWidget *>(QStringLiteral("clave"));
    ASSERT_NE(clave, nullptr);
    ASSERT_TRUE(testutil::settle(sub));
    clave->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([clave] { return clave->hasFocus(); }));
    EXPECT_EQ(convertersOnF1(clave), 1) << "browser's search box";
    // the main window active again once the converter is gone, as the window manager makes it
    EXPECT_TRUE(testutil::settle(main_.get()));
    EXPECT_TRUE(sub->isAncestorOf(QApplication::focusWidget())) << "the focus goes back to the browser";

    // the first field of the member dialog opened by "Nuevo"
    auto *nuevo = sub->widget()->findChild<QAbstractButton *>(QStringLiteral("nuevo"));
    ASSERT_NE(nuevo, nullptr);
    int inDialog = -1;
    const bool opened = onModal([nuevo] { QTest::mouseClick(nuevo, Qt::LeftButton); }, [&](QWidget *d) {
        QWidget *field = QApplication::focusWidget();
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(d->isAncestorOf(field));
        inDialog = convertersOnF1(field);
        EXPECT_TRUE(testutil::settle(d)) << "the dialog has the keyboard again";
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(inDialog, 1) << "member dialog";
    sub->close();
    settle();
    EXPECT_EQ(leftOpen(), QStringList()) << "windows left behind";
}

KESTROVA_ENGINES(MenusTest);

} // namespace
