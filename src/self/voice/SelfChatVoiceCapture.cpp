#include "self/voice/SelfChatVoiceCapture.h"

#include <QCoreApplication>

#include "mind/chat/MindChatVoiceCapture.h"

namespace murmela {

MindChatVoiceCapture &SelfChatVoiceCapture::shared()
{
    // Goes with the application, so its recorder never outlives the event loop.
    static MindChatVoiceCapture *capture = new MindChatVoiceCapture(QCoreApplication::instance());
    return *capture;
}

} // namespace murmela
