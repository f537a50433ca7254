#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "platform/AudioInput.h"

namespace murmela {

// Why the level meter does not run.
struct MicMonitorError
{
    enum class Kind { failed, noDevice, denied, inUse };

    Kind kind = Kind::failed;
    QString text; // the platform's description, for `failed` only

    static MicMonitorError failed(QString text) { return {Kind::failed, std::move(text)}; }
    bool operator==(const MicMonitorError &) const = default;
};

// A live input level for settings and onboarding screens, independent of any recording: its own
// capture stream, one level between 0 and 1 per delivered buffer. Main thread; the stream's
// thread only measures and hands the value over.
class MicLevelMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MicLevelMonitor)

public:
    explicit MicLevelMonitor(QObject *parent = nullptr);
    ~MicLevelMonitor() override;

    float level() const { return m_level; }
    const std::optional<MicMonitorError> &error() const { return m_error; }
    bool isRunning() const { return m_isRunning; }

    /// Starts metering `deviceID` (none: the system default); never throws, the outcome is in
    /// isRunning(), error() and level(). Always stops a previous stream first.
    void start(const std::optional<QString> &deviceID);
    /// Stops metering; the level drops to 0 and the error stays.
    void stop();

    /// The meter's curve: ten times the RMS, clamped to 0…1.
    static float levelForRms(float rms);
    /// The RMS of channel 0 of `size` bytes of interleaved frames; none when there is no frame.
    static std::optional<float> channelZeroRms(const char *data, qsizetype size, const AudioBufferFormat &format);

Q_SIGNALS:
    void levelChanged(float level);
    void errorChanged();
    void isRunningChanged(bool running);

private:
    void setLevel(float level);
    void setError(std::optional<MicMonitorError> error);
    void setRunning(bool running);

    float m_level = 0;
    std::optional<MicMonitorError> m_error;
    bool m_isRunning = false;
    std::unique_ptr<AudioCaptureStream> m_engine;
    // Readings of an earlier stream that arrive late are dropped by this count.
    quint64 m_generation = 0;
};

} // namespace murmela
