#include "platform/SyntheticKeyboard.h"

namespace murmela {

SyntheticKeyboard::~SyntheticKeyboard() = default;

} // namespace murmela
