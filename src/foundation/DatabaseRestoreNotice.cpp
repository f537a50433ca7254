/*
 * Composes the translated title and text of the notice about a restored database. The body starts
 * with one of three openings and grows by a sentence for each kind of loss or source the report
 * mentions.
 */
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
    // An empty path gives an empty name, which the check below takes as the sign that there was no
    // damaged file.
    const QString kept = QFileInfo(report.damagedCopy).fileName();
    const QString backupTime
        = QLocale(toRaw(language.current())).toString(report.backupTime.toLocalTime(), QLocale::ShortFormat);
    // No damaged file: the live one was gone, and all of it is the backup's.
    if (kept.isEmpty())
        return AppLanguageStore::fillPlaceholders(language.t(u"notify.databaseRestored.bodyMissing"), {backupTime});
    // Each sentence brings its own leading space, so they can be appended in any number without a
    // separator.
    const auto sentence = [&language](QStringView key, const QStringList &arguments) {
        return QLatin1Char(' ') + AppLanguageStore::fillPlaceholders(language.t(key), arguments);
    };
    // Uncounted tables do not enter here, so the "whole" opening can still be followed by a "may
    // be lost" sentence.
    const bool whole = report.lostTables.isEmpty() && report.lostRows.isEmpty();
    QString body = whole ? AppLanguageStore::fillPlaceholders(language.t(u"notify.databaseRestored.bodyWhole"), {kept})
                         : language.t(u"notify.databaseRestored.body");
    // Only a table taken whole from the backup is said to be; a table partly read is named by
    // what of it was lost.
    QStringList fromBackup;
    // With backup tables A and B and only A lost, just A is listed.
    for (const QString &table : report.backupTables) {
        if (report.lostTables.contains(table))
            fromBackup.append(table);
    }
    if (!fromBackup.isEmpty())
        body += sentence(u"notify.databaseRestored.fromBackup", {backupTime, fromBackup.join(QStringLiteral(", "))});
    for (auto it = report.lostRows.cbegin(); it != report.lostRows.cend(); ++it)
        body += sentence(u"notify.databaseRestored.lostRows", {it.key(), QString::number(it.value())});
    for (const QString &table : report.uncountedTables)
        body += sentence(u"notify.databaseRestored.mayBeLost", {table});
    // One count above zero shows all three, zeros included.
    if (report.recoveredRows > 0 || report.backupRows > 0 || report.unreadableRows > 0) {
        body += sentence(u"notify.databaseRestored.rows",
            {QString::number(report.recoveredRows), QString::number(report.backupRows),
                QString::number(report.unreadableRows)});
    }
    if (report.unreadablePages > 0)
        body += sentence(u"notify.databaseRestored.pages", {QString::number(report.unreadablePages)});
    // The file name appears once: the "whole" opening has already given it, otherwise it comes at
    // the end.
    return whole ? body : body + sentence(u"notify.databaseRestored.restKept", {kept});
}

} // namespace murmela::DatabaseRestoreNotice
