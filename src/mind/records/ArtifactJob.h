#pragma once

#include <optional>
#include <tuple>

#include <QString>

#include "base/Error.h"
#include "mind/records/MindCoding.h"

// The job in which the service generates an artifact, the options it was started with, and the
// error with which the studio's poll reports a job that ended without an artifact.
namespace murmela::MindClient {

struct ArtifactGenerateOpts
{
    std::optional<QString> style;
    std::optional<QString> length;
    std::optional<QString> language;
    std::optional<QString> focus;
    std::optional<QString> instructions;
    std::optional<QString> audience;

    static auto jsonFields()
    {
        using namespace json;
        using O = ArtifactGenerateOpts;
        return std::tuple {field("style", &O::style), field("length", &O::length), field("language", &O::language),
            field("focus", &O::focus), field("instructions", &O::instructions), field("audience", &O::audience)};
    }
};

class ArtifactJobTerminalError : public Error
{
public:
    enum class Case { Failed, Cancelled, TimedOut };

    static ArtifactJobTerminalError failed(const QString &message) { return {Case::Failed, message}; }
    static ArtifactJobTerminalError cancelled() { return {Case::Cancelled, QStringLiteral("Studio job cancelled")}; }
    static ArtifactJobTerminalError timedOut() { return {Case::TimedOut, QStringLiteral("Studio job timed out")}; }

    Case errorCase() const noexcept { return m_case; }
    // The user-facing text: a failure's own message, else the case's fixed text.
    const QString &description() const noexcept { return message(); }

private:
    ArtifactJobTerminalError(Case c, const QString &description)
        : Error(QStringLiteral("ArtifactJob"), int(c), description)
        , m_case(c)
    {
    }

    Case m_case;
};

struct ArtifactJob
{
    QString id;
    QString user_id;
    QString notebook_id;
    QString artifact_type;
    QString plan;
    ArtifactGenerateOpts opts;
    QString status;
    std::optional<qint64> progress_pct;
    qint64 attempts = 0;
    std::optional<QString> last_error;
    std::optional<QString> artifact_id;
    QString created_at;
    QString updated_at;

    // "done", "failed" and "cancelled" end the poll; anything else goes on waiting.
    bool isFinal() const;
    // The progress to show, 0 to 100: the service's figure clamped, else estimated from the status.
    int shownProgress() const;
    // The error a final job that produced no artifact ends the poll with; none while it runs,
    // after a good "done" and after "cancelled".
    std::optional<ArtifactJobTerminalError> terminalError() const;

    static auto jsonFields()
    {
        using namespace json;
        using J = ArtifactJob;
        return std::tuple {field("id", &J::id), field("user_id", &J::user_id), field("notebook_id", &J::notebook_id),
            field("artifact_type", &J::artifact_type), field("plan", &J::plan), field("opts", &J::opts),
            field("status", &J::status), field("progress_pct", &J::progress_pct), field("attempts", &J::attempts),
            field("last_error", &J::last_error), field("artifact_id", &J::artifact_id),
            field("created_at", &J::created_at), field("updated_at", &J::updated_at)};
    }
};

} // namespace murmela::MindClient

MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ArtifactGenerateOpts)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ArtifactJob)
