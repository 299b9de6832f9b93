#pragma once
// Printing with no printer installed: as Qt's own print dialog does, "Imprimir" offers a
// PDF file in its place, proposed in the program's "exportar" folder under the report's
// name.

#include <QDialog>
#include <QString>

class QLineEdit;

namespace reports {

class Document;

// The question: the file, proposed in the export folder under the report's name, with a
// button to choose another; "Imprimir" and "Cancelar".
class PdfPrintDialog : public QDialog {
    Q_OBJECT
public:
    PdfPrintDialog(const QString &title, QWidget *parent = nullptr);
    QLineEdit *archivo() const { return file_; }
    // The file chosen, with ".pdf" added when it has no extension.
    QString path() const;

private:
    QLineEdit *file_;
};

// Asks for the PDF file and writes the pages to it, then tells the user where they went.
// False when nothing was written: with the reason in error, or with error empty when the
// user cancelled.
bool printToPdfFile(const Document &doc, QString *error = nullptr, QWidget *parent = nullptr);

} // namespace reports
