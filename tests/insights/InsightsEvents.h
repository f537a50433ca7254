#pragma once

#include <ctime>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "insights/records/InsightsSummary.h"
#include "storage/InsightsRecords.h"

namespace murmela::test {

// Puts the process in a time zone for the life of the object (local times follow TZ).
class ZoneScope final
{
public:
    explicit ZoneScope(const char *zone)
        : m_previous(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    QByteArray m_previous;
    bool m_had;
};

// A local date and time of the current zone.
inline QDateTime localAt(int year, int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// An event as the store reads it back: its instant in UTC.
inline InsightsSessionEvent insightEvent(const QDateTime &at, int words, qint64 durationMS = 60000,
    const QString &app = QStringLiteral("Kate"), const QString &category = QStringLiteral("documents"),
    InsightsFixCounts fixes = {})
{
    static qint64 nextId = 1;
    InsightsSessionEvent event;
    event.id = nextId++;
    event.createdAt = at.toUTC();
    event.durationMS = durationMS;
    event.wordCount = words;
    event.rawWordCount = words;
    event.fixes = fixes;
    event.appName = app;
    event.appBundleId = app.toLower();
    event.insightsCategory = category;
    event.engine = QStringLiteral("local");
    return event;
}

} // namespace murmela::test

Q_DECLARE_METATYPE(murmela::InsightsPeriod)
