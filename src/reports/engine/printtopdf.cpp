/*
 * Prints a report to a PDF file when no printer is installed. PdfPrintDialog proposes a file in
 * the export folder, named from the report's title, and lets the user type another path or browse
 * for one; path() turns what was typed into an absolute name with a ".pdf" extension.
 * printToPdfFile runs that dialog, creates the folder, has the Document write the file and then
 * tells the user where it went. An empty error after a false result marks a cancel.
 */
#include "printtopdf.h"

#include "controls/asker.h"
#include "exportarpdf.h"
#include "report.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace reports {

namespace {

// The report's title as a file name: letters, digits and "-" kept, the rest "_".
QString fileNameFor(const QString &title)
{
    // A blank or all-space title falls back to "informe". Every character that is not a letter,
    // digit or "-" becomes "_", so "Ventas 2/3" gives "Ventas_2_3.pdf"; accented letters are kept,
    // as they count as letters.
    QString base = title.trimmed().isEmpty() ? QStringLiteral("informe") : title.trimmed();
    for (QChar &c : base)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return base + QStringLiteral(".pdf");
}

} // namespace

// With no parent given, the window active at the time becomes the parent, so the question opens
// over it.
PdfPrintDialog::PdfPrintDialog(const QString &title, QWidget *parent)
    : QDialog(parent ? parent : QApplication::activeWindow())
{
    setObjectName(QStringLiteral("imprimirpdf"));
    setWindowTitle(QStringLiteral("Imprimir"));
    auto *form = new QFormLayout(this);
    auto *aviso = new QLabel(QStringLiteral("No hay ninguna impresora instalada. El informe se puede imprimir en un "
                                            "archivo PDF."),
                             this);
    aviso->setWordWrap(true);
    form->addRow(aviso);
    // The proposal joins the export folder and the name derived from the title.
    file_ = new QLineEdit(QDir(exportFolder()).filePath(fileNameFor(title)), this);
    file_->setObjectName(QStringLiteral("archivo"));
    file_->setMinimumWidth(360);
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("examinar"));
    auto *row = new QHBoxLayout;
    row->addWidget(file_, 1);
    row->addWidget(browse);
    form->addRow(QStringLiteral("Archivo PDF"), row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Imprimir"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    form->addRow(buttons);
    // Browsing starts at the path already typed; cancelling the file dialog returns an empty
    // string and leaves the field unchanged.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString p = QFileDialog::getSaveFileName(this, QStringLiteral("Imprimir en"), file_->text(),
                                                       QStringLiteral("Archivos PDF (*.pdf)"));
        if (!p.isEmpty())
            file_->setText(p);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The proposal is selected so that typing replaces it outright.
    file_->setFocus();
    file_->selectAll();
}

QString PdfPrintDialog::path() const
{
    // A blank field gives an empty path, which printToPdfFile treats as a cancel.
    const QString typed = file_->text().trimmed();
    if (typed.isEmpty())
        return QString();
    // A relative name is resolved against the current working directory.
    QString p = QFileInfo(typed).absoluteFilePath();
    // ".pdf" is added only when there is no extension at all: "resumen" becomes "resumen.pdf",
    // while "resumen.txt" is kept as typed.
    if (QFileInfo(p).suffix().isEmpty())
        p += QStringLiteral(".pdf");
    return p;
}

bool printToPdfFile(const Document &doc, QString *error, QWidget *parent)
{
    // Cleared first, so that false with an empty error always means the user gave up.
    if (error)
        error->clear();
    PdfPrintDialog dlg(doc.title, parent);
    if (dlg.exec() != QDialog::Accepted || dlg.path().isEmpty())
        return false;
    const QString path = dlg.path();
    // mkpath also succeeds when the folder already exists; it fails only when the folder cannot be
    // made.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("No se puede crear la carpeta «%1».").arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        return false;
    }
    // A write failure returns false with whatever writePdf put in error, and the user is told
    // nothing here.
    if (!doc.writePdf(path, error))
        return false;
    controls::Asker::instance().tell(QStringLiteral("Informe impreso en el archivo %1").arg(QDir::toNativeSeparators(path)),
                                     QStringLiteral("Imprimir"), controls::Icon::Information);
    return true;
}

} // namespace reports
