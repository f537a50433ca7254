#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>

#include "mind/records/MindCoding.h"

// What reaches a notebook by import: vault files and notes sent by the client, Notion pages and
// video transcripts fetched by the service.
namespace murmela::MindClient {

struct ObsidianFile
{
    QString path;
    QString title;
    QString body;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("path", &ObsidianFile::path), field("title", &ObsidianFile::title),
            field("body", &ObsidianFile::body)};
    }
};

struct AppleNotesItem
{
    std::optional<QString> id;
    QString title;
    QString body;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("id", &AppleNotesItem::id), field("title", &AppleNotesItem::title),
            field("body", &AppleNotesItem::body)};
    }
};

// `{"files": [...]}`, also when there are none.
struct ImportObsidianFilesBody
{
    QList<ObsidianFile> files;

    static auto jsonFields() { return std::tuple {json::field("files", &ImportObsidianFilesBody::files)}; }
};

// `{"items": [...]}`.
struct ImportAppleNotesBody
{
    QList<AppleNotesItem> items;

    static auto jsonFields() { return std::tuple {json::field("items", &ImportAppleNotesBody::items)}; }
};

struct NotionPage
{
    QString id;
    QString title;
    std::optional<QString> url;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {
            field("id", &NotionPage::id), field("title", &NotionPage::title), field("url", &NotionPage::url)};
    }
};

struct YouTubeSegment
{
    double start_sec = 0;
    QString text;

    // The shortest decimal text of the start (a whole number with ".0"), "-", and the first eight
    // characters of the text: "75.5-Hello wo", "3.0-Hi".
    QString identity() const;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("start_sec", &YouTubeSegment::start_sec), field("text", &YouTubeSegment::text)};
    }
};

struct YouTubeTranscriptResponse
{
    QString video_id;
    QString text;
    QList<YouTubeSegment> segments;

    static auto jsonFields()
    {
        using namespace json;
        using R = YouTubeTranscriptResponse;
        return std::tuple {field("video_id", &R::video_id), field("text", &R::text), field("segments", &R::segments)};
    }
};

} // namespace murmela::MindClient

MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ObsidianFile)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::AppleNotesItem)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ImportObsidianFilesBody)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ImportAppleNotesBody)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::NotionPage)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::YouTubeSegment)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::YouTubeTranscriptResponse)
