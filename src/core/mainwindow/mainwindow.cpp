/*
 * Builds and runs the main window. It holds a child-window area with a centred wallpaper, a menu
 * bar built from menuEntries(), a right-hand side bar built from sideGroups(), and a status bar
 * with contact links and lock-key indicators. Program-specific work comes through the Hooks
 * callbacks, and each one is checked for null before it is called. Menu and side-bar actions are
 * enabled by updateEntries from the Screens registry, and runEntry dispatches each entry by its
 * OpenHow. A timer refreshes the tables every three minutes. Closing asks for confirmation unless
 * startup failed.
 */
#include "mainwindow.h"

#include "keyboardrules.h"
#include "screens.h"
#include "controls/asker.h"
#include "core/forms/delante.h"
#include "platform/settingsfiles.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSessionManager>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QFileInfo>

namespace core {

namespace {

// The menu bar's titles as the keyboard reaches them: a title marked by Alt alone or F10
// is drawn marked, as an open one is (some styles mark a title only while its menu is
// down, and the person would not see where the arrows stand).
class MenuBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // A title that is selected but not pressed is drawn from a copy of the option with Sunken
        // added, so the style draws it marked without changing the caller's option.
        if (element == CE_MenuBarItem && (option->state & State_Selected) && !(option->state & State_Sunken)) {
            if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
                QStyleOptionMenuItem marked(*item);
                marked.state |= State_Sunken;
                QProxyStyle::drawControl(element, &marked, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

void WallpaperArea::setWallpaper(const QPixmap &p)
{
    wallpaper_ = p;
    // The viewport is repainted so the new picture shows without waiting for another paint.
    viewport()->update();
}

void WallpaperArea::paintEvent(QPaintEvent *e)
{
    QMdiArea::paintEvent(e);
    if (wallpaper_.isNull())
        return;
    QPainter p(viewport());
    const QRect r = viewport()->rect();
    // The picture is drawn centred over the area's own background. Example: in an 800x600 viewport
    // a 640x480 picture starts at (80,60); a larger picture gets negative offsets and is cut on
    // every side.
    p.drawPixmap((r.width() - wallpaper_.width()) / 2, (r.height() - wallpaper_.height()) / 2, wallpaper_);
}

Twndprincipal::Twndprincipal(const Hooks &hooks, QWidget *parent) : QMainWindow(parent), hooks_(hooks)
{
    setObjectName(QStringLiteral("wndprincipal"));
    setWindowTitle(QStringLiteral("Kestrova"));
    resize(1024, 738);

    area_ = new WallpaperArea(this);
    area_->setObjectName(QStringLiteral("MDIWallpaper1"));
    area_->setBackground(palette().color(QPalette::Dark));
    setCentralWidget(area_);
    // The child-window area lays minimised windows out along its bottom edge by itself.

    if (hooks_.compruebaalias && !hooks_.compruebaalias()) {
        controls::Asker::instance().tell(QStringLiteral("Error en comprobación de Alias"), QStringLiteral("Kestrova"),
                                         controls::Icon::Information);
        // failed_ makes closeEvent skip its question. The quit is queued, so it runs once the
        // event loop starts rather than inside the constructor.
        failed_ = true;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

    // Without program-wide flags, the window's own members are used, so KeyboardRules always has
    // flags to refer to for its whole life.
    bool *enter = hooks_.pulsoenter ? hooks_.pulsoenter : &localEnter_;
    bool *escape = hooks_.pulsoescape ? hooks_.pulsoescape : &localEscape_;
    keys_ = new KeyboardRules(*enter, *escape, this);
    keys_->onF1 = hooks_.onF1;
    keys_->install();
    // a dialog opened from any window comes up in front of it
    delanteSiempre(this);

    // only a file of data: a named pipe or a device would keep the reader waiting
    const QString wallFile = hooks_.programFolder + QStringLiteral("/bmp/fondo800x600.bmp");
    // A missing or non-file path gives a null pixmap, and the area keeps its plain background.
    const QPixmap wall = QFileInfo(wallFile).isFile() ? QPixmap(wallFile) : QPixmap();
    if (!wall.isNull())
        area_->setWallpaper(wall);

    if (hooks_.readSmsSettings)
        hooks_.readSmsSettings();

    buildMenu();
    buildSideBar();
    buildStatusBar();
    // updateEntries runs again here because buildMenu ran it before the side-bar actions existed;
    // the side items take their state from the menu actions.
    updateEntries();

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    // 180000 ms is three minutes.
    timer_->setInterval(180000);
    connect(timer_, &QTimer::timeout, this, [this] {
        // a refresh whose error message is still open lets the next ticks go by, so the
        // messages never pile up
        if (!hooks_.refrescartablas || refreshing_)
            return;
        refreshing_ = true;
        try {
            hooks_.refrescartablas();
        } catch (...) {
            // The flag is cleared before the error is passed on, so one failed refresh does not
            // block every later tick.
            refreshing_ = false;
            throw;
        }
        refreshing_ = false;
    });
    timer_->start();

    connect(qApp, &QGuiApplication::commitDataRequest, this, &Twndprincipal::onCommitData);
}

Twndprincipal::~Twndprincipal() = default;

void Twndprincipal::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("RxMainMenu1"));
    auto *barStyle = new MenuBarStyle;
    barStyle->setParent(bar);
    bar->setStyle(barStyle);
    QHash<QString, QMenu *> menus;
    // Menu titles take the first letter not yet taken at their level as the letter that opens
    // them with Alt ("&Ficheros", "C&aja diaria").
    QHash<QObject *, QString> taken;
    // Letters are tracked separately for the bar and for each menu. Example: "Ficheros" becomes
    // "&Ficheros"; a later "Fondos" at the same level finds "f" taken and becomes "F&ondos". A
    // title whose letters are all taken stays as it is.
    auto mnemonic = [&](QObject *level, const QString &title) {
        QString &used = taken[level];
        for (int i = 0; i < title.size(); ++i) {
            const QChar c = title.at(i).toLower();
            if (c.isLetter() && !used.contains(c)) {
                used += c;
                return QString(title).insert(i, QLatin1Char('&'));
            }
        }
        return title;
    };
    // A path such as "Ficheros/Listados" first creates or reuses "Ficheros", then adds "Listados"
    // inside it. Each path is built once and cached.
    std::function<QMenu *(const QString &)> menuFor = [&](const QString &path) -> QMenu * {
        if (menus.contains(path))
            return menus.value(path);
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        QMenu *m;
        if (slash < 0) {
            m = bar->addMenu(mnemonic(bar, path));
        } else {
            QMenu *parent = menuFor(path.left(slash));
            m = parent->addMenu(mnemonic(parent, path.mid(slash + 1)));
        }
        menus.insert(path, m);
        return m;
    };
    for (const MenuEntry &e : menuEntries()) {
        if (e.how == OpenHow::Separator) {
            menuFor(e.path)->addSeparator();
            continue;
        }
        QAction *a;
        // An entry with no path becomes an action directly on the bar and gets a mnemonic. Entries
        // inside menus keep their caption unchanged.
        if (e.path.isEmpty())
            a = bar->addAction(mnemonic(bar, e.caption));
        else
            a = menuFor(e.path)->addAction(e.caption);
        const MenuEntry entry = e;
        connect(a, &QAction::triggered, this, [this, entry] { runEntry(entry); });
        // Actions are keyed by caption; with two equal captions, the later one replaces the
        // earlier in the map.
        actions_.insert(e.caption, a);
    }
    updateEntries();
    // F10 reaches the menu bar as Alt pressed and released alone does: the first title is
    // marked and the arrows and Enter walk on from there.
    auto *f10 = new QAction(this);
    // Pressing F10 sends an Alt press and release to the focus widget, or to the window when
    // nothing has focus.
    f10->setShortcut(Qt::Key_F10);
    f10->setShortcutContext(Qt::WindowShortcut);
    connect(f10, &QAction::triggered, this, [this] {
        QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(this);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QApplication::sendEvent(to, &press);
        QApplication::sendEvent(to, &release);
    });
    addAction(f10);
}

void Twndprincipal::buildSideBar()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sbxWinXPBar"));
    scroll->setFixedWidth(171);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    side_ = new QWidget;
    side_->setObjectName(QStringLiteral("sidebar"));
    side_->setAutoFillBackground(true);
    QPalette pal = side_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    side_->setPalette(pal);
    auto *lay = new QVBoxLayout(side_);
    lay->setContentsMargins(4, 4, 4, 4);
    auto *radio = new QActionGroup(side_);
    for (const SideGroup &g : sideGroups()) {
        auto *head = new QToolButton;
        head->setText(g.caption);
        head->setCheckable(true);
        head->setChecked(true);
        head->setToolButtonStyle(Qt::ToolButtonTextOnly);
        head->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont f = head->font();
        f.setBold(true);
        head->setFont(f);
        lay->addWidget(head);
        auto *box = new QWidget;
        auto *bl = new QVBoxLayout(box);
        bl->setContentsMargins(8, 0, 0, 6);
        bl->setSpacing(1);
        for (const auto &item : g.items) {
            auto *b = new QToolButton;
            b->setAutoRaise(true);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            b->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding-left: 2px; }"));
            auto *a = new QAction(item.first, b);
            const QString target = item.second;
            // The three items Socio, Actividades and Grupos under Ficheros share one action group,
            // so checking one unchecks the others.
            const bool radioItem = g.caption == QLatin1String("Ficheros")
                                   && (item.first == QLatin1String("Socio") || item.first == QLatin1String("Actividades")
                                       || item.first == QLatin1String("Grupos"));
            if (radioItem) {
                a->setCheckable(true);
                radio->addAction(a);
            }
            connect(a, &QAction::triggered, this, [this, target] {
                // A target starting with "@" opens that screen class directly; any other target
                // runs the menu entry with that caption; an empty target does nothing.
                if (target.isEmpty())
                    return;
                if (target.startsWith(QLatin1Char('@')))
                    Screens::instance().open(target.mid(1));
                else
                    runEntry(target);
            });
            sideActions_.append({a, target});
            b->setDefaultAction(a);
            bl->addWidget(b);
        }
        lay->addWidget(box);
        connect(head, &QToolButton::toggled, box, &QWidget::setVisible);
    }
    lay->addStretch(1);
    scroll->setWidget(side_);
    // 171 pixels as designed, wider when a caption would be cut with the system's font (the
    // vertical scroll bar of a 768-pixel-high screen counted in)
    const int need = side_->sizeHint().width() + scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll)
                     + 2 * scroll->frameWidth();
    // Example: a content hint of 150 plus a 17-pixel scroll bar and no frame gives 167, so 171 is
    // kept; a need of 190 widens the bar to 190.
    scroll->setFixedWidth(std::max(171, need));
    auto *dock = new QWidget;
    auto *dl = new QVBoxLayout(dock);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(scroll);
    // the side bar stands on the right edge of the frame
    auto *central = new QWidget;
    auto *hl = new QHBoxLayout(central);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(0);
    // Taking the area out first keeps it alive: setCentralWidget would otherwise delete it along
    // with the old central widget, before it moves into the new row.
    takeCentralWidget();
    hl->addWidget(area_, 1);
    hl->addWidget(dock);
    setCentralWidget(central);
}

