#include "app/insights/InsightsInstall.h"

#include "app/AppDelegate.h"
#include "app/shell/WindowSlots.h"
#include "insights/model/InsightsViewModel.h"
#include "insights/ui/InsightsDashboardView.h"
#include "mind/MindHost.h"

namespace murmela {

void installInsightsWindow(AppDelegate &app)
{
    app.windows().setRootFactory(WindowSlot::Insights, []() -> QWidget * {
        InsightsViewModel::Environment environment;
        environment.session = []() -> QCoro::Task<std::optional<InsightsSession>> {
            auto task = mindHostSession();
            const std::optional<MindHostSession> session = co_await task;
            if (!session)
                co_return std::nullopt;
            co_return InsightsSession {session->baseURL, session->token};
        };
        return new InsightsDashboardView(new InsightsViewModel(std::move(environment)));
    });
}

} // namespace murmela
