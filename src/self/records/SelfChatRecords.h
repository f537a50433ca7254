#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>
#include <QStringList>

#include "base/JsonCodec.h"
#include "mind/records/ChatRecords.h"
#include "self/records/SelfAction.h"

// The assistant's chat and persona records, keyed as the service writes them.
namespace murmela::SelfClient {

using MindClient::Citation;

// One message of the stored chat history; identity `id`. Messages made on this device have ids
// beginning with "local-u-".
struct ChatMessage
{
    QString id;
    // "user" or "assistant".
    QString role;
    std::optional<QString> mode;
    QString content;
    QString created_at;
    std::optional<QList<Citation>> citations;

    static auto jsonFields()
    {
        using namespace json;
        using M = ChatMessage;
        return std::tuple {field("id", &M::id), field("role", &M::role), field("mode", &M::mode),
            field("content", &M::content), field("created_at", &M::created_at), field("citations", &M::citations)};
    }
};

// The answer of GET /self/chat/history; no `items` means no history.
struct ChatHistory
{
    std::optional<QList<ChatMessage>> items;

    static auto jsonFields() { return std::tuple {json::field("items", &ChatHistory::items)}; }
};

// The answer of POST /self/chat and the final event of the chat stream.
struct ChatResponse
{
    QString answer;
    QString mode;
    QString message_id;
    std::optional<bool> life_context_used;
    std::optional<bool> graph_context_used;
    std::optional<bool> mind_context_used;
    std::optional<bool> context_used;
    std::optional<QStringList> suggested_questions;
    std::optional<QList<SelfAction>> suggested_actions;
    std::optional<QList<Citation>> citations;

    static auto jsonFields()
    {
        using namespace json;
        using R = ChatResponse;
        return std::tuple {field("answer", &R::answer), field("mode", &R::mode), field("message_id", &R::message_id),
            field("life_context_used", &R::life_context_used), field("graph_context_used", &R::graph_context_used),
            field("mind_context_used", &R::mind_context_used), field("context_used", &R::context_used),
            field("suggested_questions", &R::suggested_questions), field("suggested_actions", &R::suggested_actions),
            field("citations", &R::citations)};
    }
};

// One persona of the user's set. Unlike the persona document, `system_prompt` is required here.
struct PersonaSlot
{
    QString id;
    QString name;
    std::optional<QString> bio;
    QString system_prompt;
    std::optional<QString> avatar_symbol;
    std::optional<QString> voice;
    std::optional<double> temperature;
    std::optional<bool> is_default;

    static auto jsonFields()
    {
        using namespace json;
        using S = PersonaSlot;
        return std::tuple {field("id", &S::id), field("name", &S::name), field("bio", &S::bio),
            field("system_prompt", &S::system_prompt), field("avatar_symbol", &S::avatar_symbol),
            field("voice", &S::voice), field("temperature", &S::temperature), field("is_default", &S::is_default)};
    }
};

// The user's persona document: the answer of GET and PUT /self/persona and of its evolution.
struct Persona
{
    QString bio;
    QStringList roles;
    QStringList goals;
    QStringList values;
    QString locale;
    std::optional<QString> system_prompt;
    std::optional<QString> voice;
    std::optional<double> temperature;
    std::optional<QString> active_slot_id;
    std::optional<QList<PersonaSlot>> slots;
    QString updated_at;

    static auto jsonFields()
    {
        using namespace json;
        using P = Persona;
        return std::tuple {field("bio", &P::bio), field("roles", &P::roles), field("goals", &P::goals),
            field("values", &P::values), field("locale", &P::locale), field("system_prompt", &P::system_prompt),
            field("voice", &P::voice), field("temperature", &P::temperature),
            field("active_slot_id", &P::active_slot_id), field("slots", &P::slots),
            field("updated_at", &P::updated_at)};
    }
};

// The body of PUT /self/persona: only what is set is sent.
struct PersonaPatch
{
    std::optional<QString> bio;
    std::optional<QStringList> roles;
    std::optional<QStringList> goals;
    std::optional<QStringList> values;
    std::optional<QString> system_prompt;
    std::optional<QString> voice;
    std::optional<double> temperature;
    std::optional<QString> active_slot_id;
    std::optional<QList<PersonaSlot>> slots;

    static auto jsonFields()
    {
        using namespace json;
        using P = PersonaPatch;
        return std::tuple {field("bio", &P::bio), field("roles", &P::roles), field("goals", &P::goals),
            field("values", &P::values), field("system_prompt", &P::system_prompt), field("voice", &P::voice),
            field("temperature", &P::temperature), field("active_slot_id", &P::active_slot_id),
            field("slots", &P::slots)};
    }
};

} // namespace murmela::SelfClient
