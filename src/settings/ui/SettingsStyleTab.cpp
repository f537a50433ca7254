/*
 * Builds the Style page in two parts. A block handed to addBlock draws the polish mode, the
 * clean-up options and the writing tones from the store's config, and the custom transforms
 * section is added once below it. A pick in the block goes to its callback, if one is set, and
 * then to redraw(). The tones differ from the other options: they are shown from and changed in
 * m_writingStyles, which is copied from the store at construction.
 */
#include "settings/ui/SettingsStyleTab.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/ui/CustomTransformsSectionModel.h"
#include "foundation/ui/CustomTransformsSettingsSection.h"
#include "foundation/ui/TransformEditorSheet.h"

namespace murmela {

using uitext::t;

namespace {

// The order ties this list to the radio labels in the constructor: button 2 is labelled Code and
// reports index 2, which is PolishMode::Code here. Reorder or extend both together.
const QList<PolishMode> kPolishModes {PolishMode::Auto, PolishMode::Email, PolishMode::Code, PolishMode::Message};
// `none` stays out: a level stored as none shows no choice until the user picks one.
const QList<AutoCleanupLevel> kCleanupLevels {
    AutoCleanupLevel::Light, AutoCleanupLevel::Standard, AutoCleanupLevel::Aggressive};

// Describes one tone picker, so that a single loop can build them all.
struct Category
{
    WritingStyleCategory category;
    const char16_t *title;
    const char16_t *hint;
    // A pointer to member lets the shared loop read and write a different field for each row: the
    // Work row reaches m_writingStyles.work through it.
    WritingStyleTone WritingStylePreferences::*field;
    // The combo box is filled in this order, so its index is also the index into this list.
    QList<WritingStyleTone> tones;
};

// The list is built at the first call and lives as long as the program, so the returned reference
// stays valid.
const QList<Category> &categories()
{
    static const QList<WritingStyleTone> three {
        WritingStyleTone::Formal, WritingStyleTone::Casual, WritingStyleTone::Excited};
    // An index has meaning only with its own row's tones: Personal has VeryCasual at 2 and Excited
    // at 3, while the other rows have Excited at 2.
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

// Picks the text under the clean-up section from the switch first and the level second.
QString cleanupFooter(const AppConfig &config)
{
    // The switch outranks the level: with auto-polish off and Light stored, the footer tells of
    // the switch, as the level buttons are then left out too.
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
    // A value that matches no case gets an empty footer.
    return {};
}

} // namespace

SettingsStyleTab::SettingsStyleTab(const SettingsContext &context, QWidget *parent)
    : SettingsPage(t(u"settings.tab.style"), parent)
    , m_writingStyles(context.configStore->config().writingStyles)
{
    // The block keeps a reference to the store, so the store must outlive this tab. The actions
    // are copied instead, because `context` need not last beyond the constructor while clicks come
    // later.
    ConfigStore &store = *context.configStore;
    const SettingsActions actions = context.actions;

    addBlock([&store, this, actions](QVBoxLayout *into) {
        // Read inside the block, not captured from outside, so that each run sees the config as it
        // is then.
        const AppConfig &config = store.config();
        QGroupBox *polish
            = SettingsPage::section(into, t(u"settings.style.polishMode"), t(u"settings.style.polishHint"));
        // indexOf turns the stored mode into the checked button: Email gives 1, and a mode absent
        // from the list gives -1.
        SettingsPage::radios(polish,
            {t(u"settings.style.polishAuto"), t(u"settings.style.polishEmail"), t(u"settings.style.polishCode"),
                t(u"settings.style.polishMessage")},
            int(kPolishModes.indexOf(config.polishMode)), [this, actions](int index) {
                if (actions.onPolishModeChange)
                    actions.onPolishModeChange(kPolishModes.value(index));
                // Comes after the callback, so that whatever it changed in the config can be read.
                // The polish mode also decides whether the tone pickers below exist.
                redraw();
            });

        QGroupBox *cleanup = SettingsPage::section(into, t(u"settings.style.cleanupSection"), cleanupFooter(config));
        SettingsPage::toggle(
            cleanup, t(u"settings.style.autoPolish"), config.autoPolishEnabled, [this, actions](bool on) {
                if (actions.onAutoPolishEnabledChange)
                    actions.onAutoPolishEnabledChange(on);
                // The footer and the level buttons both depend on this switch.
                redraw();
            });
        SettingsPage::toggle(
            cleanup, t(u"settings.style.whisperMode"), config.whisperModeEnabled, [this, actions](bool on) {
                if (actions.onWhisperModeEnabledChange)
                    actions.onWhisperModeEnabledChange(on);
                redraw();
            });
        // The level buttons exist only while auto-polish is on. A stored None is not in
        // kCleanupLevels, so indexOf gives -1.
        if (config.autoPolishEnabled) {
            QStringList labels;
            for (AutoCleanupLevel each : kCleanupLevels)
                labels.append(displayName(each));
            SettingsPage::radios(
                cleanup, labels, int(kCleanupLevels.indexOf(config.autoCleanupLevel)),
                [this, actions](int index) {
                    if (actions.onAutoCleanupLevelChange)
                        actions.onAutoCleanupLevelChange(kCleanupLevels.value(index));
                    redraw();
                },
                t(u"settings.style.cleanupLevel"));
        }

        // The tones can be picked in Auto mode only; in another mode one line of text takes their
        // place.
        const bool autoMode = config.polishMode == PolishMode::Auto;
        QGroupBox *styles = SettingsPage::section(
            into, t(u"settings.style.writingStyles"), autoMode ? t(u"settings.style.writingStylesHint") : QString());
        if (!autoMode) {
            SettingsPage::rows(styles)->addWidget(
                SettingsPage::footerLabel(t(u"settings.style.writingStylesAutoOnly"), styles));
            // Leaves only this block; the transforms section is added outside it and appears in
            // every mode.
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
            // Named after the raw category value and not the translated title, so the name does
            // not change with the language.
            combo->setObjectName(QStringLiteral("tone-") + toRaw(each.category));
            combo->setAccessibleName(t(each.title));
            combo->addItems(labels);
            // A tone this category does not offer stays stored, shown as no choice.
            combo->setCurrentIndex(int(each.tones.indexOf(m_writingStyles.*(each.field))));
            SettingsPage::rows(styles)->addWidget(combo);
            // `activated` fires for the user's picks only, so setting the index above reports
            // nothing. The field and tones are captured by value, and the connection ends with the
            // combo box.
            QObject::connect(combo, &QComboBox::activated, combo,
                [this, actions, field = each.field, tones = each.tones](int index) {
                    // Updates the working copy before it is sent: index 1 in the Work row writes
                    // Casual to `work`, and the other fields go along as they were.
                    m_writingStyles.*field = tones.value(index);
                    if (actions.onWritingStylesChange)
                        actions.onWritingStylesChange(m_writingStyles);
                    redraw();
                });
        }
    });

    auto *transforms
        = new CustomTransformsSectionModel(store.config().customTransforms, actions.onCustomTransformsChange);
    auto *transformsSection = new CustomTransformsSettingsSection(transforms);
    // The model is created without a parent; from here the section owns it and deletes it with
    // itself.
    transforms->setParent(transformsSection);
    if (context.services.transformShortcutCheck)
        transformsSection->setShortcutCheck(context.services.transformShortcutCheck);
    column()->addWidget(transformsSection);
    // Takes up the spare height, which keeps the content at the top.
    column()->addStretch(1);
}

} // namespace murmela

#include "moc_SettingsStyleTab.cpp"
