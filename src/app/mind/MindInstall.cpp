#include "app/mind/MindInstall.h"

#include <QPointer>

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "foundation/navigation/MindChatDraftController.h"
#include "mind/ui/MindView.h"
#include "mind/window/MindWindowModel.h"

namespace murmela {

void installMindWindow(AppDelegate &app)
{
    QPointer<AppDelegate> self(&app);
    app.windows().setRootFactory(WindowSlot::Mind, [self]() -> QWidget * {
        auto *model = new MindWindowModel(MindWindowStores::shared());
        model->setDraftController(&MindChatDraftController::shared());
        model->setSignedInCheck([self] { return self && self->authStore().isLoggedIn(); });
        auto *view = new MindView(model);
        view->setSignInHandler([self] {
            if (self)
                self->showLogin();
        });
        return view;
    });
}

} // namespace murmela
