#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include "foundation/ui/HotkeyRecorderView.h"
#include "settings/ui/SettingsContext.h"
#include "settings/ui/SettingsPage.h"
#include "settings/ui/SettingsShortcutRules.h"

namespace murmela {

// The Shortcuts tab: the six global hotkeys, the dictation presets and the health of hotkey
// capture. Every change goes out through the context's callbacks.
class SettingsShortcutsTab final : public SettingsPage
{
    Q_OBJECT

public:
    explicit SettingsShortcutsTab(const SettingsContext &context, QWidget *parent = nullptr);

private:
    HotkeyRecorderView::Validator validatorFor(SettingsHotkey hotkey);

    std::function<HotkeyRecorderView::Validator(std::function<std::optional<HotkeyBinding>()> own)> m_heldKeyCheck;
    // The six bindings as the tab shows them: loaded once, then following the tab's own edits.
    QList<HotkeyBinding> m_bindings;
    bool m_handsFreeEnabled = false;
    QString m_presetRefusal;
    QList<HotkeyRecorderView *> m_recorders;
};

} // namespace murmela
