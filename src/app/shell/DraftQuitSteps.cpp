/*
 * Registers seven flush steps with the navigation orchestrator, one per draft controller, so that
 * quitting makes the same call on a controller as leaving its section: prepareForNavigation(). One
 * template makes the steps, and the call's result goes back to the orchestrator.
 */
#include "app/shell/DraftQuitSteps.h"

#include "clipboard/ClipboardDraftController.h"
#include "compose/window/ComposeDraftController.h"
#include "self/graph/GraphDraftController.h"
#include "insights/InsightsDraftController.h"
#include "mind/chat/MindChatDraftController.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "self/window/SelfBioDraftController.h"
#include "voice/window/VoiceDraftController.h"

namespace murmela {

namespace {

// Leaving at quit as leaving the section does: the shared controller saves its draft.
template <typename Controller> void installStep(NavigationOrchestrator &orchestrator, QuitFlushStep step)
{
    // The lambda captures nothing and calls shared() when the step runs, so installing the steps
    // neither touches a controller nor holds a pointer to one.
    orchestrator.setQuitFlushStep(step, [] { return Controller::shared().prepareForNavigation(); });
}

} // namespace

void installDraftQuitSteps(NavigationOrchestrator &orchestrator)
{
    installStep<MindChatDraftController>(orchestrator, QuitFlushStep::MindChat);
    installStep<SelfBioDraftController>(orchestrator, QuitFlushStep::SelfBio);
    installStep<ComposeDraftController>(orchestrator, QuitFlushStep::Compose);
    installStep<GraphDraftController>(orchestrator, QuitFlushStep::Graph);
    installStep<ClipboardDraftController>(orchestrator, QuitFlushStep::Clipboard);
    installStep<VoiceDraftController>(orchestrator, QuitFlushStep::Voice);
    installStep<InsightsDraftController>(orchestrator, QuitFlushStep::Insights);
}

} // namespace murmela
