#pragma once

#include <optional>
#include <tuple>

#include <QString>

#include "base/JsonCodec.h"

namespace murmela {

// A link from a note to an item of the desktop's calendar. Local only: never journalled, never
// synced. One occurrence of one item links to one note at a time.
struct NoteCalendarLink
{
    // The calendar that holds the items this system links: Evolution Data Server.
    static constexpr const char *kEvolutionProvider = "evolution-data-server";
    static constexpr const char *kEventRelation = "event";

    QString id;
    QString noteID;
    QString provider;
    // The item's id in the provider.
    QString providerItemID;
    QString relationKind = QString::fromLatin1(kEventRelation);
    // Which occurrence of a repeating item; absent for the item as a whole (an empty key counts
    // as absent in the table's uniqueness).
    std::optional<QString> occurrenceKey;
    // The item's title when the link was written.
    QString titleSnapshot;
    // ISO 8601 texts.
    std::optional<QString> startAt;
    std::optional<QString> endAt;
    bool orphaned = false;
    QString createdAt;
    QString updatedAt;

    bool operator==(const NoteCalendarLink &) const = default;

    // The keys are the field names.
    static auto jsonFields()
    {
        using namespace json;
        using L = NoteCalendarLink;
        return std::tuple {field("id", &L::id), field("noteID", &L::noteID), field("provider", &L::provider),
            field("providerItemID", &L::providerItemID), field("relationKind", &L::relationKind),
            field("occurrenceKey", &L::occurrenceKey), field("titleSnapshot", &L::titleSnapshot),
            field("startAt", &L::startAt), field("endAt", &L::endAt), field("orphaned", &L::orphaned),
            field("createdAt", &L::createdAt), field("updatedAt", &L::updatedAt)};
    }
};

} // namespace murmela
