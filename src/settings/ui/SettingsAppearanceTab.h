#pragma once

#include "settings/ui/SettingsContext.h"
#include "settings/ui/SettingsPage.h"

namespace murmela {

// The Appearance tab: the application's theme, handed to the context's callback when picked.
class SettingsAppearanceTab final : public SettingsPage
{
    Q_OBJECT

public:
    explicit SettingsAppearanceTab(const SettingsContext &context, QWidget *parent = nullptr);
};

} // namespace murmela
