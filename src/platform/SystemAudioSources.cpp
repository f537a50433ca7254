/*
 * Defines the virtual destructor that lets an audio source lister be deleted through its
 * interface.
 */
#include "platform/SystemAudioSources.h"

namespace murmela {

SystemAudioSources::~SystemAudioSources() = default;

} // namespace murmela
