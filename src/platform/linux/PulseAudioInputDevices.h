#pragma once

#include <QMediaDevices>

#include "platform/AudioInput.h"

namespace murmela {

// The sources the recorder can record, as PulseAudio lists them: monitors of outputs included,
// which Qt's device list leaves out, so that a monitor set as the default is a device here too.
// Create on the main thread: Qt's device changes tell when to ask again.
class PulseAudioInputDevices final : public AudioInputDevices
{
    Q_OBJECT

public:
    explicit PulseAudioInputDevices(QObject *parent = nullptr);

    QList<AudioInputDeviceInfo> inputs() const override;
    QString defaultInputId() const override;
    bool serverReachable() const override { return m_reachable; }

private:
    QMediaDevices m_mediaDevices;
    mutable bool m_reachable = true;
};

} // namespace murmela
