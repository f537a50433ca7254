#include "app/mind/MindInstall.h"

#include <QPointer>

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "foundation/navigation/MindChatDraftController.h"
#include "mind/library/MindNotebookKeychain.h"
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
        // Tokens verified or read in this run open the lock gate at once; others are read
        // by the password view, which then opens it.
        model->setUnlockTokenLookup([](const QString &id) { return MindNotebookKeychain::shared().known(id); });
        return new MindView(model);
    });
}

} // namespace murmela
