#include "platform/SystemAppearance.h"

namespace murmela {

SystemAppearance::~SystemAppearance() = default;

} // namespace murmela
