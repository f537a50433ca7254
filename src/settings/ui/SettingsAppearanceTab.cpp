/*
 * Builds the Appearance page from a single picker, seeded once with the stored theme and given the
 * context's theme callback; the page itself stores nothing.
 */
#include "settings/ui/SettingsAppearanceTab.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include "foundation/L10n/UiText.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/ui/AppearanceSettingsPicker.h"

namespace murmela {

using uitext::t;

SettingsAppearanceTab::SettingsAppearanceTab(const SettingsContext &context, QWidget *parent)
    : SettingsPage(t(u"settings.tab.appearance"), parent)
{
    QGroupBox *section = SettingsPage::section(column(), t(u"settings.appearance.title"));
    const UiTheme stored = context.configStore->config().uiTheme;
    // Added without a block, so a redraw of the page leaves this picker as it stands.
    SettingsPage::rows(section)->addWidget(
        new AppearanceSettingsPicker(stored, context.actions.onUiThemeChange, AppearanceStore::shared()));
    column()->addStretch(1);
}

} // namespace murmela

#include "moc_SettingsAppearanceTab.cpp"
