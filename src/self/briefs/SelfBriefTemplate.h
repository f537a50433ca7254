#pragma once

#include <optional>

#include <QJsonObject>
#include <QList>
#include <QString>

#include "self/records/SelfBriefRecords.h"

namespace murmela {

// What a brief reads. An element of a type this version does not know keeps the object it came
// as (`raw`) and goes back unchanged: a save must not turn the user's own sources into others.
struct BriefSource
{
    enum class Kind { mindNotebook, notes, calendar, mail, insights, unknown };

    Kind kind = Kind::insights;
    QString id; // the Mind notebook's identifier
    QString title;
    QString query;
    bool today = true;
    bool unread = true;
    qint64 days = 7;
    QJsonObject raw; // only for `unknown`

    bool operator==(const BriefSource &) const = default;

    // "mind_notebook", "notes_query", "calendar", "mail", "insights"; empty for `unknown`.
    static QString typeName(Kind kind);
};

// What a brief contains; unknown types are kept as `BriefSource`'s are.
struct BriefSection
{
    enum class Kind { summary, actionItems, recommendations, questions, custom, unknown };

    Kind kind = Kind::summary;
    qint64 maxWords = 150;
    qint64 count = 3;
    bool forUser = true;
    QString prompt;
    QJsonObject raw; // only for `unknown`

    bool operator==(const BriefSection &) const = default;

    // "summary", "action_items", "recommendations", "questions", "custom"; empty for `unknown`.
    static QString typeName(Kind kind);
};

// A brief template as the service offers it: its built-in ones and the user's own.
struct SelfBriefTemplate
{
    QString id;
    QString name;
    QString description;
    QList<BriefSource> sources;
    QList<BriefSection> sections;
    bool isBuiltin = false;

    bool operator==(const SelfBriefTemplate &) const = default;

    // The wire record; an unknown element keeps what of it the record has room for.
    SelfClient::BriefTemplateAPI toAPI() const;
    // Never fails. With the object the record was decoded from (`wire`), an element of an unknown
    // type is kept as it came; without it, it becomes `insights` (7 days) or a 120-word summary.
    static SelfBriefTemplate fromAPI(const SelfClient::BriefTemplateAPI &api, const QJsonObject &wire = {});
    // The wire object of `toAPI()` with each unknown element exactly as it came.
    QJsonObject toWire() const;

    // The template's own JSON form (camelCase keys); unknown types and a missing "notebookId" or
    // "query" fail, with `error` naming why.
    QJsonObject toJSON() const;
    static std::optional<SelfBriefTemplate> fromJSON(const QJsonObject &object, QString *error = nullptr);
};

} // namespace murmela
