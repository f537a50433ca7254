// Appearance (the theme) and Style (polish mode, clean-up, tones, custom transforms).
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/ui/AppearanceSettingsPicker.h"
#include "foundation/ui/CustomTransformsSectionModel.h"
#include "foundation/ui/CustomTransformsSettingsSection.h"
#include "foundation/ui/TransformEditorSheet.h"
#include "settings/ui/SettingsContext.h"
#include "settings/ui/SettingsPage.h"
#include "settings/ui/SettingsTabs.h"

namespace murmela {

using uitext::t;

namespace {

const QList<PolishMode> kPolishModes {PolishMode::Auto, PolishMode::Email, PolishMode::Code, PolishMode::Message};
// `none` stays out: a level stored as none shows no choice until the user picks one.
const QList<AutoCleanupLevel> kCleanupLevels {
    AutoCleanupLevel::Light, AutoCleanupLevel::Standard, AutoCleanupLevel::Aggressive};

struct Category
{
    WritingStyleCategory category;
    const char16_t *title;
    const char16_t *hint;
    WritingStyleTone WritingStylePreferences::*field;
    QList<WritingStyleTone> tones;
};

const QList<Category> &categories()
{
    static const QList<WritingStyleTone> three {
        WritingStyleTone::Formal, WritingStyleTone::Casual, WritingStyleTone::Excited};
    static const QList<Category> list {
        {WritingStyleCategory::Personal, u"settings.style.catPersonal", u"settings.style.catPersonalHint",
            &WritingStylePreferences::personal,
            {WritingStyleTone::Formal, WritingStyleTone::Casual, WritingStyleTone::VeryCasual,
                WritingStyleTone::Excited}},
        {WritingStyleCategory::Work, u"settings.style.catWork", u"settings.style.catWorkHint",
            &WritingStylePreferences::work, three},
        {WritingStyleCategory::Email, u"settings.style.catEmail", u"settings.style.catEmailHint",
            &WritingStylePreferences::email, three},
        {WritingStyleCategory::Other, u"settings.style.catOther", u"settings.style.catOtherHint",
            &WritingStylePreferences::other, three},
    };
    return list;
}

QString cleanupFooter(const AppConfig &config)
{
    if (!config.autoPolishEnabled)
        return t(u"settings.style.autoPolishOffHint");
    switch (config.autoCleanupLevel) {
    case AutoCleanupLevel::None:
        return t(u"settings.style.cleanupNoneHint");
    case AutoCleanupLevel::Light:
        return t(u"settings.style.cleanupLightHint");
    case AutoCleanupLevel::Standard:
        return t(u"settings.style.cleanupStandardHint");
    case AutoCleanupLevel::Aggressive:
        return t(u"settings.style.cleanupAggressiveHint");
    }
    return {};
}

// The tab's working copy of the tones: loaded when it is built, sent whole at every pick.
class StyleState final : public QObject
{
public:
    using QObject::QObject;
    WritingStylePreferences writingStyles;
};

} // namespace

QWidget *makeAppearanceTab(const SettingsContext &context)
{
    auto *page = new SettingsPage(t(u"settings.tab.appearance"));
    QGroupBox *section = SettingsPage::section(page->column(), t(u"settings.appearance.title"));
    const UiTheme stored = context.configStore->config().uiTheme;
    SettingsPage::rows(section)->addWidget(
        new AppearanceSettingsPicker(stored, context.actions.onUiThemeChange, AppearanceStore::shared()));
    page->column()->addStretch(1);
    return page;
}

QWidget *makeStyleTab(const SettingsContext &context)
{
    auto *page = new SettingsPage(t(u"settings.tab.style"));
    ConfigStore &store = *context.configStore;
    const SettingsActions actions = context.actions;
    auto *state = new StyleState(page);
    state->writingStyles = store.config().writingStyles;

    page->addBlock([&store, page, actions, state](QVBoxLayout *into) {
        const AppConfig &config = store.config();
        QGroupBox *polish
            = SettingsPage::section(into, t(u"settings.style.polishMode"), t(u"settings.style.polishHint"));
        SettingsPage::radios(polish,
            {t(u"settings.style.polishAuto"), t(u"settings.style.polishEmail"), t(u"settings.style.polishCode"),
                t(u"settings.style.polishMessage")},
            int(kPolishModes.indexOf(config.polishMode)), [page, actions](int index) {
                if (actions.onPolishModeChange)
                    actions.onPolishModeChange(kPolishModes.value(index));
                page->redraw();
            });

        QGroupBox *cleanup = SettingsPage::section(into, t(u"settings.style.cleanupSection"), cleanupFooter(config));
        SettingsPage::toggle(
            cleanup, t(u"settings.style.autoPolish"), config.autoPolishEnabled, [page, actions](bool on) {
                if (actions.onAutoPolishEnabledChange)
                    actions.onAutoPolishEnabledChange(on);
                page->redraw();
            });
        SettingsPage::toggle(
            cleanup, t(u"settings.style.whisperMode"), config.whisperModeEnabled, [page, actions](bool on) {
                if (actions.onWhisperModeEnabledChange)
                    actions.onWhisperModeEnabledChange(on);
                page->redraw();
            });
        if (config.autoPolishEnabled) {
            QStringList labels;
            for (AutoCleanupLevel each : kCleanupLevels)
                labels.append(displayName(each));
            SettingsPage::radios(
                cleanup, labels, int(kCleanupLevels.indexOf(config.autoCleanupLevel)),
                [page, actions](int index) {
                    if (actions.onAutoCleanupLevelChange)
                        actions.onAutoCleanupLevelChange(kCleanupLevels.value(index));
                    page->redraw();
                },
                t(u"settings.style.cleanupLevel"));
        }

        const bool autoMode = config.polishMode == PolishMode::Auto;
        QGroupBox *styles = SettingsPage::section(
            into, t(u"settings.style.writingStyles"), autoMode ? t(u"settings.style.writingStylesHint") : QString());
        if (!autoMode) {
            SettingsPage::rows(styles)->addWidget(
                SettingsPage::footerLabel(t(u"settings.style.writingStylesAutoOnly"), styles));
            return;
        }
        for (const Category &each : categories()) {
            auto *title = new QLabel(t(each.title), styles);
            title->setTextFormat(Qt::PlainText);
            QFont bold = title->font();
            bold.setBold(true);
            title->setFont(bold);
            SettingsPage::rows(styles)->addWidget(title);
            SettingsPage::rows(styles)->addWidget(SettingsPage::hintLabel(t(each.hint), styles));
            QStringList labels;
            for (WritingStyleTone tone : each.tones)
                labels.append(displayName(tone));
            auto *combo = new QComboBox(styles);
            combo->setObjectName(QStringLiteral("tone-") + toRaw(each.category));
            combo->setAccessibleName(t(each.title));
            combo->addItems(labels);
            // A tone this category does not offer stays stored, shown as no choice.
            combo->setCurrentIndex(int(each.tones.indexOf(state->writingStyles.*(each.field))));
            SettingsPage::rows(styles)->addWidget(combo);
            QObject::connect(combo, &QComboBox::activated, combo,
                [page, actions, state, field = each.field, tones = each.tones](int index) {
                    state->writingStyles.*field = tones.value(index);
                    if (actions.onWritingStylesChange)
                        actions.onWritingStylesChange(state->writingStyles);
                    page->redraw();
                });
        }
    });

    auto *transforms
        = new CustomTransformsSectionModel(store.config().customTransforms, actions.onCustomTransformsChange);
    auto *transformsSection = new CustomTransformsSettingsSection(transforms);
    transforms->setParent(transformsSection);
    if (context.services.transformShortcutCheck)
        transformsSection->setShortcutCheck(context.services.transformShortcutCheck);
    page->column()->addWidget(transformsSection);
    page->column()->addStretch(1);
    return page;
}

} // namespace murmela
