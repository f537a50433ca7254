#pragma once

#include <optional>

#include <QJsonObject>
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

    // The account's record arrived: shown, and not sent back.
    void scriptsLoaded(const QJsonObject &scripts);
    // The user turned the switch: saved with its three sub-switches as the account holds them.
    void userSetScripts(bool enabled);
    // The account's record could not be read, so the change was not sent: back to `before`.
    void scriptsNotSent(bool before);
    void scriptsSaved();

private:
    void loadScriptsSetting();

    SettingsContext m_context;
    SettingsPage *m_page;
    QDoubleSpinBox *m_voiceMaxGB = nullptr;
    QPointer<QCheckBox> m_scriptsSwitch;
    // The account's scripts record as last read or saved; none until one was.
    std::optional<QJsonObject> m_scripts;
    bool m_scriptsEnabled = false;
    bool m_scriptsBusy = false;
};

} // namespace murmela
