#include "aboutform.h"

#include "platform/inifile.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#ifndef KESTROVA_VERSION
#define KESTROVA_VERSION ""
#endif

namespace core {

namespace {

// The credits panel: a vertical gradient from silver to grey while the credits run.
class CreditsPanel : public QWidget {
public:
    using QWidget::QWidget;
    bool running = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (!running) {
            p.fillRect(rect(), palette().window());
            return;
        }
        const int steps = 64;
        const QColor top(0xC0, 0xC0, 0xC0), bottom(0x80, 0x80, 0x80);
        for (int i = 0; i < steps; ++i) {
            const int y0 = height() - (i + 1) * height() / steps, y1 = height() - i * height() / steps;
            const double f = double(i) / (steps - 1);
            const QColor c(int(bottom.red() + (top.red() - bottom.red()) * f),
                           int(bottom.green() + (top.green() - bottom.green()) * f),
                           int(bottom.blue() + (top.blue() - bottom.blue()) * f));
            p.fillRect(0, y0, width(), y1 - y0, c);
        }
    }
};

QString versionText(const QString &v)
{
    if (v.isEmpty())
        return QString();
    QStringList parts = v.split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    return QStringLiteral(" Versión ") + parts.mid(0, 4).join(QLatin1Char('.'));
}

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

AboutInfo aboutInfo(const QString &iniPath)
{
    AboutInfo a;
    a.version = QStringLiteral(KESTROVA_VERSION);
    a.executable = QCoreApplication::applicationFilePath();
    const platform::IniFile ini(iniPath);
    const QString s = QStringLiteral("Acerca de");
    a.web = ini.readString(s, QStringLiteral("Web"), QStringLiteral("https://www.kestrova.es"));
    a.email = ini.readString(s, QStringLiteral("Email"), QStringLiteral("soporte@kestrova.es"));
    a.telefono = ini.readString(s, QStringLiteral("Telefono"), QStringLiteral("900 100 200"));
    return a;
}

TAboutForm::TAboutForm(const AboutInfo &info, QWidget *parent) : QDialog(parent), info_(info)
{
    setObjectName(QStringLiteral("TAboutForm"));
    setWindowTitle(QStringLiteral("Acerca de Kestrova"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *outer = new QVBoxLayout(this);
    auto *panel = new CreditsPanel(this);
    panel_ = panel;
    panel_->setObjectName(QStringLiteral("SecretPanel1"));
    panel_->installEventFilter(this);
    outer->addWidget(panel_);
    auto *lay = new QVBoxLayout(panel_);

    auto *icon = label(QStringLiteral("AppIcon"), QString(), panel_);
    icon->setPixmap(qApp->windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48)
                                                : qApp->windowIcon().pixmap(48));
    icon->setToolTip(QStringLiteral("Haga doble click aquí para saber mas sobre este producto..."));
    icon->setCursor(Qt::PointingHandCursor);
    icon->installEventFilter(this);
    lay->addWidget(icon);
    auto *web = label(QStringLiteral("WebLabel"), QStringLiteral("Kestrova\nGestión de gimnasios y centros deportivos"), panel_);
    web->setWordWrap(true);
    web->setCursor(Qt::PointingHandCursor);
    web->installEventFilter(this);
    lay->addWidget(web);
    lay->addWidget(label(QStringLiteral("Label1"), versionText(info.version), panel_));
    const QFileInfo exe(info.executable);
    lay->addWidget(label(QStringLiteral("Label7"),
                         exe.exists() ? QStringLiteral("Fecha del ejecutable:  ")
                                            + QLocale().toString(exe.lastModified().date(), QLocale::ShortFormat)
                                      : QString(),
                         panel_));
    auto *lweb = label(QStringLiteral("lweb"), QStringLiteral("<a href=\"%1\">%1</a>").arg(info.web.toHtmlEscaped()), panel_);
    lweb->setOpenExternalLinks(true);
    lay->addWidget(lweb);
    auto *mail = label(QStringLiteral("JvLabel1"), QStringLiteral("<a href=\"%1\">%2</a>")
                                                       .arg(mailUrl().toString().toHtmlEscaped(), info.email.toHtmlEscaped()),
                       panel_);
    mail->setOpenExternalLinks(true);
    lay->addWidget(mail);
    lay->addWidget(label(QStringLiteral("telefono1"), QStringLiteral("Soporte: ") + info.telefono, panel_));

    // The credits, scrolled in a loop while running.
    credits_ = label(QStringLiteral("creditos"),
                     QStringList{QStringLiteral("Kestrova"), QStringLiteral("Soporte técnico: ") + info.telefono, QString(),
                                 QStringLiteral("Gestión para gimnasio y centros deportivos."), QString(),
                                 QStringLiteral("Funciona en los sistemas de escritorio actuales."), QString(),
                                 QStringLiteral("Muchas gracias por utilizar y confiar en Kestrova")}
                         .join(QLatin1Char('\n')),
                     panel_);
    credits_->hide();
    lay->addWidget(credits_);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    outer->addWidget(ok, 0, Qt::AlignCenter);

    timer_ = new QTimer(this);
    timer_->setInterval(60);
    connect(timer_, &QTimer::timeout, this, [this] {
        offset_ = (offset_ + 1) % qMax(1, panel_->height());
        credits_->move(credits_->x(), panel_->height() - offset_);
    });
}

bool TAboutForm::creditsRunning() const { return timer_->isActive(); }

void TAboutForm::setCreditsRunning(bool on)
{
    static_cast<CreditsPanel *>(panel_)->running = on;
    credits_->setVisible(on);
    if (on)
        timer_->start();
    else
        timer_->stop();
    panel_->update();
}

QUrl TAboutForm::webUrl() const { return QUrl(info_.web); }

QUrl TAboutForm::mailUrl() const { return QUrl(QStringLiteral("mailto:") + info_.email); }

bool TAboutForm::eventFilter(QObject *watched, QEvent *event)
{
    const QString name = watched->objectName();
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (name == QLatin1String("AppIcon")) {
            setCreditsRunning(true);
            return true;
        }
        if (watched == panel_) {
            setCreditsRunning(false);
            return true;
        }
    }
    if (name == QLatin1String("WebLabel")) {
        auto *l = static_cast<QLabel *>(watched);
        if (event->type() == QEvent::Enter)
            l->setForegroundRole(QPalette::Highlight);
        else if (event->type() == QEvent::Leave)
            l->setForegroundRole(QPalette::WindowText);
        else if (event->type() == QEvent::MouseButtonRelease)
            QDesktopServices::openUrl(webUrl());
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace core
