#include "dictation/session/DictationNotify.h"

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/config/HotkeyBinding.h"

namespace murmela {

void notify(MurmelaNotificationCategory category, const QString &title, const QString &message)
{
    MurmelaNotifier::post(category, title, message);
}

QString copiedFallbackBody()
{
    const HotkeyBinding paste {HotkeyHoldKind::Chord, 9, HotkeyModifier::Control, HotkeyTrigger::Tap};
    return AppLanguageStore::fillPlaceholders(
        AppLanguageStore::shared().t(u"notify.copiedFallback.body"), {paste.displayName()});
}

} // namespace murmela
