#pragma once
// The member dialog ("Socios"): identity, contact and personal data, the photograph, the
// activities with their fee, the payment and bank data and the coded lookups; walking
// through members without leaving it. Aceptar saves the member, the barcode counter and
// the group rows together.

#include "core/forms/dialog.h"
#include "members/forms/fotobox.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace controls {
class DBRadioGroup;
}

namespace members {

class HistoriaSocio;


class Tdlgalum1 : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgalum1(QWidget *parent = nullptr);
    ~Tdlgalum1() override;

    // The open-picture dialog; tests put their own chooser here.
    static std::function<QString(QWidget *)> &pictureChooser();

    bool checkKey() override;
    void vbarrasExit();
    void Cargaimagen1Click();
    void bborrarClick();
    void bpegarClick();
    void ScanBtnClick();
    void ZoomEditChange();
    void vpagoClick(int item);
    void vfpagoClick(int item);
    void inicialClick();
    void banteriorClick();
    void bproximoClick();
    void finalClick();
    void bentiClick();

    FotoBox *foto1() const { return foto1_; }
    FotoBox *currentBox() const { return current_; }
    QString pendingPhoto() const { return pendingPhoto_; }

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    QWidget *generalPage();
    void loadPhoto();
    void rememberGroups();
    void dropPendingPhoto();
    void walk(int how);
    void setFee(double fee);
    void showIban();
    // The account typed since the last check: a wrong one is told, and the user corrects
    // it (false, the focus on it) or keeps it (true).
    bool checkBank();

    HistoriaSocio *historia_ = nullptr;
    FotoBox *foto1_ = nullptr;
    QPointer<FotoBox> current_;
    QLineEdit *vcodigo_ = nullptr, *vnombre_ = nullptr, *vbarras_ = nullptr, *vfoto1_ = nullptr;
    QLineEdit *zoomEdit_ = nullptr, *vnif_ = nullptr;
    QSpinBox *zoomUpDown_ = nullptr;
    QTabWidget *pc1_ = nullptr;
    controls::DBRadioGroup *vpago_ = nullptr, *vfpago_ = nullptr;
    double groupsBefore_[4] = {0, 0, 0, 0};
    QList<QLineEdit *> bankEdits_; // entity, office, check digits, account
    QLabel *viban_ = nullptr;
    bool bankDirty_ = false;
    QString pendingPhoto_;
    bool shownOnce_ = false;
};

} // namespace members
