#pragma once

#include <QPointer>
#include <QWidget>

#include "settings/ui/SettingsContext.h"

class QCheckBox;
class QDoubleSpinBox;

namespace murmela {

class SettingsPage;

// The Privacy tab; its state (the scripts switch, read from the account) is checked by the
// loading and saving tasks through a QPointer, since the tab may be gone when they answer.
class SettingsPrivacyTab final : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPrivacyTab(const SettingsContext &context, QWidget *parent = nullptr);

    bool scriptsEnabled() const { return m_scriptsEnabled; }
    bool scriptsBusy() const { return m_scriptsBusy; }
    QDoubleSpinBox *voiceMaxGB() const { return m_voiceMaxGB; }

    // The account's value arrived: shown, and not sent back.
    void scriptsLoaded(bool enabled);
    // The user turned the switch: saved with its three fixed companions.
    void userSetScripts(bool enabled);
    void scriptsSaved();

private:
    void loadScriptsSetting();

    SettingsContext m_context;
    SettingsPage *m_page;
    QDoubleSpinBox *m_voiceMaxGB = nullptr;
    QPointer<QCheckBox> m_scriptsSwitch;
    bool m_scriptsEnabled = false;
    bool m_scriptsBusy = false;
};

} // namespace murmela
