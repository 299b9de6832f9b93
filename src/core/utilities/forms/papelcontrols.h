#pragma once
// The list-paper controls of the settings dialogs: `papell` (A4, Letter, custom) with the
// width and height edits `anchol` and `altol`, enabled only for a custom paper.

#include "core/utilities/printsettings.h"

#include <QObject>

class QComboBox;
class QLineEdit;
class QWidget;
class QFormLayout;

namespace core {

class PapelControls : public QObject {
    Q_OBJECT
public:
    // The paper list is labelled `label`; Letter is shown as letterWidth x letterHeight (the
    // two dialogs have always differed).
    PapelControls(QWidget *parent, QFormLayout *form, const QString &label, const QString &letterWidth,
                  const QString &letterHeight);
    void set(const PapelListados &p);
    PapelListados value() const;
    QComboBox *papell() const { return papell_; }
    QLineEdit *anchol() const { return anchol_; }

private:
    void onPaper();

    QComboBox *papell_ = nullptr;
    QLineEdit *anchol_ = nullptr;
    QLineEdit *altol_ = nullptr;
    QString letterWidth_, letterHeight_;
};

} // namespace core
