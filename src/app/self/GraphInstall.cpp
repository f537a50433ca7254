#include "app/self/GraphInstall.h"

#include <QPointer>

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/account/AccountSessionProvider.h"
#include "app/shell/WindowSlots.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "self/graph/GraphDraftController.h"
#include "platform/MotionPreference.h"
#include "self/ui/graph/GraphView.h"

namespace murmela {

void installGraph(AppDelegate &app)
{
    QPointer<AppDelegate> self(&app);
    app.windows().setRootFactory(WindowSlot::Graph, [self]() -> QWidget * {
        if (!self)
            return nullptr;
        GraphView::Environment environment;
        environment.session = accountSessionProvider<GraphView::Session>(*self);
        environment.isLoggedIn = [self] { return self && self->authStore().isLoggedIn(); };
        environment.localeCode = [] { return toRaw(AppLanguageStore::shared().current()); };
        const MotionPreference *motion = MotionPreference::shared();
        environment.reduceMotion = motion && motion->reduceMotion();
        return new GraphView(GraphDraftController::shared(), std::move(environment));
    });
}

} // namespace murmela
