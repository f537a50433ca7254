#pragma once

#include <vector>

#include "dictation/engines/SpeechRecognizer.h"

namespace murmela {

// Backends tried in order: the first whose model is installed and loads makes the recogniser.
// Each failure before it is logged, so the log says which engine runs and why another does not.
// Creation fails only when none loads, with every backend's reason.
class FallbackSpeechBackend final : public SpeechRecognizerBackend
{
public:
    explicit FallbackSpeechBackend(std::vector<std::shared_ptr<SpeechRecognizerBackend>> backends);

    // Moonshine, then PocketSphinx: the application's engines.
    static std::shared_ptr<SpeechRecognizerBackend> makeDefault();

    QString resolveModelFolder(const QString &model) const override;
    QString missingModelMessage(const QString &model) const override;
    QString engineFor(const QString &model) const override;
    QCoro::Task<std::shared_ptr<SpeechRecognizer>> create(SpeechRecognizerConfig config, std::stop_token stop) override;
    std::shared_ptr<SpeechRecognizer> loadNow(const QString &model) override;

private:
    std::vector<std::shared_ptr<SpeechRecognizerBackend>> m_backends;
};

} // namespace murmela
