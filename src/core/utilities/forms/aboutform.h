#pragma once
// `TAboutForm`: the program's name, version and executable date, with its web page,
// support e-mail and telephone (settings of the program INI file, section "Acerca de").

#include <QDialog>
#include <QString>
#include <QUrl>

class QLabel;
class QTimer;

namespace core {

struct AboutInfo {
    QString version;      // "0.1.0.0"; empty: no version
    QString executable;   // the program file whose date is shown
    QString web, email, telefono;
};

// The version of this build and the contact settings read from the INI file `iniPath`
// ([Acerca de] Web, Email, Telefono), with the program's own defaults.
AboutInfo aboutInfo(const QString &iniPath);

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(const AboutInfo &info, QWidget *parent = nullptr);
    bool creditsRunning() const;
    void setCreditsRunning(bool on);
    QUrl webUrl() const;
    QUrl mailUrl() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AboutInfo info_;
    QWidget *panel_ = nullptr;
    QLabel *credits_ = nullptr;
    QTimer *timer_ = nullptr;
    int offset_ = 0;
};

} // namespace core
