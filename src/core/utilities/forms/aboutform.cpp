/*
 * Builds the about dialog from an AboutInfo. aboutInfo() gathers the build version, the executable
 * path and the support contacts from the INI file, and TAboutForm lays them out on a CreditsPanel.
 * The dialog filters events of the icon, the web label and the panel itself. A double click on the
 * icon starts the scrolling credits and a double click on the panel stops them, while the web
 * label highlights on hover and opens the support page on release. setCreditsRunning keeps the
 * panel's gradient flag, the credits label and the timer in step.
 */
#include "aboutform.h"

#include "platform/inifile.h"
#include "platform/settingsfiles.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#ifndef KESTROVA_VERSION
// Builds that define no version get an empty one, which versionText turns into no version text at
// all.
#define KESTROVA_VERSION ""
#endif

namespace core {

namespace {

// The credits panel: a vertical gradient from silver to grey while the credits run.
class CreditsPanel : public QWidget {
public:
    using QWidget::QWidget;
    // Set by setCreditsRunning; chooses between the gradient and the plain window colour.
    bool running = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (!running) {
            p.fillRect(rect(), palette().window());
            return;
        }
        // The height is split into 64 bands painted from the bottom up; band i takes the colour at
        // fraction i/63, so band 0 at the bottom is grey 0x80 and band 63 at the top silver 0xC0.
        // Band i+1's lower edge equals band i's upper edge, so no gap is left.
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
    const platform::SupportContacts support = platform::readSupportContacts(platform::IniFile(iniPath));
    a.web = support.web;
    a.email = support.email;
    a.telefono = support.telefono;
    return a;
}

TAboutForm::TAboutForm(const AboutInfo &info, QWidget *parent) : QDialog(parent), info_(info)
{
    // Trimmed first, so a contact of only spaces counts as empty and gets no label or credits
    // line.
    for (QString *c : {&info_.web, &info_.email, &info_.telefono})
        *c = c->trimmed();
    setObjectName(QStringLiteral("TAboutForm"));
    setWindowTitle(QStringLiteral("Acerca de Kestrova"));
    // A title bar without the system buttons; the dialog is closed with OK.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *outer = new QVBoxLayout(this);
    auto *panel = new CreditsPanel(this);
    panel_ = panel;
    panel_->setObjectName(QStringLiteral("SecretPanel1"));
    // The panel is filtered so that a double click on it stops the credits.
    panel_->installEventFilter(this);
    outer->addWidget(panel_);
    auto *lay = new QVBoxLayout(panel_);

    auto *icon = label(QStringLiteral("AppIcon"), QString(), panel_);
    // The application's icon, or a standard computer icon when the application has none.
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
                                            + exe.lastModified().date().toString(QStringLiteral("dd/MM/yyyy"))
                                      : QString(),
                         panel_));
    // the support contacts that are set; an empty one has no label
    if (!info_.web.isEmpty()) {
        // Both the link target and the shown text are HTML-escaped, so characters such as < or &
        // in the contact cannot break the link markup.
        auto *lweb = label(QStringLiteral("lweb"),
                           QStringLiteral("<a href=\"%1\">%2</a>")
                               .arg(webUrl().toString().toHtmlEscaped(), info_.web.toHtmlEscaped()),
                           panel_);
        lweb->setOpenExternalLinks(true);
        lay->addWidget(lweb);
    }
    if (!info_.email.isEmpty()) {
        auto *mail = label(QStringLiteral("JvLabel1"), QStringLiteral("<a href=\"%1\">%2</a>")
                                                           .arg(mailUrl().toString().toHtmlEscaped(), info_.email.toHtmlEscaped()),
                           panel_);
        mail->setOpenExternalLinks(true);
        lay->addWidget(mail);
    }
    if (!info_.telefono.isEmpty()) {
        auto *phone = label(QStringLiteral("telefono1"), QStringLiteral("Soporte: ") + info_.telefono, panel_);
        // Plain text, so the telephone is shown exactly as written and not read as markup.
        phone->setTextFormat(Qt::PlainText);
        lay->addWidget(phone);
    }

    // The credits, scrolled in a loop while running.
    QStringList lines{QStringLiteral("Kestrova")};
    if (!info_.telefono.isEmpty())
        lines << QStringLiteral("Soporte técnico: ") + info_.telefono;
    lines << QString() << QStringLiteral("Gestión para gimnasio y centros deportivos.") << QString()
          << QStringLiteral("Funciona en los sistemas de escritorio actuales.") << QString()
          << QStringLiteral("Muchas gracias por utilizar y confiar en Kestrova");
    // Hidden until the credits run; the timer then moves it.
    credits_ = label(QStringLiteral("creditos"), lines.join(QLatin1Char('\n')), panel_);
    credits_->setTextFormat(Qt::PlainText);
    credits_->hide();
    lay->addWidget(credits_);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    outer->addWidget(ok, 0, Qt::AlignCenter);

    // Every 60 ms the credits move one pixel up.
    timer_ = new QTimer(this);
    timer_->setInterval(60);
    connect(timer_, &QTimer::timeout, this, [this] {
        // The offset wraps at the panel height, so the credits start again from the bottom edge;
        // qMax keeps the modulus at least 1 while the panel has no height.
        offset_ = (offset_ + 1) % qMax(1, panel_->height());
        credits_->move(credits_->x(), panel_->height() - offset_);
    });
}

// Running means the timer is active.
bool TAboutForm::creditsRunning() const { return timer_->isActive(); }

void TAboutForm::setCreditsRunning(bool on)
{
    // The cast holds because panel_ is only ever the CreditsPanel made in the constructor.
    static_cast<CreditsPanel *>(panel_)->running = on;
    credits_->setVisible(on);
    if (on)
        timer_->start();
    else
        timer_->stop();
    // Repaints so the background switches between gradient and plain.
    panel_->update();
}

QUrl TAboutForm::webUrl() const { return platform::supportWebUrl(info_.web); }

QUrl TAboutForm::mailUrl() const
{
    // No e-mail gives an empty URL; otherwise a mailto: link.
    return info_.email.isEmpty() ? QUrl() : QUrl(QStringLiteral("mailto:") + info_.email);
}

// Double clicks on the icon and the panel are consumed; every other event, including the web
// label's, goes on to QDialog.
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
        else if (event->type() == QEvent::MouseButtonRelease && !webUrl().isEmpty())
            QDesktopServices::openUrl(webUrl());
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace core
