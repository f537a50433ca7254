/*
 * Assembles the HUD controller from its Qt parts. The panels are not built here: the controller
 * gets two callbacks that make each one once it has a model to hand over, and both callbacks hold
 * the same window support.
 */
#include "dictation/hud/ui/RecordingHUDFactory.h"

#include "dictation/hud/QtHUDScreens.h"
#include "dictation/hud/RecordingHUD.h"
#include "dictation/hud/ui/RecordingHUDHoverPanelWindow.h"
#include "dictation/hud/ui/RecordingHUDPanelWindow.h"

namespace murmela {

std::unique_ptr<RecordingHUD> createRecordingHUD(
    std::shared_ptr<ApplicationWorkspace> workspace, std::shared_ptr<PanelWindowSupport> windowSupport)
{
    auto makePanel = [windowSupport](RecordingHUDModel &model) -> std::unique_ptr<RecordingHUDPanel> {
        return std::make_unique<RecordingHUDPanelWindow>(model, windowSupport);
    };
    auto hud = std::make_unique<hud::RecordingHUD>(
        std::move(makePanel), std::make_shared<QtHUDScreens>(std::move(workspace)), std::make_shared<QtHUDClock>());
    // The hover panel's callback goes in through a setter, separate from the constructor's
    // arguments.
    hud->setHoverPanelFactory([windowSupport](RecordingHUDModel &model) -> std::unique_ptr<HUDHoverPanel> {
        return std::make_unique<RecordingHUDHoverPanelWindow>(model, windowSupport);
    });
    return hud;
}

} // namespace murmela
