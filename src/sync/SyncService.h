#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include "storage/SyncRecords.h"
#include "sync/SyncWire.h"

// The sync operations of the dictionary, the snippets and the dictation history. Each takes the
// configured API base address and the access token, runs its domain's pass against the account
// service and the local database (every database step on the SQLite gate), and returns. One pass
// per domain runs at a time (see SyncLane). Main thread; nothing is logged.
namespace murmela::SyncService {

// The one identifier of the conflict notification: a newer one takes the place of the older.
inline constexpr const char *kConflictNotificationId = "murmela.sync.conflict";

// The dictionary by the whole-list rule (WholeListSync.h): a list changed since the service last
// confirmed it is sent (an empty list included), merged first row by row with a copy that moved
// on; an unchanged one takes the service's list when it moved on and sends nothing otherwise.
// Returns the number of conflicts now listed for the user. Throws on a transport failure or an
// unreadable list; a refused or unreadable push answer changes nothing and returns 0.
QCoro::Task<int> syncDictionary(QString baseURL, QString token);
// The same for the snippets.
QCoro::Task<int> syncSnippets(QString baseURL, QString token);

// Adds the service's history rows this device lacks (keeping the newest 100 rows; a row of this
// device's own whose upload answer was lost is marked uploaded instead), then uploads the newest
// 50 rows not uploaded yet and marks them with their cloud ids. Throws as above.
QCoro::Task<void> syncHistory(QString baseURL, QString token);

// Tells the user that `count` conflicts of `kind` ("dictionary", "snippets", "notes") are listed,
// through the notification rules of the sync category.
void notifyConflicts(const QString &kind, int count);

} // namespace murmela::SyncService
