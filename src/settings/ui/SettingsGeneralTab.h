#pragma once

#include "settings/ui/SettingsContext.h"
#include "settings/ui/SettingsPage.h"

namespace murmela {

// The General tab: start at login, the UI language, the navigation bar, the engine, the
// dictation languages and the microphone. Reads the stores when built; every change goes out
// through the context's callbacks.
class SettingsGeneralTab final : public SettingsPage
{
    Q_OBJECT

public:
    explicit SettingsGeneralTab(const SettingsContext &context, QWidget *parent = nullptr);
};

} // namespace murmela
