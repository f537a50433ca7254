/*
 * Maps six global hotkeys to the configuration and builds the tab on which they are recorded. A
 * hotkey's position in order() is its index everywhere, in m_bindings as well as in the section
 * names. The constructor copies the bindings out of the configuration, and from then on recorders,
 * presets and hints work on that copy. An accepted key is put into the copy first, then handed to
 * its callback, and then the blocks are redrawn. Before that it has to pass validatorFor(), which
 * looks for a clash among the six and then asks the check supplied by the context.
 */
#include "settings/ui/SettingsShortcutsTab.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "dictation/hotkeys/DesktopShortcutOffer.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/hotkeys/ui/HotkeyHealthSection.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/ui/AccessibleChoice.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

using uitext::t;

// The positions are relied on: conflict() pairs this list with the bindings by index, and the tab
// reaches the dictation key as element 0. Dictation must stay first, and the rows in hotkeyRows()
// must keep the same order.
QList<SettingsHotkey> SettingsShortcutRules::order()
{
    return {SettingsHotkey::Dictation, SettingsHotkey::VoiceNote, SettingsHotkey::HandsFree, SettingsHotkey::PasteLast,
        SettingsHotkey::ClipboardLibrary, SettingsHotkey::Cancel};
}

HotkeyBinding SettingsShortcutRules::fallback(SettingsHotkey hotkey)
{
    switch (hotkey) {
    case SettingsHotkey::Dictation:
        return AppConfig::defaultDictationHotkey();
    case SettingsHotkey::VoiceNote:
        return AppConfig::defaultVoiceNoteHotkey();
    case SettingsHotkey::HandsFree:
        return AppConfig::defaultHandsFreeHotkey();
    case SettingsHotkey::PasteLast:
        return AppConfig::defaultPasteLastHotkey();
    case SettingsHotkey::ClipboardLibrary:
        return AppConfig::defaultClipboardLibraryHotkey();
    case SettingsHotkey::Cancel:
        return AppConfig::defaultCancelHotkey();
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

HotkeyBinding SettingsShortcutRules::configured(const AppConfig &config, SettingsHotkey hotkey)
{
    switch (hotkey) {
    case SettingsHotkey::Dictation:
        // The only hotkey that does not fall back to fallback(): without a binding of its own it
        // is derived from the older mode setting, so that choice still counts.
        return config.dictationHotkey.value_or(HotkeyBinding::fromLegacy(config.hotkey));
    case SettingsHotkey::VoiceNote:
        return config.voiceNoteHotkey.value_or(fallback(hotkey));
    case SettingsHotkey::HandsFree:
        return config.handsFreeHotkey.value_or(fallback(hotkey));
    case SettingsHotkey::PasteLast:
        return config.pasteLastHotkey.value_or(fallback(hotkey));
    case SettingsHotkey::ClipboardLibrary:
        return config.clipboardLibraryHotkey.value_or(fallback(hotkey));
    case SettingsHotkey::Cancel:
        return config.cancelHotkey.value_or(fallback(hotkey));
    }
    return {};
}

HotkeyTrigger SettingsShortcutRules::trigger(SettingsHotkey hotkey)
{
    // Dictation and voice note last as long as the key is held; the other four act on a tap.
    return hotkey == SettingsHotkey::Dictation || hotkey == SettingsHotkey::VoiceNote ? HotkeyTrigger::Hold
                                                                                      : HotkeyTrigger::Tap;
}

// Walks the bindings in the order of order() and names the first clash. If a candidate for
// VoiceNote matches both index 0 and index 3, the text names the binding at index 0.
std::optional<QString> SettingsShortcutRules::conflict(
    const QList<HotkeyBinding> &current, SettingsHotkey own, const HotkeyBinding &candidate)
{
    const QList<SettingsHotkey> all = order();
    // Bounded by both lists, so a shorter `current` is checked as far as it goes.
    for (int i = 0; i < all.size() && i < current.size(); ++i) {
        // Recording the key a hotkey already has is no conflict.
        if (all.at(i) == own)
            continue;
        const HotkeyBinding &other = current.at(i);
        // Compares only what is physically pressed. A held and a tapped hotkey on the same keys
        // therefore clash as well.
        if (other.kind == candidate.kind && other.keyCode == candidate.keyCode
            && other.modifiers == candidate.modifiers) {
            return AppLanguageStore::fillPlaceholders(t(u"settings.shortcuts.conflict"), {other.displayName()});
        }
    }
    return std::nullopt;
}

std::optional<QString> SettingsShortcutRules::refusal(
    const AppConfig &config, SettingsHotkey own, const HotkeyBinding &candidate)
{
    // Has to be filled in the order of order(), because conflict() tells whose binding it looks at
    // by position alone.
    QList<HotkeyBinding> current;
    for (SettingsHotkey each : order())
        current.append(configured(config, each));
    return conflict(current, own, candidate);
}

QList<HotkeyBinding> SettingsShortcutRules::presets()
{
    return {HotkeyBinding::fromLegacy(HotkeyMode::Fn), HotkeyBinding::fromLegacy(HotkeyMode::RightOption),
        HotkeyBinding::fromLegacy(HotkeyMode::ControlSpace)};
}

namespace {

// What sets one hotkey's section apart from the next. Header and footer are text keys, translated
// with t() when the section is built.
struct HotkeyRow
{
    SettingsHotkey hotkey;
    const char16_t *header;
    const char16_t *footer;
    // A pointer to a member and not a function, so that one static table serves any
    // SettingsActions object. It is applied later as actions.*callback.
    std::function<void(const HotkeyBinding &)> SettingsActions::*callback;
};

const QList<HotkeyRow> &hotkeyRows()
{
    static const QList<HotkeyRow> rows {
        {SettingsHotkey::Dictation, u"settings.shortcuts.dictation", u"settings.shortcuts.recordHint",
            &SettingsActions::onHotkeyChange},
        {SettingsHotkey::VoiceNote, u"settings.shortcuts.voiceNote", u"settings.shortcuts.voiceNoteHint",
            &SettingsActions::onVoiceNoteHotkeyChange},
        {SettingsHotkey::HandsFree, u"settings.shortcuts.handsFree", u"settings.shortcuts.handsFreeHint",
            &SettingsActions::onHandsFreeHotkeyChange},
        {SettingsHotkey::PasteLast, u"settings.shortcuts.pasteLast", u"settings.shortcuts.pasteLastHint",
            &SettingsActions::onPasteLastHotkeyChange},
        {SettingsHotkey::ClipboardLibrary, u"settings.shortcuts.clipboardLibrary",
            u"settings.shortcuts.clipboardLibraryHint", &SettingsActions::onClipboardLibraryHotkeyChange},
        {SettingsHotkey::Cancel, u"settings.shortcuts.cancel", u"settings.shortcuts.cancelHint",
            &SettingsActions::onCancelHotkeyChange},
    };
    return rows;
}

} // namespace

SettingsShortcutsTab::SettingsShortcutsTab(const SettingsContext &context, QWidget *parent)
    : SettingsPage(t(u"settings.tab.shortcuts"), parent)
    , m_heldKeyCheck(context.services.heldKeyCheck)
{
    setObjectName(QStringLiteral("shortcutsTab"));
    const SettingsActions actions = context.actions;
    const AppConfig &config = context.configStore->config();
    // Filled completely before the first section is built, since notes, recorders and validators
    // all index into it.
    for (SettingsHotkey each : SettingsShortcutRules::order())
        m_bindings.append(SettingsShortcutRules::configured(config, each));
    m_handsFreeEnabled = config.handsFreeEnabled;

    QVBoxLayout *column = this->column();
    for (const HotkeyRow &row : hotkeyRows()) {
        const int index = int(SettingsShortcutRules::order().indexOf(row.hotkey));
        // A key the desktop does not bind says so instead of what it would do.
        const QString unbound = DesktopShortcutOffer::shared().keyNote(m_bindings.at(index).displayName());
        QGroupBox *section = SettingsPage::section(column, t(row.header), unbound.isEmpty() ? t(row.footer) : unbound);
        // The index makes the name, so the dictation section is "hotkey-0" and the cancel section
        // "hotkey-5".
        section->setObjectName(QStringLiteral("hotkey-%1").arg(index));
        // What the desktop binds changes while the tab is open (a key assigned in its settings).
        if (auto *footer = section->parentWidget()->findChild<QLabel *>(QStringLiteral("settingsFooter"))) {
            // The label is the context object, so the connection ends with it. The binding is
            // looked up again on each signal, so the note is about the key held then and not the
            // one the tab opened with.
            connect(&DesktopShortcutOffer::shared(), &DesktopShortcutOffer::changed, footer,
                [this, footer, index, text = t(row.footer)] {
                    const QString note = DesktopShortcutOffer::shared().keyNote(m_bindings.at(index).displayName());
                    footer->setText(note.isEmpty() ? text : note);
                });
        }
        if (row.hotkey == SettingsHotkey::HandsFree) {
            SettingsPage::toggle(
                section, t(u"settings.shortcuts.handsFreeEnabled"), m_handsFreeEnabled, [this, actions](bool on) {
                    m_handsFreeEnabled = on;
                    if (actions.onHandsFreeEnabledChange)
                        actions.onHandsFreeEnabledChange(on);
                });
        }
        // Built once and outside any block, so a redraw() does not disturb a recording. In return
        // it has to be told when its binding changes elsewhere, as the presets do below.
        auto *recorder = new HotkeyRecorderView(m_bindings.at(index), SettingsShortcutRules::trigger(row.hotkey),
            SettingsShortcutRules::fallback(row.hotkey), section, validatorFor(row.hotkey));
        recorder->setAccessibleName(t(row.header));
        m_recorders.append(recorder);
        SettingsPage::rows(section)->addWidget(recorder);
        connect(recorder, &HotkeyRecorderView::bindingChanged, this,
            [this, actions, index, callback = row.callback](const HotkeyBinding &binding) {
                // Stored first: the redraw builds the presets and hints from m_bindings, and the
                // validators of the other hotkeys must see the new key too.
                m_bindings[index] = binding;
                // Picks this row's callback out of the actions and skips it when none was set.
                if (actions.*callback)
                    (actions.*callback)(binding);
                redraw();
            });
        // The other rows end here; only dictation gets presets.
        if (row.hotkey != SettingsHotkey::Dictation)
            continue;
        // The presets, right under the dictation recorder.
        addBlock([this, actions](QVBoxLayout *into) {
            QGroupBox *presets = SettingsPage::section(into, t(u"settings.shortcuts.presets"));
            presets->setObjectName(QStringLiteral("presets"));
            for (const HotkeyBinding &preset : SettingsShortcutRules::presets()) {
                // At most the preset equal to the present binding gets the check mark. With a key
                // recorded freely, none may have it.
                const bool current = m_bindings.at(0) == preset;
                SettingsPage::choiceRow(presets, preset.displayName(), QString(), current, [this, actions, preset] {
                    // The same check as a recorded key: one owner per key.
                    if (auto refusal = validatorFor(SettingsHotkey::Dictation)(preset)) {
                        // Kept in a member because the label that shows it exists only after the
                        // redraw below has built the block again. The binding stays as it was.
                        m_presetRefusal = *refusal;
                    } else {
                        m_presetRefusal.clear();
                        m_bindings[0] = preset;
                        // The recorder is not rebuilt by a redraw, so it would go on showing the
                        // old key without this.
                        m_recorders.at(0)->setBinding(preset);
                        if (actions.onHotkeyChange)
                            actions.onHotkeyChange(preset);
                    }
                    // Needed on both paths: it either brings up the refusal or removes it and
                    // moves the check mark.
                    redraw();
                });
            }
            if (!m_presetRefusal.isEmpty()) {
                auto *refusal = plainLabel(m_presetRefusal, presets);
                refusal->setObjectName(QStringLiteral("presetRefusal"));
                refusal->setWordWrap(true);
                SettingsPage::tint(refusal, SettingsPage::Tone::error);
                SettingsPage::rows(presets)->addWidget(refusal);
            }
        });
    }
    addBlock([this](QVBoxLayout *into) {
        // Where the desktop binds no shortcuts the health section below says what works.
        if (HotkeyHealthStore::shared().shortcutsUnavailable())
            return;
        QGroupBox *hints = SettingsPage::section(into, QString());
        // Read on every rebuild, so the hints name the key just recorded or picked.
        const QString name = m_bindings.at(0).displayName();
        auto *hotkey = AccessibleChoice::markdownLabel(
            DesktopShortcutOffer::shared().howToDictate(name, t(u"main.hotkeyHint")), hints);
        hotkey->setObjectName(QStringLiteral("hotkeyHint"));
        hotkey->setWordWrap(true);
        SettingsPage::rows(hints)->addWidget(hotkey);
        // Command mode is a hold of the same key: said only where the desktop holds it.
        const DesktopShortcutOffer::DictationKey key = DesktopShortcutOffer::shared().dictationKey(name);
        // Without a held key the block ends after the dictation hint. Otherwise the name in
        // key.key fills the placeholder of the command mode text.
        if (!key.holds())
            return;
        auto *command = AccessibleChoice::markdownLabel(
            AppLanguageStore::fillPlaceholders(t(u"main.commandModeHint"), {key.key}), hints);
        command->setObjectName(QStringLiteral("commandModeHint"));
        command->setWordWrap(true);
        command->setForegroundRole(QPalette::PlaceholderText);
        SettingsPage::rows(hints)->addWidget(command);
    });
    // Renews the presets and hints when the desktop's bindings change. The section footers are
    // outside the blocks, which is why each has its own connection above.
    connect(&DesktopShortcutOffer::shared(), &DesktopShortcutOffer::changed, this, &SettingsShortcutsTab::redraw);
    column->addWidget(new HotkeyHealthSection(actions.onRepairHotkeyCapture));
    column->addStretch(1);
}

// The six are checked among themselves first, then against every other key the application holds.
HotkeyRecorderView::Validator SettingsShortcutsTab::validatorFor(SettingsHotkey hotkey)
{
    // The validator's own position, used to look up its binding at the time of the check.
    const int index = int(SettingsShortcutRules::order().indexOf(hotkey));
    HotkeyRecorderView::Validator others;
    // Hands over a getter and not a binding: the key may have changed since the validator was
    // made, and the getter returns the one held at the moment it is called.
    if (m_heldKeyCheck)
        others = m_heldKeyCheck([this, index]() -> std::optional<HotkeyBinding> { return m_bindings.at(index); });
    // Captures `this` to read the live m_bindings, so a validator must not be used after the tab
    // is gone. Any text returned is a refusal; no value means the key is accepted.
    return [this, hotkey, others](const HotkeyBinding &candidate) -> std::optional<QString> {
        if (auto refusal = SettingsShortcutRules::conflict(m_bindings, hotkey, candidate))
            return refusal;
        // With no outside check supplied, passing the check among the six is enough.
        return others ? others(candidate) : std::nullopt;
    };
}

} // namespace murmela

#include "moc_SettingsShortcutsTab.cpp"
