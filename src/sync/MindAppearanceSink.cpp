/*
 * Routes the preference sync's reads and writes of the Mind appearance to whoever stores them.
 * Callers go through shared(), which gives a wholly installed sink if there is one and otherwise a
 * registry that looks up the handler of the part asked for at each call. The handlers sit in one
 * static pair, so installing or removing one takes effect with the next call. Both slots start
 * empty, and the registry then answers false, none or a finished task.
 */
#include "sync/MindAppearanceSink.h"

namespace murmela {

namespace {

struct Handlers
{
    std::shared_ptr<MindReadingStyleHandler> readingStyle;
    std::shared_ptr<MindEnvironmentHandler> environment;
};

Handlers &handlers()
{
    static Handlers installed;
    return installed;
}

// Hands each call to the handler of its part; without one, keeps nothing and offers nothing.
class MindAppearanceRegistry final : public MindAppearanceSink
{
public:
    // One handler is enough for true, so a caller can still get no reading style or no layout
    // member after this answered true.
    bool keepsAppearance() const override { return handlers().readingStyle || handlers().environment; }
    std::optional<MindReadingStyleId> readingStyle() const override
    {
        if (const auto &style = handlers().readingStyle)
            return style->readingStyle();
        return std::nullopt;
    }
    bool applyPulledReadingStyle(MindReadingStyleId style) override
    {
        // The local copy keeps the handler alive through the call even if applying the style leads
        // to another one being installed.
        const std::shared_ptr<MindReadingStyleHandler> handler = handlers().readingStyle;
        if (!handler)
            return false;
        handler->applyPulledReadingStyle(style);
        return true;
    }
    bool applyRemotePrefsObject(const QJsonObject &prefs) override
    {
        const std::shared_ptr<MindEnvironmentHandler> handler = handlers().environment;
        if (!handler)
            return false;
        // True means that a handler took the object; the handler itself reports no result.
        handler->applyRemotePrefsObject(prefs);
        return true;
    }
    QCoro::Task<void> retryBackgroundTransfers(QString baseURL, QString token) override
    {
        // Held for the whole call: a handler removed meanwhile stays alive until it returns.
        const std::shared_ptr<MindEnvironmentHandler> handler = handlers().environment;
        if (handler) {
            auto pendingRetryBackgroundTransfers = handler->retryBackgroundTransfers(baseURL, token);
            co_await std::move(pendingRetryBackgroundTransfers);
        }
    }
    QCoro::Task<void> downloadBackgroundIfNeeded(QString baseURL, QString token, QJsonObject ref) override
    {
        const std::shared_ptr<MindEnvironmentHandler> handler = handlers().environment;
        if (handler) {
            auto pendingDownloadBackgroundIfNeeded = handler->downloadBackgroundIfNeeded(baseURL, token, ref);
            co_await std::move(pendingDownloadBackgroundIfNeeded);
        }
    }
    std::optional<QJsonObject> remoteOverridePatch() const override
    {
        if (const auto &environment = handlers().environment)
            return environment->remoteOverridePatch();
        return std::nullopt;
    }
    std::optional<QJsonValue> remoteLayoutMember(const QString &name) const override
    {
        if (const auto &environment = handlers().environment)
            return environment->remoteLayoutMember(name);
        return std::nullopt;
    }
};

std::shared_ptr<MindAppearanceSink> &installed()
{
    static std::shared_ptr<MindAppearanceSink> sink;
    return sink;
}

} // namespace

MindAppearanceSink &MindAppearanceSink::shared()
{
    static MindAppearanceRegistry registry;
    const std::shared_ptr<MindAppearanceSink> &sink = installed();
    // An installed sink hides the registry but leaves its handlers in place, so they answer again
    // after install() with none. The reference does not own the sink and must not be kept past the
    // next install().
    return sink ? *sink : static_cast<MindAppearanceSink &>(registry);
}

void MindAppearanceSink::install(std::shared_ptr<MindAppearanceSink> sink)
{
    installed() = std::move(sink);
}

namespace MindPreferenceHandlers {

void installReadingStyle(std::shared_ptr<MindReadingStyleHandler> handler)
{
    handlers().readingStyle = std::move(handler);
}

void installEnvironment(std::shared_ptr<MindEnvironmentHandler> handler)
{
    handlers().environment = std::move(handler);
}

} // namespace MindPreferenceHandlers

} // namespace murmela
