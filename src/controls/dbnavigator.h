#pragma once
// The record navigator: first, previous page, previous, next, next page, last, mark the
// position and go back to the marked record. Buttons are enabled by where the dataset
// stands.

#include "engine/dataset.h"

#include <QPointer>
#include <QVariantList>
#include <QWidget>

#include <functional>

class QToolButton;

namespace controls {

class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, PriorPage, Prior, Next, NextPage, Last, SavePosition, GotoPosition };
    Q_ENUM(Button)

    explicit DBNavigator(QWidget *parent = nullptr);
    DBNavigator(const QString &objectName, QWidget *parent);

    void setDataSet(engine::DataSet *ds);
    engine::DataSet *dataSet() const { return ds_; }
    void setPageSize(int rows);
    int pageSize() const { return pageSize_; }
    void setVisibleButtons(const QList<Button> &buttons);
    QToolButton *button(Button b) const { return buttons_.value(b); }

    // Asked before each action; false leaves the dataset where it stands (the owner has
    // said why). A dialog saves its record here, or refuses the move.
    void setBeforeAction(std::function<bool(Button)> check) { beforeAction_ = std::move(check); }
    // Runs a button's action (as a click does).
    void run(Button b);
    bool hasMark() const { return hasMark_; }

signals:
    void clicked(controls::DBNavigator::Button button);

private:
    void updateButtons();
    void mark();
    void gotoMark();

    QPointer<engine::DataSet> ds_;
    int pageSize_ = 10;
    std::function<bool(Button)> beforeAction_;
    QList<QToolButton *> buttons_;
    QList<QMetaObject::Connection> connections_;
    bool hasMark_ = false;
    QStringList markFields_;
    QVariantList markValues_;
    int markRow_ = -1;
};

} // namespace controls
