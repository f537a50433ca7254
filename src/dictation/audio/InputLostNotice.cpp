/*
 * Formats the position at which a microphone was lost, fills it into the localized body and posts
 * the result as a notification.
 */
#include "dictation/audio/InputLostNotice.h"

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"

namespace murmela {

QString InputLostNotice::minutesSeconds(qint64 ms)
{
    // Part seconds are dropped and a negative position counts as 0: 65999 ms becomes 65 s, shown
    // as "1:05".
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    return QString::asprintf("%lld:%02lld", seconds / 60, seconds % 60);
}

QString InputLostNotice::body(qint64 atMs)
{
    return AppLanguageStore::fillPlaceholders(
        AppLanguageStore::shared().t(u"notify.inputLost.body"), {minutesSeconds(atMs)});
}

void InputLostNotice::post(qint64 atMs)
{
    MurmelaNotifier::post(MurmelaNotificationCategory::DictationIssues,
        AppLanguageStore::shared().t(u"notify.inputLost.title"), body(atMs));
}

} // namespace murmela
