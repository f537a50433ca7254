#pragma once

namespace murmela::ProcessLimits {

// Raises this process's soft limit of open descriptors to its hard limit, so that a flood of
// connections from another local program cannot exhaust them before the listeners' own caps
// act. The soft limit afterwards.
long raiseOpenFileLimit();

} // namespace murmela::ProcessLimits
