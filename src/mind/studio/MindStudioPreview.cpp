#include "mind/studio/MindStudioPreview.h"

#include "mind/chat/MindArtifactParse.h"

namespace murmela {

namespace {

template <typename L> bool filled(const std::optional<L> &list)
{
    return list && !list->isEmpty();
}

bool hasChart(const MindClient::ArtifactBodyJSON *body)
{
    if (!body || !filled(body->points))
        return false;
    for (const auto &point : *body->points)
        if (point.labelResolved() && point.valueResolved())
            return true;
    return false;
}

bool hasTable(const MindClient::Artifact &artifact)
{
    const MindClient::ArtifactBodyJSON *body = artifact.body_json ? &*artifact.body_json : nullptr;
    if (body && filled(body->columns))
        return true;
    return artifact.body_text && MindArtifactParse::markdownTable(*artifact.body_text).has_value();
}

} // namespace

MindStudioPreviewKind mindStudioPreviewKind(const MindClient::Artifact &artifact)
{
    const MindClient::ArtifactBodyJSON *body = artifact.body_json ? &*artifact.body_json : nullptr;
    const QString &type = artifact.type;
    if (type == u"chart" && hasChart(body))
        return MindStudioPreviewKind::Chart;
    if (type == u"data_table" && hasTable(artifact))
        return MindStudioPreviewKind::DataTable;
    if (type == u"mind_map" && body && filled(body->nodes))
        return MindStudioPreviewKind::MindMap;
    if (type == u"video_overview" && body && filled(body->slides))
        return MindStudioPreviewKind::Slides;
    if (type == u"timeline" && body && filled(body->events))
        return MindStudioPreviewKind::Timeline;
    if (type == u"infographic" && body && filled(body->sections))
        return MindStudioPreviewKind::Infographic;
    if (type == u"audio_overview") {
        // The empty text decodes to no bytes and still opens the player.
        if (body && body->audio_base64
            && MindClient::Base64Audio::decodeNow(body->audio_base64->base64Text()).has_value())
            return MindStudioPreviewKind::AudioPlayer;
        return MindStudioPreviewKind::AudioPending;
    }
    return MindStudioPreviewKind::Text;
}

} // namespace murmela
