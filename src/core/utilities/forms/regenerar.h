#pragma once
// `Tdlgregen`: checks and rebuilds the program's tables one at a time or all in a row, on
// a connection of its own while the data module is closed. `Terrorbrw` lists what a
// check found.

#include "engine/database.h"
#include "engine/maintenance.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace platform {
class EngineConfig;
}

namespace core {

class Terrorbrw : public QDialog {
    Q_OBJECT
public:
    explicit Terrorbrw(const QList<engine::TableProblem> &problems, QWidget *parent = nullptr);
};

class Tdlgregen : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        engine::ConnectionParams connection;  // the program's database
        const engine::Catalog *catalog = nullptr;
        QString workFolder;                   // the program's "temp" folder
        platform::EngineConfig *engineConfig = nullptr; // keeps the "dbregen" alias
        std::function<QString(const QString &start)> chooseFolder;
        // The error viewer (default: `Terrorbrw`, modal).
        std::function<void(const QList<engine::TableProblem> &)> showErrors;
    };
    explicit Tdlgregen(const Hooks &hooks, QWidget *parent = nullptr);
    ~Tdlgregen() override;

    void chooseTable(const QString &table);
    void verificar();
    void reconstruir();
    void verificarTodo();
    void reconstruirTodo();
    void seleccionarCarpeta();
    QString message() const;

private:
    bool connectTo(const engine::ConnectionParams &params);
    void resetProgress();
    void progress(engine::Phase phase, int percent);
    QProgressBar *bar(const char *name);
    bool verifyCurrent();
    bool rebuildCurrent(QStringList *summary);

    Hooks hooks_;
    engine::ConnectionParams params_;
    std::unique_ptr<engine::Database> db_;
    std::unique_ptr<engine::TableMaintenance> maint_;
    QLineEdit *dir_ = nullptr;
    QPushButton *seldir_ = nullptr;
    QComboBox *tables_ = nullptr;
    QLineEdit *location_ = nullptr;
    QProgressBar *overall_ = nullptr;
    QProgressBar *bars_[4] = {};
    QList<QLabel *> facts_;
    QLabel *message_ = nullptr;
    QPushButton *verificar_ = nullptr;
    QPushButton *reconstruir_ = nullptr;
};

} // namespace core
