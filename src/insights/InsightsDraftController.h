#pragma once

#include "foundation/navigation/DraftController.h"

namespace murmela {

// Keeps the insights window's tab. The tab is stored at once on every switch; the section still
// shows as dirty until it is next left.
class InsightsDraftController final : public DraftController
{
    Q_OBJECT

public:
    explicit InsightsDraftController(
        DirtyStateRegistry &registry = DirtyStateRegistry::shared(), QObject *parent = nullptr);

    static InsightsDraftController &shared();

    // Stores the tab's raw value ("usage", "voice", "leaderboard") and marks the section dirty.
    void updateTab(const QString &tab);
    NavigationPrepareResult prepareForNavigation() override;
};

} // namespace murmela
