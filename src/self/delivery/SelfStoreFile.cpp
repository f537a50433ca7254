/*
 * Moves a damaged store file to a free name beside it and reports whether the original is still in
 * place, the answer loadForRewrite() passes on as `damaged`.
 */
#include "self/delivery/SelfStoreFile.h"

#include <QDateTime>
#include <QFileInfo>

#include "base/MurmelaLog.h"

namespace murmela::SelfStoreFile {

QString setAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz"));
    QString aside = path + QStringLiteral(".corrupt-") + stamp;
    // A second move within the same millisecond gets "-1" after the stamp, the next "-2", so
    // earlier copies are kept.
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, aside) ? aside : QString();
}

bool keepDamagedAside(const QString &path, const QString &what, QString *aside)
{
    const QString moved = setAside(path);
    if (aside)
        *aside = moved;
    if (moved.isEmpty()) {
        MurmelaLog::error(what + QStringLiteral(": the damaged file could not be moved aside"));
        return true;
    }
    MurmelaLog::info(what + QStringLiteral(": a damaged file was moved to ") + moved);
    return false;
}

} // namespace murmela::SelfStoreFile
