#pragma once
// A predefined report reached as a person reaches it: "Informes Predefinidos" from the
// keyboard, its node marked in the tree and Enter.

#include "desk.h"
#include "desk_driver.h"
#include "reports/forms/informesdlg.h"

#include <QTest>
#include <QTreeWidget>
#include <functional>

namespace testutil {

// Runs `act` on the dialog of the report under that node once it is shown.
inline void openPredefinedReport(MainWindowDriver &desk, const QString &node, const std::function<void(QDialog *)> &act)
{
    bool opened = false;
    ASSERT_TRUE(desk.keys(QStringLiteral("Informes Predefinidos"), [&](QDialog *d) {
        auto *informes = qobject_cast<reports::Tdlginformes *>(d);
        ASSERT_NE(informes, nullptr) << (d ? d->metaObject()->className() : "no modal window");
        QTreeWidget *t = informes->arbol();
        QTreeWidgetItem *item = nullptr;
        for (QTreeWidgetItem *i : t->findItems(node, Qt::MatchExactly | Qt::MatchRecursive))
            if (i->parent())
                item = i;
        ASSERT_NE(item, nullptr) << node.toStdString();
        onNextModal<QDialog>([&](QDialog *dlg) {
            opened = true;
            ASSERT_TRUE(settle(dlg));
            act(dlg);
        });
        t->setFocus();
        t->setCurrentItem(item);
        QTest::keyClick(t, Qt::Key_Return);
    }));
    EXPECT_TRUE(opened) << node.toStdString();
}

} // namespace testutil
