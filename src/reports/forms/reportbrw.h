#pragma once
// The report generator's browser: the layouts kept as files in the "report" folder,
// indexed with their titles in listados. Preview, print, delete (the file first, the row
// only when the file went), rebuild the index from the folder, and pick a layout for the
// company settings (its file name in selinforme). "Nuevo" and "Editar" run the designer and
// list the layout it saved.

#include "core/forms/brwstd.h"

namespace reports {

class Tbrwreport : public core::Tbrwstd {
    Q_OBJECT
public:
    explicit Tbrwreport(QWidget *parent = nullptr);

    QString folder() const { return folder_; }

    void indiceClick() override;
    void nuevoClick() override;
    void editarClick() override;
    void borrarClick() override;
    void DBGrid1DblClick() override;

    // "Vista previa informe": previews the current layout (per the print settings' printer
    // of documents); "No existe informe" on an empty list.
    void previaClick();
    // Prints the current layout on the printer of documents.
    void imprimirClick();
    // "Procesar carpeta informe": the index rebuilt from the layout files present.
    void bprocesarClick();
    // The full name of the file the designer saved last (empty: nothing saved).
    QString savedName() const { return savedName_; }

protected:
    void titleClick(int column, const QString &field) override;

private:
    bool runCurrent(bool preview);
    // The row of a layout the designer saved; edited: the name of the layout opened.
    void recordLayout(const QString &name, const QString &edited);
    QString savedName_;
    QString folder_;
};

// Registers the window with the browse windows (pick mode included) and the menu.
void registerReportBrowser();

} // namespace reports
