#pragma once

#include <optional>
#include <tuple>

#include <QList>

#include "mind/records/MindCoding.h"

namespace murmela::MindClient {

// The service's list envelope, only ever read: `items` absent or null is an empty list, while one
// element that does not decode fails the whole list.
template <typename Element> struct MindAPIItemList
{
    std::optional<QList<Element>> items;

    QList<Element> itemsOrEmpty() const { return items.value_or(QList<Element>()); }

    static auto jsonFields() { return std::tuple {json::field("items", &MindAPIItemList::items)}; }
};

// The elements of an envelope in a JSON text; throws DecodingError.
template <typename Element> QList<Element> decodeItemList(const QByteArray &text)
{
    return decodeRecord<MindAPIItemList<Element>>(text).itemsOrEmpty();
}

} // namespace murmela::MindClient
