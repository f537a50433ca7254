/*
 * Maps artifact types to their texts and icons through one constant table, and turns generation
 * options into a request body. label() and icon() both look a type up with find() and have a
 * fallback for types the table lacks, and the job and progress texts build on label(). The body
 * and sendsSameAs() share one test, given(), for whether an option counts, so the comparison
 * agrees with what is sent.
 */
#include "mind/studio/MindStudioKinds.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

namespace {

struct Kind
{
    const char *id;
    // A translation key, not a text: label() looks it up at each call, so the result follows the
    // language store.
    const char *labelKey;
    const char *icon;
};

// Icons are freedesktop names; the studio falls back to bundled glyphs where a theme lacks one.
constexpr Kind kKinds[] = {
    {"research_report", "mind.studioResearchReport", "edit-find"},
    {"briefing", "mind.studioBriefing", "text-x-generic"},
    {"study_guide", "mind.studioStudyGuide", "accessories-dictionary"},
    {"faq", "mind.studioFAQ", "help-faq"},
    {"action_items", "mind.studioActions", "checkbox-checked"},
    {"mind_map", "mind.studioMindMap", "network-workgroup"},
    {"audio_overview", "mind.studioAudio", "audio-headphones"},
    {"briefing_audio", "mind.studioBriefingAudio", "audio-headphones"},
    {"quiz", "mind.studioQuiz", "emblem-default"},
    {"flashcards", "mind.studioFlashcards", "view-paged"},
    {"timeline", "mind.studioTimeline", "x-office-calendar"},
    {"infographic", "mind.studioInfographic", "image-x-generic"},
    {"video_overview", "mind.studioVideoOverview", "video-x-generic"},
    {"data_table", "mind.studioDataTable", "x-office-spreadsheet"},
    {"chart", "mind.studioChart", "office-chart-bar"},
    {"cinematic_brief", "mind.studioCinematicBrief", "camera-video"},
    {"note", "mind.studio.note", "accessories-text-editor"},
};

// Matches the id exactly, case included. The pointer refers to the constant table and stays valid
// for the whole run; null means an unknown type, which callers must handle.
const Kind *find(const QString &type)
{
    for (const Kind &kind : kKinds)
        if (type == QLatin1String(kind.id))
            return &kind;
    return nullptr;
}

// Only absent and empty count as not given; a value of blanks is given and is sent as it is.
bool given(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

// Absent and "" are equal here, "" and "short" are not, and two given values must match exactly.
// The values are dereferenced only once both are known to be given.
bool sameSent(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return given(a) == given(b) && (!given(a) || *a == *b);
}

} // namespace

bool MindStudioGenerateOpts::sendsSameAs(const MindStudioGenerateOpts &other) const
{
    return sameSent(style, other.style) && sameSent(length, other.length) && sameSent(language, other.language)
        && sameSent(focus, other.focus) && sameSent(audience, other.audience);
}

QByteArray mindStudioGenerateBody(const QString &type, const MindStudioGenerateOpts &opts)
{
    QJsonObject body {{QStringLiteral("type"), type}};
    // Holds pointers to the options, so none is copied. A new option needs a row here and a
    // comparison in sendsSameAs(), or two requests that differ would compare as equal.
    const std::pair<const char *, const std::optional<QString> *> fields[] = {{"style", &opts.style},
        {"length", &opts.length}, {"language", &opts.language}, {"focus", &opts.focus}, {"audience", &opts.audience}};
    // Type "quiz" with style "" and length "short" yields a body with only "type" and "length".
    for (const auto &[key, value] : fields)
        if (given(*value))
            body.insert(QLatin1String(key), **value);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

namespace MindStudioKinds {

QString label(const QString &type)
{
    const Kind *kind = find(type);
    return kind ? AppLanguageStore::shared().t(QString::fromLatin1(kind->labelKey)) : type;
}

QString icon(const QString &type)
{
    const Kind *kind = find(type);
    return kind ? QString::fromLatin1(kind->icon) : QStringLiteral("starred");
}

QString jobBadgeText(const MindClient::ArtifactJob &job)
{
    const AppLanguageStore &store = AppLanguageStore::shared();
    // Starts as the service's own word, so a status other than the two below appears untranslated
    // instead of blank.
    QString status = job.status;
    if (job.status == u"queued")
        status = store.t(u"mind.studio.jobQueued");
    else if (job.status == u"running")
        status = store.t(u"mind.studio.jobRunning");
    return AppLanguageStore::fillPlaceholders(store.t(u"mind.studio.jobBadge"), {label(job.artifact_type), status});
}

QString generatingText(const QString &type)
{
    return AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(u"mind.studio.generating"), {label(type)});
}

bool isActive(const MindClient::ArtifactJob &job)
{
    // Any other status, an unknown one included, counts as inactive.
    return job.status == u"queued" || job.status == u"running";
}

} // namespace MindStudioKinds

int mindStudioJobProgress(const MindClient::ArtifactJob &job)
{
    // The job record decides the number; nothing is clamped or rounded here.
    return job.shownProgress();
}

} // namespace murmela
