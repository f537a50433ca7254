/*
 * Chooses a board object's display name and hashes objects over the same fields their equality
 * compares, so equal objects hash alike.
 */
#include "mind/records/BoardRecords.h"

namespace murmela::MindClient {

namespace {

size_t hashOptional(const std::optional<QString> &value, size_t seed)
{
    // An absent text hashes apart from an empty one.
    return value ? qHash(*value, seed ^ 1) : seed;
}

} // namespace

QString BoardObject::displayName() const
{
    for (const std::optional<QString> *text : {&title, &body}) {
        // Trimming only tests for blankness; the text is returned with its spaces.
        if (*text && !(*text)->trimmed().isEmpty())
            return **text;
    }
    return ref_id.value_or(object_type);
}

size_t qHash(const BoardLayout &layout, size_t seed) noexcept
{
    return qHashMulti(seed, layout.x, layout.y, layout.w, layout.h, layout.z);
}

size_t qHash(const BoardObject &object, size_t seed) noexcept
{
    size_t hash = qHashMulti(seed, object.id, object.board_id, object.object_type);
    // Each hash seeds the next, so the same text in title and in body contributes differently.
    for (const std::optional<QString> *text : {&object.ref_id, &object.parent_id, &object.title, &object.body})
        hash = hashOptional(*text, hash);
    return qHash(object.layout, hash);
}

} // namespace murmela::MindClient
