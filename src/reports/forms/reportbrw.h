#pragma once
// The report generator's browser: the layouts kept as files in the "report" folder,
// indexed with their titles in listados. Preview, print, delete (the file first, the row
// only when the file went), rebuild the index from the folder, and pick a layout for the
// company settings (its file name in selinforme). Creating and editing layouts belong to
// the designer, which is not part of the program yet: "Nuevo" and "Editar" are disabled.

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

protected:
    void titleClick(int column, const QString &field) override;

private:
    bool runCurrent(bool preview);
    QString folder_;
};

// Registers the window with the browse windows (pick mode included) and the menu.
void registerReportBrowser();

} // namespace reports
