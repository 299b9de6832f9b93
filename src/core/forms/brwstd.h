#pragma once
// The configurable browse base: the browse window of Twndbrowers with a richer grid
// (several rows may be selected, alternate row colour, row marker, titles that report
// their clicks and can be dragged to reorder the columns), a hidden "Personalizar
// Rejilla" button, Esc closing the window, and colorcolumna to mark the sorted column.
// The column order and widths are kept per window in the layout settings file.

#include "browse.h"

namespace core {

class Tbrwstd : public Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwstd(const BrowseSetup &setup, QWidget *parent = nullptr);
    ~Tbrwstd() override;

    QToolButton *bperso() const { return bperso_; }

    // Every column title in the fixed colour, the column bound to fieldName (exact
    // comparison) in yellow; a name that matches no column leaves them all fixed.
    void colorcolumna(const QString &fieldName);

protected:
    // A click on a column title (descendants choose the order of that column).
    virtual void titleClick(int column, const QString &field);
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void restoreColumns();
    void saveColumns();
    QToolButton *bperso_ = nullptr;
    bool restored_ = false;
};

} // namespace core
