#pragma once

namespace murmela {

class NavigationOrchestrator;

// The quit steps of the drafts kept by one shared controller each: Mind chat, Self bio, compose,
// graph, clipboard, voice and insights, each saving its controller as leaving its section does.
// Called from the "shared delegate" step.
void installDraftQuitSteps(NavigationOrchestrator &orchestrator);

} // namespace murmela
