/*
 * Holds the destructors of both feedback interfaces and the generated signal code.
 */
#include "platform/FeedbackOutput.h"

namespace murmela {

SpeechSynthesizer::~SpeechSynthesizer() = default;
SoundPlayer::~SoundPlayer() = default;

} // namespace murmela

#include "moc_FeedbackOutput.cpp"
