#pragma once
// `TAboutForm`: the program's name, version and executable date, with the centre's support
// web page, e-mail and telephone when they are set (the program INI file's [Soporte], as on
// the status bar).

#include <QDialog>
#include <QString>
#include <QUrl>

class QLabel;
class QTimer;

namespace core {

struct AboutInfo {
    QString version;      // "0.1.0.0"; empty: no version
    QString executable;   // the program file whose date is shown
    QString web, email, telefono; // empty: not shown
};

// The version of this build and the support contacts of the INI file `iniPath`
// ([Soporte] Web, Email, Telefono); none is set by default.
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
