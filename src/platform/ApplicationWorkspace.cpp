#include "platform/ApplicationWorkspace.h"

namespace murmela {

ApplicationWorkspace::~ApplicationWorkspace() = default;

} // namespace murmela
