#include "self/voice/SelfChatVoice.h"

#include <QCoreApplication>

#include "mind/chat/MindChatVoiceCapture.h"

namespace murmela {

MindChatVoiceCapture &selfChatVoiceCapture()
{
    // Goes with the application, so its recorder never outlives the event loop.
    static MindChatVoiceCapture *capture = new MindChatVoiceCapture(QCoreApplication::instance());
    return *capture;
}

} // namespace murmela
