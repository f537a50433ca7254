/*
 * Hands the configured hotkey to a monitor and writes its press and release edges to the log. The
 * monitor is built with the service and begins listening in start().
 */
#include "app/HotkeyLoggingDictation.h"

#include "base/MurmelaLog.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/hotkeys/HotkeyMonitor.h"
#include "foundation/config/ConfigStore.h"
#include "platform/KeyEventSource.h"

namespace murmela {

HotkeyLoggingDictation::HotkeyLoggingDictation(ConfigStore &configStore, std::unique_ptr<KeyEventSource> keySource)
    : m_configStore(configStore)
    , m_keySource(std::move(keySource))
{
    HotkeyHealthStore::shared();
    // The monitor gets a plain pointer to the source. The source is declared before it in the
    // class and so is destroyed after it.
    m_monitor = std::make_unique<HotkeyMonitor>(m_keySource.get(), true);
    // Its edges are only logged until the dictation session consumes them.
    QObject::connect(
        m_monitor.get(), &HotkeyMonitor::pressed, [] { MurmelaLog::info(QStringLiteral("Hotkey: press")); });
    QObject::connect(
        m_monitor.get(), &HotkeyMonitor::released, [] { MurmelaLog::info(QStringLiteral("Hotkey: release")); });
}

HotkeyLoggingDictation::~HotkeyLoggingDictation() = default;

void HotkeyLoggingDictation::start()
{
    if (!m_keySource) {
        MurmelaLog::error(QStringLiteral("Hotkey: no keyboard source for this session"));
        return;
    }
    const AppConfig &config = m_configStore.config();
    // The newer setting wins when it is present; otherwise the binding is made from the legacy
    // hotkey value.
    m_monitor->start(config.dictationHotkey.value_or(HotkeyBinding::fromLegacy(config.hotkey)));
}

void HotkeyLoggingDictation::stop()
{
    m_monitor->stop();
}

void HotkeyLoggingDictation::setOnDictationActiveChange(std::function<void(bool)>)
{
    // Nothing records yet, so dictation never becomes active.
}

} // namespace murmela