void Twndprincipal::buildStatusBar()
{
    QStatusBar *sb = statusBar();
    sb->setObjectName(QStringLiteral("barra"));
    auto add = [&](const QString &text, int width, const QString &name) {
        auto *l = new QLabel(text);
        l->setObjectName(name);
        l->setMinimumWidth(width);
        sb->addWidget(l);
        return l;
    };
    // the indicators are greyed while their key is off
    caps_ = add(QStringLiteral("Bloq Mayús"), 65, QStringLiteral("caps"));
    num_ = add(QStringLiteral("Bloq Num"), 65, QStringLiteral("num"));
    const QString hint = QStringLiteral("Visite la página web de la aplicación para obtener información de ultima hora...");
    const QString web = hooks_.web.trimmed();
    if (!web.isEmpty()) {
        const QString url = platform::supportWebUrl(web).toString();
        // The address and the text are both HTML-escaped before they go into the link markup.
        QLabel *l = add(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), web.toHtmlEscaped()), 175,
                        QStringLiteral("lweb"));
        l->setOpenExternalLinks(true);
        l->setToolTip(hint);
        l->setCursor(Qt::PointingHandCursor);
    }
    const QString mail = hooks_.email.trimmed();
    if (!mail.isEmpty()) {
        QLabel *l = add(QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(mail.toHtmlEscaped()), 150,
                        QStringLiteral("lmail"));
        l->setOpenExternalLinks(true);
        l->setToolTip(hint);
        l->setCursor(Qt::PointingHandCursor);
    }
    const QString phone = hooks_.telefono.trimmed();
    if (!phone.isEmpty()) {
        QLabel *l = add(phone, 175, QStringLiteral("telefono"));
        // Plain text keeps the number from being read as markup.
        l->setTextFormat(Qt::PlainText);
    }
    if (hooks_.databasePlace) {
        auto *l = new QLabel(QStringLiteral("Base de datos: ") + hooks_.databasePlace());
        l->setObjectName(QStringLiteral("lmotor"));
        l->setTextFormat(Qt::PlainText);
        sb->addPermanentWidget(l);
    }
    // The first update runs straight away, so the indicators are right before the first 300 ms
    // tick. With no hook, or no reading, both stay greyed.
    updateLockKeys();
    lockTimer_ = new QTimer(this);
    lockTimer_->setInterval(300);
    connect(lockTimer_, &QTimer::timeout, this, &Twndprincipal::updateLockKeys);
    lockTimer_->start();
}

