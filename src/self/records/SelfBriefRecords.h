#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "base/JsonCodec.h"
#include "mind/records/ChatRecords.h"

// The assistant's briefs and brief templates, keyed as the service writes them.
namespace murmela::SelfClient {

// One brief: the answer of GET /self/brief and of the generate, daily and weekly POSTs.
struct Brief
{
    QString generated_at;
    QString mode;
    QString summary;
    std::optional<QStringList> goals;
    std::optional<QStringList> goal_nudges;
    std::optional<QStringList> top_themes;
    std::optional<qint64> words_this_week;
    std::optional<QString> kind;
    std::optional<QString> template_id;
    // Keyed by section; the object's order is not kept.
    std::optional<QMap<QString, QString>> sections;
    std::optional<QList<MindClient::Citation>> citations;

    static auto jsonFields()
    {
        using namespace json;
        using B = Brief;
        return std::tuple {field("generated_at", &B::generated_at), field("mode", &B::mode),
            field("summary", &B::summary), field("goals", &B::goals), field("goal_nudges", &B::goal_nudges),
            field("top_themes", &B::top_themes), field("words_this_week", &B::words_this_week), field("kind", &B::kind),
            field("template_id", &B::template_id), field("sections", &B::sections), field("citations", &B::citations)};
    }
};

struct BriefCalendarEvent
{
    QString title;
    QString start;
    std::optional<QString> notes;

    static auto jsonFields()
    {
        using namespace json;
        using E = BriefCalendarEvent;
        return std::tuple {field("title", &E::title), field("start", &E::start), field("notes", &E::notes)};
    }
};

// Context gathered on the device for a brief.
struct BriefClientContext
{
    std::optional<QList<BriefCalendarEvent>> calendar_events;
    // Number of unread mails.
    std::optional<qint64> mail_unread;

    static auto jsonFields()
    {
        using namespace json;
        using C = BriefClientContext;
        return std::tuple {field("calendar_events", &C::calendar_events), field("mail_unread", &C::mail_unread)};
    }
};

// The body of POST /self/brief/generate.
struct BriefGenerateRequest
{
    QString template_id;
    std::optional<BriefClientContext> client_context;

    static auto jsonFields()
    {
        using namespace json;
        using R = BriefGenerateRequest;
        return std::tuple {field("template_id", &R::template_id), field("client_context", &R::client_context)};
    }
};

// One input of a template; `type` ("mind_notebook", "notes_query", "calendar", "mail",
// "insights") says which other keys apply.
struct BriefSourceAPI
{
    QString type;
    std::optional<QString> notebook_id;
    std::optional<QString> title;
    std::optional<QString> query;
    std::optional<qint64> days;
    std::optional<bool> today;
    std::optional<bool> unread;

    static auto jsonFields()
    {
        using namespace json;
        using S = BriefSourceAPI;
        return std::tuple {field("type", &S::type), field("notebook_id", &S::notebook_id), field("title", &S::title),
            field("query", &S::query), field("days", &S::days), field("today", &S::today), field("unread", &S::unread)};
    }
};

// One output section of a template; `type` ("summary", "action_items", "recommendations",
// "questions", "custom") says which other keys apply.
struct BriefSectionAPI
{
    QString type;
    std::optional<qint64> max_words;
    std::optional<qint64> count;
    std::optional<bool> for_user;
    std::optional<QString> prompt;

    static auto jsonFields()
    {
        using namespace json;
        using S = BriefSectionAPI;
        return std::tuple {field("type", &S::type), field("max_words", &S::max_words), field("count", &S::count),
            field("for_user", &S::for_user), field("prompt", &S::prompt)};
    }
};

// One brief template as the service stores it.
struct BriefTemplateAPI
{
    QString id;
    QString name;
    QString description;
    std::optional<QList<BriefSourceAPI>> sources;
    std::optional<QList<BriefSectionAPI>> sections;
    std::optional<bool> is_builtin;

    static auto jsonFields()
    {
        using namespace json;
        using T = BriefTemplateAPI;
        return std::tuple {field("id", &T::id), field("name", &T::name), field("description", &T::description),
            field("sources", &T::sources), field("sections", &T::sections), field("is_builtin", &T::is_builtin)};
    }
};

// The answer of GET and PUT /self/brief/templates; all three lists must be there.
struct BriefTemplatesResponse
{
    QList<BriefTemplateAPI> builtin;
    QList<BriefTemplateAPI> custom;
    QList<BriefTemplateAPI> items;

    static auto jsonFields()
    {
        using namespace json;
        using R = BriefTemplatesResponse;
        return std::tuple {field("builtin", &R::builtin), field("custom", &R::custom), field("items", &R::items)};
    }
};

// The body of PUT /self/brief/templates: the user's whole list of own templates.
struct BriefTemplatesPatch
{
    QList<BriefTemplateAPI> custom;

    static auto jsonFields() { return std::tuple {json::field("custom", &BriefTemplatesPatch::custom)}; }
};

} // namespace murmela::SelfClient
