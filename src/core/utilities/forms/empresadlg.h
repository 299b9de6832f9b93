#pragma once
// `Tempresadlg1`: the centre's data and settings, on seven pages: identity and logo,
// document counters, report templates and list paper, the centre's bank accounts, VAT and
// surcharge rates, the users' messages with their sounds, and the web-publishing settings.
// Edits the single records of PARAMS and paramsi, and the list paper of the program INI
// file (written only by Aceptar). The web passwords live in the secret store.

#include "core/forms/dialog.h"

#include <functional>

class QTreeWidget;
class QTabWidget;
class QLineEdit;

namespace platform {
class SecretStore;
class SoundPlayer;
}
namespace engine {
class DataSet;
}
namespace controls {
class DBEdit;
class DBImage;
class DBGrid;
}

namespace core {

class PapelControls;

class Tempresadlg1 : public TWndDatos {
    Q_OBJECT
public:
    struct Hooks {
        QString iniPath; // the program INI file
        platform::SecretStore *secrets = nullptr;
        platform::SoundPlayer *player = nullptr;
        // A file to open: caption, start folder, filter; empty when none was chosen.
        std::function<QString(const QString &, const QString &, const QString &)> chooseFile;
        // Opens the report generator as a picker (it leaves the layout's file in `selinforme`).
        std::function<void()> pickTemplate;
    };
    explicit Tempresadlg1(const Hooks &hooks, QWidget *parent = nullptr);
    // False when the records could not be put in edit (the user has been told why).
    bool ready() const { return ready_; }

    static QString passwordKey() { return QStringLiteral("internet/password"); }
    static QString ftpPasswordKey() { return QStringLiteral("internet/passftp"); }

    // The template picker of a field (`PfacturaA` ...), the sound choose and play buttons
    // of a message field (`Smf1` ...), and the logo menu.
    void pickTemplate(const QString &field);
    void chooseSound(const QString &field);
    void playSound(const QString &field);
    void cargarImagen();
    void eliminarImagen();
    void showPage(int node);

    // The centre's bank accounts: a new one in the grid, the current one deleted.
    void nuevaCuenta();
    void borrarCuenta();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    controls::DBEdit *edit(const QString &field, QWidget *parent, int maxLength = 0, bool upper = false,
                           engine::DataSet *ds = nullptr); // default: PARAMS
    QWidget *generalPage();
    QWidget *countersPage();
    QWidget *templatesPage();
    QWidget *banksPage();
    QWidget *vatPage();
    QWidget *messagesPage();
    QWidget *internetPage();
    bool aceptar();
    void keepPasswords();

    // A web password: its edit, its key in the secret store, its old column.
    struct Password {
        QLineEdit *edit = nullptr;
        QString key, field, description;
        QString shown;         // what the dialog showed when it opened (or last kept)
        bool inColumn = false; // still in its column from an older version
    };

    Hooks hooks_;
    QTreeWidget *tree_ = nullptr;
    QTabWidget *pc_ = nullptr;
    PapelControls *papel_ = nullptr;
    controls::DBImage *logo_ = nullptr;
    controls::DBGrid *bancos_ = nullptr;
    QLineEdit *password_ = nullptr;
    QLineEdit *passftp_ = nullptr;
    Password passwords_[2];
    QList<QWidget *> firstOfPage_;
    bool ready_ = false;
};

} // namespace core
