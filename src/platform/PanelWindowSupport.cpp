/*
 * Defines the virtual destructor of the panel interface; the window calls belong to its
 * subclasses.
 */
#include "platform/PanelWindowSupport.h"

namespace murmela {

PanelWindowSupport::~PanelWindowSupport() = default;

} // namespace murmela
