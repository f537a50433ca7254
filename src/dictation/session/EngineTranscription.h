#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QHash>
#include <QList>
#include <QString>

#include "dictation/session/RecordingTranscription.h"
#include "foundation/config/ConfigEnums.h"
#include "foundation/config/DictationLanguagePreferences.h"

namespace murmela {

class CloudEngineClient;

// Where a finished recording goes first, decided from the mode and the state of the service at
// that moment. The first match of the routing table wins.
namespace EngineChoice {

struct Inputs
{
    EngineMode mode = EngineMode::Auto;
    bool localAvailable = false; // the model's folder is there, or the engine is ready
    bool cloudOK = false; // reachable, probed at most 50 s ago, cloud not skipped for the session
    bool online = true; // the network path is up
    bool reachable = true; // the service answered its last probe
    bool signedIn = false; // signed in with a refresh token stored
    qint64 pcmBytes = 0;
};

enum class FirstStep {
    Local, // on the device, final
    LocalFirstAuto, // auto with an on-device engine: local first, one cloud retry
    LocalCloudNotOK, // the cloud is not OK: local first, one cloud retry
    ShortClipCloud, // cloud mode, a short clip: cloud first, local on any error
    LocalWithCloudFallback, // auto, the cloud unusable
    NetworkRequired, // cloud mode, offline
    AuthRequired, // cloud mode, signed out
    FullCloud, // the cloud, local after a failure
};

// Fewer PCM bytes than this (1.5 s of audio) make a short clip.
constexpr qint64 kShortClipBytes = 48000;

FirstStep firstStep(const Inputs &in);

} // namespace EngineChoice

// The real transcription of a recording: the engine choice and the fallback both ways, the
// on-device engine with its language attempts followed by the polish library, and the cloud
// engine under its time limit. Results and failures go to the completion on the main thread;
// work of an abandoned session may still finish, and its result is then dropped by the caller.
class EngineTranscription final : public RecordingTranscription
{
public:
    struct Limits
    {
        std::chrono::milliseconds cloudAttempt {35000};
        std::chrono::seconds healthFreshness {50};
    };

    explicit EngineTranscription(std::shared_ptr<CloudEngineClient> cloud);
    EngineTranscription(std::shared_ptr<CloudEngineClient> cloud, Limits limits);
    ~EngineTranscription() override;

    void transcribe(
        DictationCoordinator &coordinator, const RecordingToTranscribe &recording, Completion done) override;
    void abandon(quint64 session) override;
    void cancel(quint64 session) override;

    /// The on-device language attempts in order; none stands for automatic detection.
    static QList<std::optional<QString>> languageAttempts(DictationLanguagePreferences preferences, bool selfTest);
    /// A decode of the recording at `wavPath` in parts while it records, when the on-device
    /// engine is the one to transcribe it first and knows its first language; else none.
    static std::shared_ptr<LocalPartDecoder> startPartDecoding(
        DictationCoordinator &coordinator, const QString &wavPath);

private:
    std::shared_ptr<CloudEngineClient> m_cloud;
    Limits m_limits;
};

} // namespace murmela
