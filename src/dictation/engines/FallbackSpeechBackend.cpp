/*
 * Offers several speech backends as one. Questions about a model go to the backends in list order,
 * and the first non-empty answer counts; the texts for a missing model are joined instead. Both
 * ways of making a recogniser, in the background through create() and directly through loadNow(),
 * end in the same loop, which catches a failed load and goes on to the next backend.
 */
#include "dictation/engines/FallbackSpeechBackend.h"

#include "base/AsyncTimeout.h"
#include "base/Error.h"
#include "base/MurmelaLog.h"
#include "dictation/engines/MoonshineBackend.h"
#include "dictation/engines/PocketSphinxBackend.h"

namespace murmela {

namespace {

using Backends = std::vector<std::shared_ptr<SpeechRecognizerBackend>>;

// With an empty list the loop does nothing and the error thrown at the end has an empty text.
std::shared_ptr<SpeechRecognizer> loadFirst(const Backends &backends, const QString &model)
{
    QStringList failures;
    for (const auto &backend : backends) {
        try {
            std::shared_ptr<SpeechRecognizer> recognizer = backend->loadNow(model);
            if (!failures.isEmpty())
                MurmelaLog::info(QStringLiteral("On-device speech falls back to ") + recognizer->engineName());
            return recognizer;
        } catch (const CancelledError &) {
            // A cancelled load ends the search; counted as a failure, it would start the next
            // engine for a caller who has given up.
            throw;
        } catch (const std::exception &e) {
            failures.append(describe(e));
            MurmelaLog::error(QStringLiteral("On-device speech engine unavailable: ") + failures.last());
        }
    }
    throw Error(QStringLiteral("LocalSTT"), 1, failures.join(QLatin1Char(' ')));
}

} // namespace

FallbackSpeechBackend::FallbackSpeechBackend(std::vector<std::shared_ptr<SpeechRecognizerBackend>> backends)
    : m_backends(std::move(backends))
{
}

std::shared_ptr<SpeechRecognizerBackend> FallbackSpeechBackend::makeDefault()
{
    return std::make_shared<FallbackSpeechBackend>(std::vector<std::shared_ptr<SpeechRecognizerBackend>> {
        std::make_shared<MoonshineBackend>(), std::make_shared<PocketSphinxBackend>()});
}

QString FallbackSpeechBackend::resolveModelFolder(const QString &model) const
{
    for (const auto &backend : m_backends) {
        QString folder = backend->resolveModelFolder(model);
        if (!folder.isEmpty())
            return folder;
    }
    return {};
}

// Names the first engine that reports the model; should its load then fail, the recogniser comes
// from a later backend and can have another name.
QString FallbackSpeechBackend::engineFor(const QString &model) const
{
    for (const auto &backend : m_backends) {
        QString engine = backend->engineFor(model);
        if (!engine.isEmpty())
            return engine;
    }
    return {};
}

QString FallbackSpeechBackend::missingModelMessage(const QString &model) const
{
    QStringList messages;
    for (const auto &backend : m_backends)
        messages.append(backend->missingModelMessage(model));
    return messages.join(QLatin1Char(' '));
}

QCoro::Task<std::shared_ptr<SpeechRecognizer>> FallbackSpeechBackend::create(
    SpeechRecognizerConfig config, std::stop_token stop)
{
    // Each backend finds its own model; the folder of the configuration is only the first one's.
    // Named, not a temporary: this compiler destroys a coroutine's prvalue argument twice.
    std::function<std::shared_ptr<SpeechRecognizer>()> loader
        = [backends = m_backends, model = config.model] { return loadFirst(backends, model); };
    // The loader holds its own copy of the list, so the backends live until the load ends, even if
    // this object goes first.
    auto pendingLoadInBackground = loadInBackground(std::move(loader), std::move(stop));
    co_return co_await std::move(pendingLoadInBackground);
}

std::shared_ptr<SpeechRecognizer> FallbackSpeechBackend::loadNow(const QString &model)
{
    return loadFirst(m_backends, model);
}

} // namespace murmela
