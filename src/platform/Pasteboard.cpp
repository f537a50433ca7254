#include "platform/Pasteboard.h"

namespace murmela {

Pasteboard::~Pasteboard() = default;

} // namespace murmela
