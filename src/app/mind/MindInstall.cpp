#include "app/mind/MindInstall.h"

#include "app/AppDelegate.h"
#include "foundation/navigation/MindChatDraftController.h"
#include "mind/ui/MindView.h"
#include "mind/window/MindWindowModel.h"

namespace murmela {

void installMindWindow(AppDelegate &app)
{
    app.windows().setRootFactory(WindowSlot::Mind, []() -> QWidget * {
        auto *model = new MindWindowModel(MindWindowStores::shared());
        model->setDraftController(&MindChatDraftController::shared());
        return new MindView(model);
    });
}

} // namespace murmela
