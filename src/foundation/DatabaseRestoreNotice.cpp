#include "foundation/DatabaseRestoreNotice.h"

#include <QFileInfo>
#include <QLocale>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela::DatabaseRestoreNotice {

QString title()
{
    return AppLanguageStore::shared().t(u"notify.databaseRestored.title");
}

QString body(const MurmelaResilienceGuard::RestoreReport &report)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    const QString kept = QFileInfo(report.damagedCopy).fileName();
    const QString backupTime
        = QLocale(toRaw(language.current())).toString(report.backupTime.toLocalTime(), QLocale::ShortFormat);
    // No damaged file: the live one was gone, and all of it is the backup's.
    if (kept.isEmpty())
        return AppLanguageStore::fillPlaceholders(language.t(u"notify.databaseRestored.bodyMissing"), {backupTime});
    // Only a table of which something was lost is named.
    QString body = report.lostTables.isEmpty()
        ? AppLanguageStore::fillPlaceholders(language.t(u"notify.databaseRestored.bodyWhole"), {kept})
        : AppLanguageStore::fillPlaceholders(language.t(u"notify.databaseRestored.body"),
            {backupTime, report.lostTables.join(QStringLiteral(", ")), kept});
    if (report.recoveredRows > 0 || report.backupRows > 0 || report.unreadableRows > 0) {
        body += QLatin1Char(' ')
            + AppLanguageStore::fillPlaceholders(language.t(u"notify.databaseRestored.rows"),
                {QString::number(report.recoveredRows), QString::number(report.backupRows),
                    QString::number(report.unreadableRows)});
    }
    if (report.unreadablePages > 0) {
        body += QLatin1Char(' ')
            + AppLanguageStore::fillPlaceholders(
                language.t(u"notify.databaseRestored.pages"), {QString::number(report.unreadablePages)});
    }
    return body;
}

} // namespace murmela::DatabaseRestoreNotice
