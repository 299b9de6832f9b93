#pragma once
// Multi-line text bound to a memo field: DBMemo keeps plain text, DBRichMemo keeps
// formatted text (stored as HTML; older rich text in RTF form is shown as its plain text).

#include "datalink.h"

#include <QPlainTextEdit>
#include <QTextEdit>

namespace controls {

class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);
    DBMemo(const QString &objectName, QWidget *parent);

    void bind(engine::DataSet *ds, const QString &fieldName);
    FieldDataLink &link() { return link_; }
    void setReadOnly(bool on) { link_.setReadOnly(on); }
    void setUpperCase(bool on) { upper_ = on; }
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void onChanged();
    bool allowChange();

    FieldDataLink link_;
    bool loading_ = false;
    bool upper_ = false;
};

class DBRichMemo : public QTextEdit {
    Q_OBJECT
public:
    explicit DBRichMemo(QWidget *parent = nullptr);
    DBRichMemo(const QString &objectName, QWidget *parent);

    void bind(engine::DataSet *ds, const QString &fieldName);
    FieldDataLink &link() { return link_; }
    void setReadOnly(bool on) { link_.setReadOnly(on); }
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void onChanged();
    bool allowChange();

    FieldDataLink link_;
    bool loading_ = false;
    QString shown_; // the stored text the editor holds
    bool changed_ = false;
};

// The plain text of an RTF document (control words and groups such as the font and
// colour tables dropped; \par, \line and \tab kept; \'hh read as Windows Western).
QString rtfToPlainText(const QByteArray &rtf);

} // namespace controls
