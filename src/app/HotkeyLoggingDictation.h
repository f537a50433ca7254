#pragma once

#include <functional>
#include <memory>

#include "app/DictationService.h"

namespace murmela {

class ConfigStore;
class HotkeyMonitor;
class KeyEventSource;

// Until the dictation coordinator is wired in: captures the dictation hotkey and logs its edges.
class HotkeyLoggingDictation final : public DictationService
{
public:
    HotkeyLoggingDictation(ConfigStore &configStore, std::unique_ptr<KeyEventSource> keySource);
    ~HotkeyLoggingDictation() override;

    void start() override;
    void stop() override;
    void setOnDictationActiveChange(std::function<void(bool active)> callback) override;

private:
    ConfigStore &m_configStore;
    std::unique_ptr<KeyEventSource> m_keySource;
    std::unique_ptr<HotkeyMonitor> m_monitor;
};

} // namespace murmela
