/*
 * Holds a notebook's artifacts and the answers around them as plain data, with no logic of their
 * own. Each record's jsonFields() pairs JSON keys with pointers to its members, and a member left
 * out of that tuple takes no part in the mapping. Optional members keep "absent" apart from
 * "present but empty".
 */
#pragma once

#include <optional>
#include <tuple>

#include <QString>

#include "mind/records/ArtifactBodyJSON.h"
#include "mind/records/MindCoding.h"
#include "mind/records/SourceRecords.h"

// A notebook's studio artifacts and the answers around them: the edit body, the share link, the
// save-as-note and convert-to-source answers.
namespace murmela::MindClient {

struct Artifact
{
    QString id;
    QString notebook_id;
    QString type;
    QString title;
    // The two bodies are independent: nothing here makes exactly one of them present, so a reader
    // must check both.
    std::optional<QString> body_text;
    std::optional<ArtifactBodyJSON> body_json;
    std::optional<QString> note_id;
    QString created_at;
    // Listed although its content did not decode: shown marked, never opened as empty.
    bool unreadable = false;

    // `unreadable` has no key here: it is local state that stays false until code sets it.
    static auto jsonFields()
    {
        using namespace json;
        using A = Artifact;
        // Renaming a member leaves its JSON key as it is; changing the quoted name changes the
        // exchanged format.
        return std::tuple {field("id", &A::id), field("notebook_id", &A::notebook_id), field("type", &A::type),
            field("title", &A::title), field("body_text", &A::body_text), field("body_json", &A::body_json),
            field("note_id", &A::note_id), field("created_at", &A::created_at)};
    }
};

// Only written: names only what changes.
struct ArtifactPatch
{
    // No value leaves the title alone, while a present empty string is itself a change.
    std::optional<QString> title;
    std::optional<QString> body_text;
    std::optional<ArtifactBodyJSON> body_json;

    static auto jsonFields()
    {
        using namespace json;
        using P = ArtifactPatch;
        return std::tuple {
            field("title", &P::title), field("body_text", &P::body_text), field("body_json", &P::body_json)};
    }
};

struct ShareLink
{
    QString artifact_id;
    QString url;
    QString token;
    // Kept as text, so it has to be parsed before it is compared with a clock.
    QString expires_at;

    static auto jsonFields()
    {
        using namespace json;
        using L = ShareLink;
        return std::tuple {field("artifact_id", &L::artifact_id), field("url", &L::url), field("token", &L::token),
            field("expires_at", &L::expires_at)};
    }
};

struct SaveAsNoteResponse
{
    QString note_id;
    QString status;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {
            field("note_id", &SaveAsNoteResponse::note_id), field("status", &SaveAsNoteResponse::status)};
    }
};

struct ConvertNoteToSourceResult
{
    QString source_id;
    QString artifact_id;
    // May be absent even though `source_id` is a plain member, so test it before dereferencing.
    std::optional<Source> source;

    static auto jsonFields()
    {
        using namespace json;
        using R = ConvertNoteToSourceResult;
        return std::tuple {
            field("source_id", &R::source_id), field("artifact_id", &R::artifact_id), field("source", &R::source)};
    }
};

} // namespace murmela::MindClient

MURMELA_MIND_EXTERN_CODING(murmela::MindClient::Artifact)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ArtifactPatch)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ShareLink)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::SaveAsNoteResponse)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ConvertNoteToSourceResult)
