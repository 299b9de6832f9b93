// Kestrova: front desk and office of gyms and sports centres.
#include "core/schema/tables.h"
#include "engine/database.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcessEnvironment>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrova"));

    QString home = QProcessEnvironment::systemEnvironment().value(QStringLiteral("KESTROVA_HOME"));
    if (home.isEmpty())
        home = QCoreApplication::applicationDirPath();
    QDir(home).mkpath(QStringLiteral("db"));

    engine::Catalog catalog;
    core::declareTables(catalog);
    std::unique_ptr<engine::Database> db;
    try {
        db = std::make_unique<engine::Database>(
            engine::ConnectionParams::sqlite(home + QStringLiteral("/db/kestrova.sqlite")), &catalog);
        db->ensureSchema();
    } catch (const engine::DbError &e) {
        QMessageBox::critical(nullptr, QStringLiteral("Kestrova"), e.message());
        return 1;
    }

    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Kestrova"));
    w.setCentralWidget(new QLabel(QStringLiteral("Kestrova")));
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
