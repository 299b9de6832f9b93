/*
 * Builds the exercise catalogue over dm1->ejer: a browse configured through BrowseSetup, and a
 * data dialog. The dialog has a rich-text description page and a page of ten picture slots bound
 * to Foto1 to Foto10. Each FiguraSlot stores its picture as bitmap data in its field and trades
 * pictures with the clipboard through the copy, cut and paste keys. The dialog loads files through
 * a replaceable chooser, clears slots, and can start an outside image utility whose picture is
 * then pasted into the focused slot. An event filter moves focus to the first slot when the page
 * control gains focus on the pictures page.
 */
#include "exercises.h"

#include "controls/asker.h"
#include "controls/dbedit.h"
#include "controls/dbmemo.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/routines.h"
#include "engine/table.h"
#include "members/fitness.h"
#include "platform/programs.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace members {

namespace {

core::BrowseSetup ejerSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Ejercicios");
    s.table = core::dm1 ? core::dm1->ejer : nullptr;
    s.keyField = QStringLiteral("Codigo");
    s.numericKey = true;
    s.indexItems = {QStringLiteral("Codigo"), QStringLiteral("Nombre")};
    // Index names pair with indexItems: the empty name selects the primary order on Codigo,
    // iNOMbre the order by Nombre.
    s.indexNames = {QString(), QStringLiteral("iNOMbre")};
    s.columns = {{QStringLiteral("Codigo"), QStringLiteral("Codigo"), 70},
                 {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 320}};
    s.dialogClass = QStringLiteral("Tdlgejer");
    // A pick from this browse is stored in core::selejer.
    s.pickedNumber = &core::selejer;
    s.focusGridAfterNew = true;
    return s;
}

} // namespace

Tbrwejer::Tbrwejer(QWidget *parent) : core::Twndbrowers(ejerSetup(), parent) { setObjectName(QStringLiteral("brwejer")); }

// ---- picture slots

FiguraSlot::FiguraSlot(const QString &objectName, QWidget *parent) : controls::DBImage(objectName, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(120, 90);
}

bool FiguraSlot::setPicture(const QImage &image)
{
    // An image that cannot become a bitmap gives false without touching the field; otherwise the
    // result of setImageData is returned.
    const QByteArray bmp = bitmapDeImagen(image);
    return !bmp.isEmpty() && setImageData(bmp);
}

void FiguraSlot::copy()
{
    // A null image leaves the clipboard as it was, so copying an empty slot changes nothing.
    if (!image().isNull())
        QApplication::clipboard()->setImage(image());
}

void FiguraSlot::cut()
{
    if (image().isNull())
        return;
    // Cut is copy followed by clear; an empty slot is left alone.
    copy();
    clearImage();
}

void FiguraSlot::paste()
{
    // Only an image on the clipboard is pasted; anything else is ignored.
    const QImage img = QApplication::clipboard()->image();
    if (!img.isNull())
        setPicture(img);
}

void FiguraSlot::keyPressEvent(QKeyEvent *e)
{
    // Matching standard key sequences makes the platform's own copy, cut and paste shortcuts work;
    // any other key goes to DBImage.
    if (e == QKeySequence::Copy)
        copy();
    else if (e == QKeySequence::Cut)
        cut();
    else if (e == QKeySequence::Paste)
        paste();
    else
        controls::DBImage::keyPressEvent(e);
}

void FiguraSlot::focusInEvent(QFocusEvent *e)
{
    controls::DBImage::focusInEvent(e);
    // A focused slot shows a sunken frame of width 2; losing focus sets the width back to 1 but
    // keeps the shadow.
    setFrameShadow(QFrame::Sunken);
    setLineWidth(2);
}

void FiguraSlot::focusOutEvent(QFocusEvent *e)
{
    controls::DBImage::focusOutEvent(e);
    setLineWidth(1);
}

void FiguraSlot::mousePressEvent(QMouseEvent *e)
{
    // A click takes focus first, so the clipboard keys then act on the clicked slot.
    setFocus(Qt::MouseFocusReason);
    controls::DBImage::mousePressEvent(e);
}

// ---- the dialog

std::function<QString(QWidget *)> &Tdlgejer::fileChooser()
{
    // A function-local static: a single chooser is shared by all dialogs, so replacing it changes
    // every later load.
    static std::function<QString(QWidget *)> chooser = [](QWidget *parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Cargar imagen"), core::carpetaimagenes(),
                                            filtroFiguras());
    };
    return chooser;
}

