#pragma once
// The main window: the frame of every browse window, the menus and side bar, the status
// bar, the program-wide keyboard rules and the three-minute refresh of the tables.

#include "menutable.h"
#include "platform/lockkeys.h"

#include <QHash>
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <functional>
#include <optional>

class QTimer;
class QLabel;
class QSessionManager;

namespace core {

class KeyboardRules;

// The child-window area, with the wallpaper centred.
class WallpaperArea : public QMdiArea {
    Q_OBJECT
public:
    using QMdiArea::QMdiArea;
    void setWallpaper(const QPixmap &p);
    const QPixmap &wallpaper() const { return wallpaper_; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QPixmap wallpaper_;
};

class Twndprincipal : public QMainWindow {
    Q_OBJECT
public:
    struct Hooks {
        QString programFolder;
        std::function<bool()> compruebaalias;    // checks or creates the alias; false: cannot
        std::function<void()> readSmsSettings;   // the SMS gateway settings
        std::function<void()> loadPrintSettings; // print and ticket-printer settings, ticket port
        std::function<void()> leeestilo;
        std::function<void()> refrescartablas;   // every three minutes
        // Outside program or file of the program folder; returns the message for the user
        // when it cannot be started or opened (empty: done).
        std::function<QString(const QString &)> shellOpen;
        // Where the database is ("local", or server and database), shown on the status bar.
        std::function<QString()> databasePlace;
        // Support contacts shown on the status bar; an empty one leaves its panel out.
        QString web, email, telefono;
        // The Caps Lock and Num Lock state; null or nullopt: not known here.
        std::function<std::optional<platform::LockKeys>()> lockKeys;
        std::function<void()> onF1;              // the euro converter
        bool *pulsoenter = nullptr;
        bool *pulsoescape = nullptr;
        bool checkResolution = true;
    };

    explicit Twndprincipal(const Hooks &hooks, QWidget *parent = nullptr);
    ~Twndprincipal() override;

    WallpaperArea *mdiArea() const { return area_; }
    // The action of the menu entry with this caption (nullptr when none).
    QAction *menuAction(const QString &caption) const;
    QWidget *sideBar() const { return side_; }
    // Enables the entries whose screens are registered.
    void updateEntries();
    // Runs what the menu entry with this caption does.
    void runEntry(const QString &caption);
    QTimer *refreshTimer() const { return timer_; }
    // Reads the Caps Lock and Num Lock state again (a timer does it while the window lives).
    void updateLockKeys();
    // True when creation failed (alias): the program must end.
    bool failed() const { return failed_; }

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void buildMenu();
    void buildSideBar();
    void buildStatusBar();
    void runEntry(const MenuEntry &e);
    void onCommitData(QSessionManager &manager);

    Hooks hooks_;
    WallpaperArea *area_ = nullptr;
    QWidget *side_ = nullptr;
    QTimer *timer_ = nullptr;
    KeyboardRules *keys_ = nullptr;
    QHash<QString, QAction *> actions_;
    QList<QPair<QAction *, QString>> sideActions_; // side-bar item and the menu entry it runs
    QLabel *caps_ = nullptr;
    QLabel *num_ = nullptr;
    QTimer *lockTimer_ = nullptr;
    bool refreshing_ = false;
    bool shown_ = false;
    bool failed_ = false;
    bool localEnter_ = false;
    bool localEscape_ = false;
};

} // namespace core
