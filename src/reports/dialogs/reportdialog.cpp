/*
 * Implements the wait window, the period date field and the base of the report selection dialogs.
 * Printing runs imprimirClick, then prepareWithWait, which calls prepareData under a WaitWindow
 * and opens the dataset. It then checks for an empty dataset, calls createReport and
 * printSettings, and finally outputReport. Exporting shares prepareWithWait, then goes through
 * exportData and exportPrepared. showEvent stores a paper size that printSettings reads later.
 * addPeriod and addRange append rows to the grid through the shared gridRow_ counter.
 */
#include "reportdialog.h"

#include "controls/asker.h"
#include "controls/toolbutton.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "engine/dataset.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "reports/export/exportdata.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

namespace {
// Raised by every WaitWindow constructor and never lowered, so it counts windows shown, not
// windows open.
int waitShown = 0;
}

// ================================================================ wait window

Tmsgaviso::Tmsgaviso(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("msgaviso"));
    setWindowTitle(QStringLiteral("Espere un momento ..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    auto *lay = new QVBoxLayout(this);
    // a busy bar plays the part of the searching animation
    auto *dibujo = new QProgressBar(this);
    dibujo->setObjectName(QStringLiteral("dibujo"));
    // A 0..0 range turns the bar into an endless busy indicator.
    dibujo->setRange(0, 0);
    dibujo->setTextVisible(false);
    lay->addWidget(dibujo);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    lay->addWidget(Label1);
    setFixedSize(290, 102);
    // 145 and 51 are half of the fixed 290×102 size, which centres the window on the primary
    // screen's available area.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(145, 51));
}

int Tmsgaviso::shownCount() { return waitShown; }

WaitWindow::WaitWindow(QWidget *parent, const QString &text)
{
    w_ = new Tmsgaviso(parent);
    w_->Label1->setText(text);
    w_->show();
    ++waitShown;
    // one pass of the message queue so that the window paints before the work starts
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

WaitWindow::~WaitWindow() { close(); }

void WaitWindow::close()
{
    // Nulling after delete makes a second close, such as the one the destructor makes, a harmless
    // delete of nullptr.
    delete w_;
    w_ = nullptr;
}

// ================================================================ date field

DateField::DateField(const QString &name, QWidget *parent) : QLineEdit(parent)
{
    setObjectName(name);
    // Digits only, with fixed slashes; unfilled places show as '_'.
    setInputMask(QStringLiteral("00/00/0000;_"));
    setMaximumWidth(110);
}

void DateField::setDate(const QDate &d)
{
    // An invalid date leaves the text empty, which date() reads back as dayZero.
    setText(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

std::optional<QDate> DateField::date() const
{
    QString t = text();
    // remove changes t in place. Once the blanks and slashes are gone, nothing left means the
    // field was never filled.
    t.remove(QLatin1Char('_'));
    if (t.remove(QLatin1Char('/')).trimmed().isEmpty())
        return dayZero();
    // The real text is parsed, so a partly typed date fails the dd/MM/yyyy parse and gives
    // nullopt.
    const QDate d = QDate::fromString(text(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

void DateField::keyPressEvent(QKeyEvent *e)
{
    // Only a single digit typed with no selection is redirected. Example: display "12/__/____" has
    // its first blank at 3; with the caret at 8, typing '0' lands at 3.
    if (e->text().size() == 1 && e->text().at(0).isDigit() && !hasSelectedText()) {
        const int blank = displayText().indexOf(QLatin1Char('_'));
        if (blank >= 0 && cursorPosition() > blank)
            setCursorPosition(blank);
    }
    QLineEdit::keyPressEvent(e);
}

// ================================================================ dialog

TReportDialog::TReportDialog(const QString &caption, const ReportDialogRules &rules, QWidget *parent)
    : QDialog(parent), rules_(rules)
{
    setWindowTitle(caption);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    bar_ = new QToolBar(this);
    bar_->setObjectName(QStringLiteral("tbopciones"));
    auto button = [&](const QString &name, const QString &hint, const QString &text) {
        return controls::addToolButton(bar_, name, hint, text);
    };
    salir_ = button(QStringLiteral("salir"), QStringLiteral("Salir"), QStringLiteral("Salir"));
    imprimir_ = button(QStringLiteral("imprimir"), QStringLiteral("Imprimir informe"), QStringLiteral("Imprimir"));
    // Without canExport, exportar_ stays nullptr; the connect below checks for that.
    if (rules_.canExport)
        exportar_ = button(QStringLiteral("exportar"), QStringLiteral("Exportar"), QStringLiteral("Exportar"));
    lay->addWidget(bar_);
    body_ = new QVBoxLayout;
    body_->setContentsMargins(10, 10, 10, 10);
    grid_ = new QGridLayout;
    body_->addLayout(grid_);
    // Stretch 1 lets the body take the space below the toolbar.
    lay->addLayout(body_, 1);

    connect(salir_, &QToolButton::clicked, this, &QDialog::reject);
    connect(imprimir_, &QToolButton::clicked, this, [this] { imprimirClick(); });
    if (exportar_)
        connect(exportar_, &QToolButton::clicked, this, [this] { exportarClick(); });
}

TReportDialog::~TReportDialog() = default;

void TReportDialog::addPeriod()
{
    desde_ = new DateField(QStringLiteral("desdefecha"), this);
    hasta_ = new DateField(QStringLiteral("hastafecha"), this);
    // showEvent sets today again each time the dialog appears.
    hasta_->setDate(QDate::currentDate());
    grid_->addWidget(new QLabel(QStringLiteral("Desde fecha")), gridRow_, 0);
    grid_->addWidget(desde_, gridRow_, 1);
    ++gridRow_;
    grid_->addWidget(new QLabel(QStringLiteral("Hasta fecha")), gridRow_, 0);
    grid_->addWidget(hasta_, gridRow_, 1);
    ++gridRow_;
}

std::pair<RangeField *, RangeField *> TReportDialog::addRange(const QString &caption, const QString &fromName,
                                                              const QString &toName, const RangeSource &source)
{
    auto *from = new RangeField(fromName, source, this);
    auto *to = new RangeField(toName, source, this);
    grid_->addWidget(new QLabel(QStringLiteral("Desde %1").arg(caption)), gridRow_, 0);
    grid_->addWidget(from, gridRow_, 1);
    ++gridRow_;
    grid_->addWidget(new QLabel(QStringLiteral("Hasta %1").arg(caption)), gridRow_, 0);
    grid_->addWidget(to, gridRow_, 1);
    ++gridRow_;
    return {from, to};
}

void TReportDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (hasta_)
        hasta_->setDate(QDate::currentDate());
    // The paper size is read once, at show time. printSettings uses it in place of the print-time
    // size when papel is 2.
    if (rules_.paper == PaperRule::RereadWhenShown) {
        const PrintSettings s = currentPrintSettings(PaperRule::Reread, rules_.run, QString(), rules_.rereadVisual);
        shownAncho_ = s.ancho;
        shownAlto_ = s.alto;
    }
}

PrintSettings TReportDialog::printSettings() const
{
    PrintSettings s = currentPrintSettings(rules_.paper, rules_.run, rules_.usePrinter ? core::implistados : QString(),
                                           rules_.rereadVisual);
    if (rules_.paper == PaperRule::RereadWhenShown && s.papel == 2) {
        s.ancho = shownAncho_;
        s.alto = shownAlto_;
    }
    return s;
}

std::optional<std::pair<QDate, QDate>> TReportDialog::period()
{
    // Without period fields, the period spans from dayZero to 31/12/9999.
    if (!desde_ || !hasta_)
        return std::make_pair(DateField::dayZero(), QDate(9999, 12, 31));
    const auto d = desde_->date();
    // An empty field is not an error here; it arrives as dayZero.
    if (!d) {
        tell(QStringLiteral("La fecha «%1» no es válida.").arg(desde_->text()));
        desde_->setFocus();
        return std::nullopt;
    }
    const auto h = hasta_->date();
    if (!h) {
        tell(QStringLiteral("La fecha «%1» no es válida.").arg(hasta_->text()));
        hasta_->setFocus();
        return std::nullopt;
    }
    return std::make_pair(*d, *h);
}

void TReportDialog::tell(const QString &text)
{
    // With stopDialog false, the caption is the application name, or a fixed name when that is
    // empty.
    const QString caption = rules_.stopDialog ? QStringLiteral("Aviso")
                                              : (QApplication::applicationName().isEmpty() ? QStringLiteral("Kestrova")
                                                                                           : QApplication::applicationName());
    controls::Asker::instance().tell(text, caption, controls::Icon::Information);
}

engine::DataSet *TReportDialog::prepareWithWait(std::unique_ptr<WaitWindow> *keepOpen)
{
    // Created before prepareData, so the window is painted before the work starts.
    auto wait = std::make_unique<WaitWindow>(this);
    try {
        engine::DataSet *ds = prepareData();
        if (ds && !ds->active())
            ds->open();
        // The window is handed over only with data. Otherwise it closes when wait goes out of
        // scope, as it also does on Abort.
        if (ds && keepOpen)
            *keepOpen = std::move(wait);
        return ds;
    } catch (const engine::Abort &) {
        // the handler that aborted already spoke
        return nullptr;
    } catch (const engine::DbError &e) {
        // Closed before the error box so the box is not left under the wait window.
        wait->close();
        controls::Asker::instance().tell(e.message(), QStringLiteral("Aviso"), controls::Icon::Critical);
        return nullptr;
    }
}

bool TReportDialog::imprimirClick()
{
    // some dialogs keep the wait window up until their preview has ended
    std::unique_ptr<WaitWindow> wait;
    engine::DataSet *ds = prepareWithWait(rules_.waitUntilPreviewEnds ? &wait : nullptr);
    if (!ds)
        return false;
    bool empty = true;
    try {
        // Moving to the first record and checking eof tells whether the selection is empty.
        ds->first();
        empty = ds->eof();
    } catch (const engine::Abort &) {
        return false;
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(e.message(), QStringLiteral("Aviso"), controls::Icon::Critical);
        return false;
    }
    if (empty) {
        // The wait window goes first so the empty message is not behind it.
        wait.reset();
        tell(rules_.emptyMessage);
        return false;
    }
    std::unique_ptr<Report> report = createReport();
    // A null report stops with no message; any kept wait window closes when it goes out of scope.
    if (!report)
        return false;
    const PrintSettings settings = printSettings();
    QString error;
    const bool output = outputReport(*report, settings, this, &error);
    // Only a kept wait window is still open here, so it closes after outputReport has run, preview
    // included.
    wait.reset();
    if (!output) {
        // A failure with no error text ends silently.
        if (!error.isEmpty())
            controls::Asker::instance().tell(error, QStringLiteral("Aviso"), controls::Icon::Warning);
        return false;
    }
    return true;
}

bool TReportDialog::exportarClick()
{
    // No keepOpen, so the wait window closes as prepareWithWait returns; unlike printing, there is
    // no empty check.
    engine::DataSet *ds = prepareWithWait();
    if (!ds)
        return false;
    // A null export dataset stops without a message.
    engine::DataSet *out = exportData(ds);
    if (!out)
        return false;
    return exportPrepared(out);
}

// The dialog's title is passed to the export as its caption.
bool TReportDialog::exportPrepared(engine::DataSet *data) { return exportWithDialog(*data, windowTitle(), this); }

} // namespace reports
