#include "mind/studio/MindStudioPreview.h"

#include "mind/chat/MindArtifactParse.h"

namespace murmela {

namespace {

template <typename L> bool filled(const std::optional<L> &list)
{
    return list && !list->isEmpty();
}

} // namespace

MindStudioPreviewKind mindStudioPreviewKind(const MindClient::Artifact &artifact)
{
    const MindClient::ArtifactBodyJSON *body = artifact.body_json ? &*artifact.body_json : nullptr;
    const QString &type = artifact.type;
    if (type == u"chart" && MindArtifactParse::chart(artifact.body_json))
        return MindStudioPreviewKind::Chart;
    if (type == u"data_table" && MindArtifactParse::table(artifact.body_json, artifact.body_text))
        return MindStudioPreviewKind::DataTable;
    if (type == u"mind_map" && body && filled(body->nodes))
        return MindStudioPreviewKind::MindMap;
    if (type == u"video_overview" && !MindArtifactParse::slides(artifact.body_json).slides.isEmpty())
        return MindStudioPreviewKind::Slides;
    if (type == u"timeline" && body && filled(body->events))
        return MindStudioPreviewKind::Timeline;
    if (type == u"infographic" && body && filled(body->sections))
        return MindStudioPreviewKind::Infographic;
    if (type == u"audio_overview") {
        // Any audio text opens the player, which decodes it off this thread and says when it
        // does not decode: decoding megabytes here only to choose a view held the window.
        if (body && body->audio_base64)
            return MindStudioPreviewKind::AudioPlayer;
        return MindStudioPreviewKind::AudioPending;
    }
    return MindStudioPreviewKind::Text;
}

} // namespace murmela
