#pragma once
// The billing fixture with the billing and member windows registered, a child-window area
// standing in for the main window's, and helpers that drive modal windows.

#include "billing/billing.h"
#include "billing_fixture.h"
#include "core/forms/browse.h"
#include "core/forms/forms.h"
#include "members/members.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <functional>

namespace billingtest {

class ScreenFixture : public BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        if (IsSkipped())
            return;
        billing::registerBilling();
        members::registerMembers();
        area_ = std::make_unique<QMdiArea>();
        core::setMainArea(area_.get());
        area_->resize(1000, 700);
        area_->show(); // child windows get their show events
        core::enseleccion = false;
    }
    void TearDown() override
    {
        if (area_) {
            area_->closeAllSubWindows();
            core::setMainArea(nullptr);
            area_.reset();
        }
        BillingFixture::TearDown();
    }
    QMdiArea *area() const { return area_.get(); }

    // Types into an edit as the user does, over what it held.
    static void teclear(QLineEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        else
            QTest::keyClicks(e, text);
    }

    // The open child window of that class, as W.
    template <class W>
    W *window()
    {
        for (QMdiSubWindow *sub : area_->subWindowList())
            if (auto *w = qobject_cast<W *>(sub->widget()))
                return w;
        return nullptr;
    }

    // Runs `act` on the modal window the next call opens (a picker or a dialog).
    template <class W>
    static void onNextModal(const std::function<void(W *)> &act)
    {
        QTimer::singleShot(0, [act] {
            auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
            EXPECT_NE(w, nullptr) << "no modal window of the expected class";
            if (!w)
                return;
            act(w);
            if (w->isVisible())
                w->close();
        });
    }

private:
    std::unique_ptr<QMdiArea> area_;
};

} // namespace billingtest
