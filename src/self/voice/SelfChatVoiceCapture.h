#pragma once

namespace murmela {

class MindChatVoiceCapture;

// The Self chat's own dictation capture: the Mind chat's kind, with a recorder of its own, shared
// by every Self window of the process.
namespace SelfChatVoiceCapture {

MindChatVoiceCapture &shared();

} // namespace SelfChatVoiceCapture

} // namespace murmela
