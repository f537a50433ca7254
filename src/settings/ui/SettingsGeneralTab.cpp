/*
 * Builds the General page from top to bottom, the order of the calls being the order on screen.
 * Current values are read from the stores, and picks go out through callbacks copied from the
 * context. Only the engine section is a block; the others are built once and a redraw does not
 * touch them.
 */
#include "settings/ui/SettingsGeneralTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QVBoxLayout>

#include "dictation/audio/ui/MicrophoneSettingsSection.h"
#include "dictation/session/ui/DictationLanguagesSettingsSection.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/LaunchAtLogin.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/navigation/NavRailPreferences.h"
#include "foundation/ui/NavigationShellSettingsSection.h"
#include "settings/ui/SettingsContext.h"

namespace murmela {

using uitext::t;

namespace {

// A picker row's index is the index in this list, in both directions: with German current, row 4
// is preselected, and picking row 6 yields Ja.
const QList<AppLanguage> kLanguages {AppLanguage::En, AppLanguage::Ru, AppLanguage::ZhHans, AppLanguage::Es,
    AppLanguage::De, AppLanguage::Fr, AppLanguage::Ja, AppLanguage::PtBR, AppLanguage::Ko, AppLanguage::It};
// The engine labels are written out separately in the constructor and must keep this order: row 1
// is labelled cloud and has to yield Cloud.
const QList<EngineMode> kEngines {EngineMode::Auto, EngineMode::Cloud, EngineMode::Local};

} // namespace

SettingsGeneralTab::SettingsGeneralTab(const SettingsContext &context, QWidget *parent)
    : SettingsPage(t(u"settings.tab.general"), parent)
{
    const SettingsActions &actions = context.actions;
    ConfigStore &store = *context.configStore;
    QVBoxLayout *column = this->column();

    // The session's registration and the wish are brought into step before the switch reads it.
    LaunchAtLogin::syncFromSystem();
    QGroupBox *app = SettingsPage::section(column, t(u"settings.general.app"), t(u"settings.general.appHint"));
    SettingsPage::toggle(
        app, t(u"main.launchAtLogin"), LaunchAtLogin::isEnabled(), [](bool on) { LaunchAtLogin::setEnabled(on); });
    QStringList languageNames;
    for (AppLanguage each : kLanguages)
        languageNames.append(nativeName(each));
    const AppLanguage current = AppLanguageStore::shared().current();
    SettingsPage::picker(app, t(u"menu.language"), languageNames, int(kLanguages.indexOf(current)),
        [onChange = actions.onLanguageChange](int index) {
            // The language is compared at pick time, since the picker also reports a pick of the
            // row already shown.
            const AppLanguage chosen = kLanguages.value(index, AppLanguage::En);
            // The language already shown is no change.
            if (chosen != AppLanguageStore::shared().current() && onChange)
                onChange(chosen);
        });

    column->addWidget(new NavigationShellSettingsSection(NavRailPreferences::shared()));

    // The block keeps this builder and runs it again after the constructor has returned. So the
    // callback is copied, and the reference is to the store itself, which outlives the window.
    addBlock([&store, this, onChange = actions.onEngineModeChange](QVBoxLayout *into) {
        QGroupBox *engine
            = SettingsPage::section(into, t(u"settings.general.engine"), t(u"settings.general.engineHint"));
        SettingsPage::picker(engine, t(u"menu.engineMode"), {t(u"engine.auto"), t(u"engine.cloud"), t(u"engine.local")},
            int(kEngines.indexOf(store.config().engineMode)), [this, onChange](int index) {
                if (onChange)
                    onChange(kEngines.value(index, EngineMode::Auto));
                // The rebuild reads the mode back from the configuration, so the picker ends up on
                // what is stored even if the callback changed nothing.
                redraw();
            });
    });

    column->addWidget(
        new DictationLanguagesSettingsSection(store.config().dictationLanguages, actions.onDictationLanguagesChange));

    auto *microphone = new MicrophoneSettingsSection(
        store.config().microphoneDeviceID.value_or(QString()), actions.onMicrophoneDeviceChange, true);
    if (context.services.openMicrophoneSettings)
        microphone->setOpenSettingsHandler(context.services.openMicrophoneSettings);
    column->addWidget(microphone);

    QGroupBox *links = SettingsPage::section(column, QString());
    SettingsPage::button(links, t(u"settings.general.openDashboard"), actions.onShowMainWindow);
    SettingsPage::button(links, t(u"settings.general.openHelp"), actions.onOpenHelp);
    column->addStretch(1);
}

} // namespace murmela

#include "moc_SettingsGeneralTab.cpp"
