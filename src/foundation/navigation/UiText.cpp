#include "foundation/navigation/UiText.h"

namespace murmela {

QString uiText(const QString &key)
{
    // The language store answers the key itself for a missing text; until it is wired in, so do we.
    return key;
}

} // namespace murmela