void Twndprincipal::updateLockKeys()
{
    const std::optional<platform::LockKeys> k = hooks_.lockKeys ? hooks_.lockKeys() : std::nullopt;
    caps_->setEnabled(k && k->capsLock);
    num_->setEnabled(k && k->numLock);
}

QAction *Twndprincipal::menuAction(const QString &caption) const { return actions_.value(caption); }

void Twndprincipal::updateEntries()
{
    for (const MenuEntry &e : menuEntries()) {
        QAction *a = actions_.value(e.caption);
        if (!a)
            continue;
        switch (e.how) {
        case OpenHow::Browse:
        case OpenHow::Dialog:
        case OpenHow::Modal:
        case OpenHow::Form:
            // Screen entries are usable only when their target class is registered. Shell and
            // Close entries stay enabled; separators have no action in the map.
            a->setEnabled(Screens::instance().has(e.target));
            break;
        case OpenHow::Nothing:
            a->setEnabled(false); // an entry without an action
            break;
        default:
            a->setEnabled(true);
        }
    }
    // a side-bar item is usable when what it runs is
    for (const auto &[a, target] : sideActions_) {
        if (target.isEmpty())
            a->setEnabled(false);
        else if (target.startsWith(QLatin1Char('@')))
            a->setEnabled(Screens::instance().has(target.mid(1)));
        else if (QAction *m = actions_.value(target))
            a->setEnabled(m->isEnabled());
    }
}

