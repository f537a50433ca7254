/*
 * Describes boards and tutor sessions as value records that map their members to JSON keys. A
 * board holds objects and each object holds a layout, so the mapping of a board relies on all
 * three. Objects and layouts can also be compared and hashed; a field added to either joins the
 * defaulted equality by itself, but must be added to jsonFields() and qHash by hand.
 */
#pragma once

#include <optional>
#include <tuple>

#include <QHashFunctions>
#include <QList>
#include <QString>

#include "mind/records/MindCoding.h"

// A notebook's thinking board (objects placed on a canvas) and its tutor sessions.
namespace murmela::MindClient {

struct BoardLayout
{
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    qint64 z = 0;

    // Coordinates compare exactly, so the smallest move makes two layouts unequal, and a NaN
    // coordinate makes a layout unequal even to itself.
    bool operator==(const BoardLayout &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using L = BoardLayout;
        return std::tuple {
            field("x", &L::x), field("y", &L::y), field("w", &L::w), field("h", &L::h), field("z", &L::z)};
    }
};

struct BoardObject
{
    QString id;
    QString board_id;
    QString object_type;
    std::optional<QString> ref_id;
    std::optional<QString> parent_id;
    std::optional<QString> title;
    std::optional<QString> body;
    BoardLayout layout;

    // Covers the layout too, so a moved object is a different value under the same id. An absent
    // text differs from an empty one.
    bool operator==(const BoardObject &) const = default;

    // The first of title and body that is not blank, else the reference, else the type.
    QString displayName() const;

    static auto jsonFields()
    {
        using namespace json;
        using O = BoardObject;
        return std::tuple {field("id", &O::id), field("board_id", &O::board_id), field("object_type", &O::object_type),
            field("ref_id", &O::ref_id), field("parent_id", &O::parent_id), field("title", &O::title),
            field("body", &O::body), field("layout", &O::layout)};
    }
};

// Argument-dependent lookup finds these for QSet and QHash keys, so they must stay in the
// namespace of the records.
size_t qHash(const BoardLayout &layout, size_t seed = 0) noexcept;
size_t qHash(const BoardObject &object, size_t seed = 0) noexcept;

struct ThinkingBoard
{
    QString id;
    QString notebook_id;
    // Only the id of the parent is held, not the board itself.
    std::optional<QString> parent_board_id;
    QString title;
    // No value and an empty list are different states; test for a value before iterating.
    std::optional<QList<BoardObject>> objects;
    // Three states: `if (soft_warn)` tests presence, not the flag, and is true for a present
    // false.
    std::optional<bool> soft_warn;

    static auto jsonFields()
    {
        using namespace json;
        using B = ThinkingBoard;
        return std::tuple {field("id", &B::id), field("notebook_id", &B::notebook_id),
            field("parent_board_id", &B::parent_board_id), field("title", &B::title), field("objects", &B::objects),
            field("soft_warn", &B::soft_warn)};
    }
};

struct TutorSession
{
    QString id;
    QString notebook_id;
    QString goal;
    QString status;
    std::optional<QString> created_at;

    static auto jsonFields()
    {
        using namespace json;
        using S = TutorSession;
        return std::tuple {field("id", &S::id), field("notebook_id", &S::notebook_id), field("goal", &S::goal),
            field("status", &S::status), field("created_at", &S::created_at)};
    }
};

// `items` is required here.
struct TutorSessionsResponse
{
    QList<TutorSession> items;

    static auto jsonFields() { return std::tuple {json::field("items", &TutorSessionsResponse::items)}; }
};

} // namespace murmela::MindClient

MURMELA_MIND_EXTERN_CODING(murmela::MindClient::BoardLayout)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::BoardObject)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ThinkingBoard)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::TutorSession)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::TutorSessionsResponse)
