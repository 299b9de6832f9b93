/*
 * A modal dialog that shows a rendered Document one page at a time as an image, with buttons to
 * move between pages, a zoom choice, printing and closing. The current page index and zoom percent
 * are its only state; every button or zoom change goes through showPage or setZoom, and both end
 * in refresh, which redraws the page and the "Página X de Y" label. Printing hands the whole
 * document to Document::print and reports a failure with a message both as the printFailed signal
 * and as a warning box. previewReport runs a report and opens this dialog on its pages.
 */
#include "preview.h"

#include "core/forms/delante.h"
#include "controls/asker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

// The document is moved in and kept for the dialog's lifetime; the page images are drawn from it
// on demand, never stored.
PreviewDialog::PreviewDialog(Document doc, const QString &printerName, QWidget *parent)
    : QDialog(parent), doc_(std::move(doc)), printerName_(printerName)
{
    setObjectName(QStringLiteral("vistaprevia"));
    setWindowTitle(doc_.title.isEmpty() ? QStringLiteral("Vista previa") : QStringLiteral("Vista previa - %1").arg(doc_.title));
    setModal(true);
    resize(900, 1000);

    // Every tool button is parented to the dialog, so Qt deletes it with the dialog; the object
    // names let the buttons be found by name.
    auto button = [this](const QString &name, const QString &text, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        return b;
    };
    auto *first = button(QStringLiteral("primera"), QStringLiteral("|<"), QStringLiteral("Primera página"));
    auto *prior = button(QStringLiteral("anterior"), QStringLiteral("<"), QStringLiteral("Página anterior"));
    auto *next = button(QStringLiteral("siguiente"), QStringLiteral(">"), QStringLiteral("Página siguiente"));
    auto *last = button(QStringLiteral("ultima"), QStringLiteral(">|"), QStringLiteral("Última página"));
    auto *print = button(QStringLiteral("imprimir"), QStringLiteral("Imprimir"), QStringLiteral("Imprimir informe"));
    auto *close = button(QStringLiteral("cerrar"), QStringLiteral("Cerrar"), QStringLiteral("Cerrar"));
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("pagina"));
    zoomBox_ = new QComboBox(this);
    zoomBox_->setObjectName(QStringLiteral("zoom"));
    // Each entry carries its percent as item data; "Ancho de página" carries 0, which setZoom
    // takes as fit-to-width.
    for (int z : {50, 75, 100, 150, 200})
        zoomBox_->addItem(QStringLiteral("%1 %").arg(z), z);
    zoomBox_->addItem(QStringLiteral("Ancho de página"), 0);
    // Index 2 is the 100 % entry, matching zoom_'s starting value; the index is set before the
    // signal is connected, so no redraw is triggered here.
    zoomBox_->setCurrentIndex(2);

    auto *bar = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{first, prior, pageLabel_, next, last, zoomBox_, print})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(close);

    // Created without a parent; setWidget below makes the scroll area its owner.
    view_ = new QLabel;
    view_->setObjectName(QStringLiteral("hoja"));
    view_->setAlignment(Qt::AlignCenter);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("paginas"));
    scroll_->setWidget(view_);
    scroll_->setWidgetResizable(true);
    scroll_->setBackgroundRole(QPalette::Dark);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);

    connect(first, &QToolButton::clicked, this, [this] { showPage(0); });
    // Previous and next may ask for a page outside the document; showPage clamps the index, so no
    // bounds check is needed here.
    connect(prior, &QToolButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(next, &QToolButton::clicked, this, [this] { showPage(page_ + 1); });
    connect(last, &QToolButton::clicked, this, [this] { showPage(doc_.pageCount() - 1); });
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    connect(print, &QToolButton::clicked, this, &PreviewDialog::printPages);
    connect(zoomBox_, &QComboBox::currentIndexChanged, this, [this](int i) { setZoom(zoomBox_->itemData(i).toInt()); });
    // Draws the first page and the label once, since nothing above has called refresh yet.
    refresh();
}

// An empty document keeps page_ at 0. Otherwise the index is clamped to the pages that exist: with
// 5 pages, 7 shows page 4 and -1 shows page 0.
void PreviewDialog::showPage(int index)
{
    if (doc_.isEmpty())
        return;
    page_ = std::clamp(index, 0, doc_.pageCount() - 1);
    refresh();
}

// A negative percent is treated as 0, which refresh reads as fitting the sheet to the viewport's
// width.
void PreviewDialog::setZoom(int percent)
{
    zoom_ = std::max(0, percent);
    refresh();
}

void PreviewDialog::refresh()
{
    // With no pages the label reads "Página 0 de 0" and the view is cleared.
    pageLabel_->setText(QStringLiteral("Página %1 de %2").arg(doc_.isEmpty() ? 0 : page_ + 1).arg(doc_.pageCount()));
    if (doc_.isEmpty()) {
        view_->setPixmap(QPixmap());
        return;
    }
    // 100 % is drawn at 96 dots per inch, so 150 % gives 144 and 50 % gives 48.
    double dpi = 96.0 * zoom_ / 100.0;
    if (zoom_ == 0) {
        // Fit to width: the viewport's width less 20 pixels (never under 200) spread over the
        // sheet width in inches. An A4 portrait sheet is 210 / 25.4 = 8.27 inches; an 850-pixel
        // viewport gives 830 / 8.27 ≈ 100 dpi.
        const int avail = std::max(200, scroll_->viewport()->width() - 20);
        dpi = avail / (doc_.page.sheetWidth() / 25.4);
    }
    // The page is drawn at physical pixels and tagged with the screen's ratio, so on a 2x screen
    // 100 % renders at 192 dpi yet shows at its logical size, sharp.
    const double ratio = devicePixelRatioF();
    QImage img = doc_.pageImage(page_, dpi * ratio);
    img.setDevicePixelRatio(ratio);
    view_->setPixmap(QPixmap::fromImage(img));
}

void PreviewDialog::printPages()
{
    QString error;
    if (!doc_.print(printerName_, &error) && !error.isEmpty()) { // empty: the user cancelled
        emit printFailed(error);
        controls::Asker::instance().tell(error, QStringLiteral("Aviso"), controls::Icon::Warning);
    }
}

// Only ReportError is caught here; its message goes to error. An empty result is also a failure,
// with "No hay información". Once the dialog has opened, the result is true however it was closed.
bool previewReport(Report &report, const QString &printerName, QWidget *parent, QString *error)
{
    try {
        Document doc = report.run();
        if (doc.isEmpty()) {
            if (error)
                *error = QStringLiteral("No hay información");
            return false;
        }
        PreviewDialog dlg(std::move(doc), printerName, parent);
        core::delanteDe(&dlg, parent);
        dlg.exec();
        return true;
    } catch (const ReportError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}

} // namespace reports