Tdlgejer::Tdlgejer(QWidget *parent) : core::TWndDatos(core::dm1->ejer, parent)
{
    setObjectName(QStringLiteral("dlgejer"));
    setWindowTitle(QStringLiteral("Ejercicios"));
    engine::Table *t = core::dm1->ejer;
    auto *vcodigo = new controls::DBEdit(QStringLiteral("vcodigo"), this);
    vcodigo->bind(t, QStringLiteral("Codigo"));
    auto *vnombre = new controls::DBEdit(QStringLiteral("vnombre"), this);
    vnombre->bind(t, QStringLiteral("Nombre"));
    auto *head = new QFormLayout;
    head->addRow(QStringLiteral("Codigo"), vcodigo);
    head->addRow(QStringLiteral("Nombre"), vnombre);
    body()->addLayout(head);

    pc1_ = new QTabWidget;
    pc1_->setObjectName(QStringLiteral("pc1"));
    auto *p1 = new QWidget;
    p1->setObjectName(QStringLiteral("TabSheet1"));
    auto *pl1 = new QVBoxLayout(p1);
    des_ = new controls::DBRichMemo(QStringLiteral("DBRichEdit1"), p1);
    des_->bind(t, QStringLiteral("Des"));
    pl1->addWidget(des_);
    pc1_->addTab(p1, QStringLiteral(" Descripción "));

    auto *p2 = new QWidget;
    p2->setObjectName(QStringLiteral("TabSheet2"));
    auto *grid = new QGridLayout(p2);
    // Slots are numbered 1 to 10 and appended in order, so slot(n) reads slots_[n - 1]; the button
    // names get n through %1.
    for (int n = 1; n <= 10; ++n) {
        auto *cell = new QWidget(p2);
        auto *cl = new QVBoxLayout(cell);
        cl->setContentsMargins(2, 2, 2, 2);
        auto *slot = new FiguraSlot(QStringLiteral("DBImage%1").arg(n), cell);
        slot->bind(t, QStringLiteral("Foto%1").arg(n));
        slots_ << slot;
        cl->addWidget(slot, 1);
        // The helper captures n, cell and cl by reference and is used only within this iteration.
        auto button = [&](const QString &name, const QString &text) {
            auto *b = new QPushButton(text, cell);
            b->setObjectName(name.arg(n));
            b->setAutoDefault(false);
            cl->addWidget(b);
            return b;
        };
        auto *cargar = button(QStringLiteral("cargar%1"), QStringLiteral("Cargar desde fichero"));
        auto *eliminar = button(QStringLiteral("eliminar%1"), QStringLiteral("Eliminar"));
        auto *scanner = button(QStringLiteral("scanner%1"), QStringLiteral("Obtener imagen"));
        scanner->setVisible(false);
        connect(cargar, &QPushButton::clicked, this, [this, n] { cargarClick(n); });
        connect(eliminar, &QPushButton::clicked, this, [this, n] { eliminarClick(n); });
        connect(scanner, &QPushButton::clicked, this, [this, n] {
            // the image utility, a program of its own, copies a picture to the clipboard; it
            // is pasted into the slot
            const auto started =
                platform::OutsidePrograms::companions().start(QString::fromLatin1(platform::kImageUtility));
            if (!started.ok) {
                controls::Asker::instance().tell(started.message, windowTitle(), controls::Icon::Warning);
                return;
            }
            // On success the slot takes focus, so a paste key stores the clipboard picture there.
            this->slot(n)->setFocus();
        });
        // Five slots per row: slot 7 goes to row (7-1)/5 = 1, column (7-1)%5 = 1.
        grid->addWidget(cell, (n - 1) / 5, (n - 1) % 5);
    }
    pc1_->addTab(p2, QStringLiteral(" Figuras "));
    pc1_->setCurrentIndex(0);
    body()->addWidget(pc1_, 1);
    setPages(pc1_);
    // Both the tab widget and its bar are watched, since either can receive focus on entry.
    pc1_->installEventFilter(this);
    pc1_->tabBar()->installEventFilter(this);

    setKeyEdit(vcodigo, true);
    setNameEdit(vnombre);
    resize(720, 520);
}

bool Tdlgejer::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the page control on " Figuras " goes on to the first picture.
    if ((watched == pc1_ || watched == pc1_->tabBar()) && event->type() == QEvent::FocusIn
        && pc1_->currentIndex() == 1) {
        FiguraSlot *first = slots_.value(0);
        // Focus moves on the next pass of the event loop, after this focus-in is handled; with the
        // slot as context, the call is dropped if the slot is gone.
        QTimer::singleShot(0, first, [first] { first->setFocus(Qt::TabFocusReason); });
    }
    // The event still goes on to the base filter, which keeps its own handling.
    return core::TWndDatos::eventFilter(watched, event);
}

void Tdlgejer::cargarClick(int n)
{
    FiguraSlot *s = slot(n);
    if (!s)
        return;
    // A cleared chooser or a cancelled dialog gives an empty name, and nothing changes.
    const QString file = fileChooser() ? fileChooser()(this) : QString();
    if (file.isEmpty())
        return;
    // every picture is kept as a bitmap, whatever kind of file it came from
    const QByteArray bmp = bitmapDeFichero(file);
    // An unreadable file and a record that refuses the data both show the same error.
    if (bmp.isEmpty() || !s->setImageData(bmp)) {
        controls::Asker::instance().tell(QStringLiteral("Error al cargar imagen"), QStringLiteral("Error"),
                                         controls::Icon::Critical);
        return;
    }
    s->setFocus();
}

void Tdlgejer::eliminarClick(int n)
{
    // slot() gives null for n outside 1..10, so a bad number does nothing.
    if (FiguraSlot *s = slot(n))
        s->clearImage();
}

} // namespace members
