#pragma once
// Letters to members: the kind of data source, the conditions that choose the members, the
// template (a file in the documents folder) and "Vista preliminar", which merges and opens
// the letters. Progress shows the merge's status texts.

#include "comms/mailmerge.h"
#include "comms/mergeselection.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace comms {

class Tcombinarworddlg : public QDialog {
    Q_OBJECT
public:
    explicit Tcombinarworddlg(QWidget *parent = nullptr);

    QListWidget *lbxDataSource = nullptr, *lcampos = nullptr;
    QTableWidget *condiciones = nullptr;
    QComboBox *campo = nullptr, *operador = nullptr;
    QLineEdit *valor = nullptr, *Edit1 = nullptr;
    QPushButton *banadir = nullptr, *bquitar = nullptr, *bplantilla = nullptr, *bvista = nullptr, *bsalir = nullptr;
    QLabel *estado = nullptr;

    QList<MergeCondition> conditions() const;
    void setConditions(const QList<MergeCondition> &c);
    void banadirClick();
    void bquitarClick();
    void bplantillaClick();
    // Merges; returns the letters' path, or empty when a message was shown instead.
    QString bvistaClick();

private:
    MailMerge merge_;
};

void registerMailMerge();

} // namespace comms
