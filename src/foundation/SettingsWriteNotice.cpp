/*
 * Turns a failed settings write into a critical notice in the user's language, carrying the file
 * name and a reason derived from the errno value.
 */
#include "foundation/SettingsWriteNotice.h"

#include <QObject>
#include <QTimer>

#include "base/NotificationCenter.h"
#include "base/SettingsWriteWatch.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/WriteFailureReason.h"

namespace murmela::SettingsWriteNotice {

void install(const QObject *context)
{
    NotificationCenter::shared().observe(
        SettingsWriteWatch::kSettingsWriteFailedNotification, context, [context](const QVariantMap &userInfo) {
            // Posted while the writer holds its lock; the notice goes out on the next turn.
            const QString file = userInfo.value(QStringLiteral("file")).toString();
            // A missing or non-numeric entry reads as 0 and a missing file as an empty string, so
            // the notice is still posted.
            const int error = userInfo.value(QStringLiteral("error")).toInt();
            // Captures copies, because userInfo is a reference that may be gone when the timer
            // fires. As the timer's receiver, context drops the pending notice if it is destroyed
            // first.
            QTimer::singleShot(0, context, [file, error] {
                const AppLanguageStore &language = AppLanguageStore::shared();
                MurmelaNotifier::post(MurmelaNotificationCategory::Critical,
                    language.t(u"notify.settingsNotSaved.title"),
                    AppLanguageStore::fillPlaceholders(
                        language.t(u"notify.settingsNotSaved.body"), {file, WriteFailureReason::ofErrno(error)}));
            });
        });
}

} // namespace murmela::SettingsWriteNotice
