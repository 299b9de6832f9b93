#pragma once
// A date edit bound to a date field. The text is typed as dd/mm/yyyy (also d/m/yy,
// ddmmyyyy, with "-" or "." between the parts); a button beside it opens a calendar.
// Emptying the text blanks the field: a blank date is shown and stored as blank, never
// as a made-up day. Every digit typed is kept. Text that is not a date ("31/02/2026") is
// told when the edit is left ("Fecha no válida"), except towards `cancelar`, and stays as
// typed, with the focus back, for the person to correct it; meanwhile the field keeps its
// last good date.
// Never bound, it is a date field of its own (a dialog's choice of a day): the same typing,
// calendar and check, date() giving the last good date while the text is not one.

#include "datalink.h"

#include <QLineEdit>

class QCalendarWidget;
class QFrame;

namespace controls {

class DBDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget *parent = nullptr);
    DBDateEdit(const QString &objectName, QWidget *parent);
    ~DBDateEdit() override;

    void bind(engine::DataSet *ds, const QString &fieldName);
    FieldDataLink &link() { return link_; }

    // The date typed (invalid when empty); while the text is not a date, the last good one.
    QDate date() const;
    // Whether the text is empty or a date. When it is not, the person is told (unless
    // already told of this very text) and the focus comes back to the edit.
    bool check();
    // Sets the date as if the user had typed or picked it (written to the field).
    void setDateByUser(const QDate &d);
    // The date of an edit that is not bound (invalid: empty).
    void setDate(const QDate &d);

    void setReadOnly(bool on) { link_.setReadOnly(on); }
    void refresh();

    // The calendar drop-down.
    void showCalendar();
    void hideCalendar();
    QCalendarWidget *calendar() const { return calendar_; }
    bool calendarVisible() const;

signals:
    void entered();
    void exited();
    void pickRequested(); // F2

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void onTextEdited(const QString &text);
    void commitText();
    void refuse(bool tellAgain);
    void updateEditable();

    FieldDataLink link_;
    QAction *calendarAction_;
    QFrame *popup_ = nullptr;
    QCalendarWidget *calendar_ = nullptr;
    bool complaining_ = false;
    QString told_; // the text last told as no date
    // a text refused and kept for correcting, and the field's date then: the dataset saving
    // or re-reading that same date does not put it back over what the person typed
    QString kept_;
    QDate keptOver_;
    bool bound_ = false;
    QDate own_; // the date of an edit that is not bound
};

} // namespace controls
