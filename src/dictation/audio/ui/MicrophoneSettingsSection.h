#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QWidget>

#include "dictation/audio/MicLevelMonitor.h"
#include "dictation/audio/MicrophoneDevices.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace murmela {

class MicLevelVisualizerView;

// The settings section that picks the dictation's input device and shows a live level meter.
// It owns no configuration: every choice goes to `onSave` (none for the system default). A saved
// device that is not connected stays chosen and shows as such until the user picks another.
class MicrophoneSettingsSection final : public QWidget
{
    Q_OBJECT

public:
    using SaveHandler = std::function<void(const std::optional<QString> &deviceID)>;

    MicrophoneSettingsSection(
        QString selectedDeviceID, SaveHandler onSave, bool showLevelMeter, QWidget *parent = nullptr);
    ~MicrophoneSettingsSection() override;

    // The chosen device UID; empty for the system default.
    const QString &selectedDeviceID() const { return m_selected; }
    const QList<MicrophoneDevice> &devices() const { return m_devices; }
    bool isSavedDeviceMissing() const;

    // What "Open settings" does; without one it opens the desktop's sound settings where one is
    // installed.
    void setOpenSettingsHandler(std::function<void()> open) { m_openSettingsHandler = std::move(open); }
    QPushButton *openSettingsButton() const { return m_openSettings; }

    QComboBox *picker() const { return m_picker; }
    MicLevelMonitor *monitor() const { return m_monitor; }
    MicLevelVisualizerView *visualizer() const { return m_visualizer; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void reloadDevices();
    void rebuildPicker();
    void choose(const QString &deviceID);
    void startMeter();
    void refreshState();
    void retranslate();
    static QString micErrorText(const MicMonitorError &error);

    QString m_selected;
    SaveHandler m_onSave;
    std::function<void()> m_openSettingsHandler;
    bool m_showLevelMeter;
    QList<MicrophoneDevice> m_devices;
    MicLevelMonitor *m_monitor;

    QLabel *m_header;
    QLabel *m_deviceLabel;
    QComboBox *m_picker;
    QWidget *m_permissionRow;
    QLabel *m_permissionText;
    QPushButton *m_openSettings;
    QLabel *m_noMic;
    QWidget *m_meterRow;
    MicLevelVisualizerView *m_visualizer;
    QLabel *m_hearing;
    QLabel *m_meterError;
    QLabel *m_footer;
};

} // namespace murmela
