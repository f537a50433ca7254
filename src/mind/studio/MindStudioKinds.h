#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "mind/records/ArtifactJob.h"

// The studio's vocabulary of artifact kinds (labels, icons, job texts) and the options of one
// generation request.
namespace murmela {

// The options of one generation; the tiles set style and length only.
struct MindStudioGenerateOpts
{
    std::optional<QString> style;
    std::optional<QString> length;
    std::optional<QString> language;
    std::optional<QString> focus;
    std::optional<QString> audience;

    bool operator==(const MindStudioGenerateOpts &) const = default;
    // Equal once an empty option counts as absent: what the request sends.
    bool sendsSameAs(const MindStudioGenerateOpts &other) const;
};

// The JSON body of a generation: "type" and every present, non-empty option, untrimmed.
QByteArray mindStudioGenerateBody(const QString &type, const MindStudioGenerateOpts &opts);

namespace MindStudioKinds {

// The label of a kind in the UI language; an unknown kind is returned unchanged.
QString label(const QString &type);
// The freedesktop icon name of a kind; a generic one for an unknown kind.
QString icon(const QString &type);
// "<label> · <status>" of a job, the status named for "queued" and "running".
QString jobBadgeText(const MindClient::ArtifactJob &job);
// The header's text while a direct generation of `type` runs.
QString generatingText(const QString &type);
// "queued" or "running": the job blocks new generations and shows its card.
bool isActive(const MindClient::ArtifactJob &job);

} // namespace MindStudioKinds

// The percentage the job card shows.
int mindStudioJobProgress(const MindClient::ArtifactJob &job);

} // namespace murmela
