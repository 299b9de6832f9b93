#pragma once
// The four code tables that classify members: member types, profession types, sign-up
// and withdrawal reasons. One browse window and one dialog serve all four.

#include "core/forms/browse.h"
#include "core/forms/dialog.h"

namespace members {

struct CodeTable {
    const char *browseClass;
    const char *dialogClass;
    const char *caption;
    const char *dataset; // of the data module
    double *picked;
    const char *nameIndex = "INOMBRE";
    const char *badCode = "Código no válido"; // a code 0 left in the dialog
    int codeWidth = 0;                         // characters the code edit takes (0: the field's)
};
// The four tables.
const QList<CodeTable> &codeTables();

class Tbrwcodigos : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwcodigos(const CodeTable &table, QWidget *parent = nullptr);
};

class Tdlgcodigos : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgcodigos(const CodeTable &table, QWidget *parent = nullptr);
};

// Registers the four browse windows (pickers included), dialogs and menu entries.
void registerCodeTables();
// Registers one code table's browse window, dialog and menu entry.
void registerCodeTable(const CodeTable &table);

} // namespace members
