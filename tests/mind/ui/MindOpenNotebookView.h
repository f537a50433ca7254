#pragma once

#include <memory>

#include <QtTest>

#include "mind/ui/window/MindDetailPaneRouter.h"
#include "mind/ui/workspace/MindNotebookWorkspacePane.h"
#include "mind/ui/window/MindView.h"
#include "../MindWindowRig.h"

namespace murmela::test {

// The Mind window over the rig's library of one notebook `id` (one ready source "<id>1"), shown
// with that notebook open and loaded; null when it did not get there.
inline std::unique_ptr<MindView> openNotebookView(MindWindowRig &rig, const QString &id)
{
    rig.library({id});
    auto view = std::make_unique<MindView>(new MindWindowModel(rig.stores()));
    view->resize(1200, 800);
    view->show();
    MindWindowModel *model = view->model();
    if (!QTest::qWaitFor([&] { return model->notebooks().size() == 1; }, 5000))
        return nullptr;
    model->selectNotebook(id);
    if (!QTest::qWaitFor(
            [&] {
                return model->sources().size() == 1 && !model->busy() && !view->router()->workspace()->refreshPending();
            },
            5000))
        return nullptr;
    return view;
}

} // namespace murmela::test