void Twndprincipal::runEntry(const QString &caption)
{
    if (const MenuEntry *e = findMenuEntry(caption))
        runEntry(*e);
}

void Twndprincipal::runEntry(const MenuEntry &e)
{
    switch (e.how) {
    case OpenHow::Browse:
    case OpenHow::Dialog:
    case OpenHow::Modal:
    case OpenHow::Form:
        Screens::instance().open(e.target);
        break;
    case OpenHow::Shell:
        if (hooks_.shellOpen) {
            const QString message = hooks_.shellOpen(e.target);
            // A non-empty text from the shell hook is shown as a warning.
            if (!message.isEmpty())
                controls::Asker::instance().tell(message, QStringLiteral("Kestrova"), controls::Icon::Warning);
        }
        break;
    case OpenHow::Close:
        close();
        break;
    case OpenHow::Nothing:
    case OpenHow::Separator:
        break;
    }
}

void Twndprincipal::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (shown_)
        return;
    // The checks below run on the first show only. A screen narrower than 1024 pixels quits before
    // the print and style settings are loaded.
    shown_ = true;
    if (hooks_.checkResolution) {
        const QScreen *s = screen();
        if (s && s->geometry().width() < 1024) {
            controls::Asker::instance().tell(QStringLiteral(" Es necesario cambiar la resolución a 1.024 x 768 "),
                                             QStringLiteral("Kestrova"), controls::Icon::Information);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return;
        }
    }
    if (hooks_.loadPrintSettings)
        hooks_.loadPrintSettings();
    if (hooks_.leeestilo)
        hooks_.leeestilo();
}

void Twndprincipal::closeEvent(QCloseEvent *e)
{
    if (failed_) {
        e->accept();
        return;
    }
    const controls::Button b = controls::Asker::instance().ask(
        QStringLiteral("¿Terminar ahora la ejecución de la aplicación?"), QStringLiteral("Atención"),
        controls::Icon::Question, {controls::Button::Yes, controls::Button::No}, controls::Button::Yes);
    if (b == controls::Button::Yes) {
        // Child windows are closed before the main window accepts the close. Yes is the default
        // answer.
        area_->closeAllSubWindows();
        e->accept();
    } else {
        e->ignore();
    }
}

void Twndprincipal::onCommitData(QSessionManager &manager)
{
    // The desktop asks to end the session: refuse while the program runs.
    if (manager.allowsInteraction()) {
        controls::Asker::instance().tell(QStringLiteral(" Debe salir de Kestrova antes de apagar el sistema "), QString(),
                                         controls::Icon::Information);
        // The session manager is released once the message has been shown. The shutdown request is
        // cancelled in every case.
        manager.release();
    }
    manager.cancel();
}

} // namespace core
