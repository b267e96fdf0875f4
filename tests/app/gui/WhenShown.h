// Runs a test's actions on the first modal dialog of a type once it shows
// (a dialog that is still open half a second later is cancelled).
#pragma once

#include <QPointer>
#include <QTimer>

#include <functional>

#include "tests/app/gui/GuiTestSupport.h"

namespace tev::test {

template <class D>
void WhenShown(std::function<void(D&)> act)
{
    QTimer::singleShot(0, [act] {
        ASSERT_TRUE(WaitFor([] { return qobject_cast<D*>(QApplication::activeModalWidget()) != nullptr; }));
        QPointer<D> d = qobject_cast<D*>(QApplication::activeModalWidget());
        act(*d);
        QTimer::singleShot(500, [d] {
            if (d && d->isVisible()) d->reject();
        });
    });
}

}  // namespace tev::test
