#include "sync/MindAppearanceSink.h"

namespace murmela {

namespace {

// Stands in for the Mind appearance's stores until they exist: keeps nothing, offers nothing.
class MindAppearanceStandIn final : public MindAppearanceSink
{
public:
    bool keepsAppearance() const override { return false; }
    std::optional<MindReadingStyleId> readingStyle() const override { return std::nullopt; }
    bool applyPulledReadingStyle(MindReadingStyleId) override { return false; }
    bool applyRemotePrefsObject(const QJsonObject &) override { return false; }
    QCoro::Task<void> downloadBackgroundIfNeeded(QString, QString, QJsonObject) override { co_return; }
    std::optional<QJsonObject> remoteOverridePatch() const override { return std::nullopt; }
    std::optional<QJsonValue> remoteLayoutMember(const QString &) const override { return std::nullopt; }
};

std::shared_ptr<MindAppearanceSink> &installed()
{
    static std::shared_ptr<MindAppearanceSink> sink;
    return sink;
}

} // namespace

MindAppearanceSink &MindAppearanceSink::shared()
{
    static MindAppearanceStandIn standIn;
    const std::shared_ptr<MindAppearanceSink> &sink = installed();
    return sink ? *sink : static_cast<MindAppearanceSink &>(standIn);
}

void MindAppearanceSink::install(std::shared_ptr<MindAppearanceSink> sink)
{
    installed() = std::move(sink);
}

} // namespace murmela
