/*
 * Writes the chosen tab to the user defaults at once and uses the dirty state as a mark that the
 * section was touched; leaving the section clears that mark.
 */
#include "insights/InsightsDraftController.h"

#include "base/UserDefaults.h"

namespace murmela {

namespace {

// The selected tab's user-defaults key (not a text).
const QString kTabKey = QStringLiteral("insights.draft.tab");

} // namespace

InsightsDraftController::InsightsDraftController(DirtyStateRegistry &registry, QObject *parent)
    : DraftController(NavigationSection::Insights, registry, parent)
{
}

InsightsDraftController &InsightsDraftController::shared()
{
    // Created on first use, with the shared registry and no parent.
    static InsightsDraftController instance;
    return instance;
}

void InsightsDraftController::updateTab(const QString &tab)
{
    UserDefaults::shared().setValue(kTabKey, tab);
    changeState(DirtyState::dirty());
}

NavigationPrepareResult InsightsDraftController::prepareForNavigation()
{
    // Nothing is left to write, as updateTab() has already stored the tab; so leaving goes ahead
    // without asking.
    changeState(DirtyState::clean());
    return NavigationPrepareResult::proceed();
}

} // namespace murmela

#include "moc_InsightsDraftController.cpp"
