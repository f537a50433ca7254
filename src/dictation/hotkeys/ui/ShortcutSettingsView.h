#pragma once

#include <functional>

#include <QWidget>

#include "foundation/config/HotkeyBinding.h"

class QLabel;

namespace murmela {

class HotkeyHealthSection;
class HotkeyHealthStore;
class ShortcutRecorder;

// The dictation hotkey's recorder above the health of hotkey capture: what the tray's custom
// hotkey item opens until the settings window hosts both.
class ShortcutSettingsView final : public QWidget
{
    Q_OBJECT

public:
    ShortcutSettingsView(HotkeyBinding hotkey, std::function<void(const HotkeyBinding &)> onHotkeyChange,
        std::function<void()> onRepair, HotkeyHealthStore *store = nullptr, QWidget *parent = nullptr);

    ShortcutRecorder *recorder() const { return m_recorder; }
    HotkeyHealthSection *health() const { return m_health; }

private:
    void retranslate();

    QLabel *m_title;
    QLabel *m_hint;
    ShortcutRecorder *m_recorder;
    HotkeyHealthSection *m_health;
};

} // namespace murmela
