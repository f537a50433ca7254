/*
 * Stacks a title, a hint and the shortcut recorder above the health section and links them to the
 * caller's callbacks. A newly recorded binding goes straight to onHotkeyChange, and the view keeps
 * no copy of it. The repair callback and the store are handed on to the health section, where a
 * null store means the shared one. Only the title and the hint are reworded here; the health
 * section follows language changes by itself.
 */
#include "dictation/hotkeys/ui/ShortcutSettingsView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "dictation/hotkeys/ui/HotkeyHealthSection.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/AppConfig.h"
#include "foundation/ui/ApplicationTheme.h"
#include "foundation/ui/ScreenStyle.h"
#include "foundation/ui/ShortcutRecorder.h"

namespace murmela {

ShortcutSettingsView::ShortcutSettingsView(HotkeyBinding hotkey,
    std::function<void(const HotkeyBinding &)> onHotkeyChange, std::function<void()> onRepair, HotkeyHealthStore *store,
    QWidget *parent)
    : QWidget(parent)
    , m_title(ScreenStyle::label(this, ScreenStyle::TextRole::Headline))
    , m_hint(ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary))
    , m_recorder(new ShortcutRecorder(hotkey, HotkeyTrigger::Hold, AppConfig::defaultDictationHotkey(), this))
    , m_health(new HotkeyHealthSection(std::move(onRepair), store, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Grid::spacing);
    layout->addWidget(m_title);
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    layout->addWidget(m_recorder);
    // The layout already puts Grid::spacing between the recorder and the health section, so only
    // the remainder is added and the gap comes to Grid::section.
    layout->addSpacing(Grid::section - Grid::spacing);
    layout->addWidget(m_health, 1);
    connect(m_recorder, &ShortcutRecorder::bindingChanged, this, [onHotkeyChange](const HotkeyBinding &binding) {
        // The lambda holds its own copy of the callback, which may be empty.
        if (onHotkeyChange)
            onHotkeyChange(binding);
    });
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &ShortcutSettingsView::retranslate);
    retranslate();
}

void ShortcutSettingsView::retranslate()
{
    m_title->setText(AppLanguageStore::shared().t(u"settings.shortcuts.dictation"));
    m_hint->setText(AppLanguageStore::shared().t(u"settings.shortcuts.dictationHint"));
}

} // namespace murmela

#include "moc_ShortcutSettingsView.cpp"
