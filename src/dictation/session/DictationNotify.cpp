#include "dictation/session/DictationNotify.h"

#include "foundation/MurmelaNotifier.h"

namespace murmela {

void notify(MurmelaNotificationCategory category, const QString &title, const QString &message)
{
    MurmelaNotifier::post(category, title, message);
}

} // namespace murmela
