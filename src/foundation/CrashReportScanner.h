#pragma once

#include <optional>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace murmela {

// Reads this application's crash reports (".ips": a JSON header line, then a JSON body) from
// the reports folder that CrashHandler writes into. A pure reader: no state, never fails.
class CrashReportScanner final
{
public:
    CrashReportScanner() = delete;

    struct Signature
    {
        QString incidentID;
        QDateTime timestamp;
        QString exceptionType;
        QStringList faultingSymbols;

        bool operator==(const Signature &) const = default;
    };

    // <log folder>/DiagnosticReports.
    static QString reportsDirectory();

    // Signatures of "Murmela-*.ips" reports modified within `hours` before now, newest file first.
    static QList<Signature> recentMurmelaCrashes(double hours);
    // The same, over another folder.
    static QList<Signature> recentMurmelaCrashes(const QString &directory, double hours);

    // One report; empty when the file is not a usable report.
    static std::optional<Signature> parse(const QString &path, const QDateTime &fallbackDate);
    static std::optional<QDateTime> parseHeaderTimestamp(const QString &headerLine);
    static std::optional<QString> headerIncidentID(const QString &headerLine);
    static QStringList extractFaultingSymbols(const QJsonObject &body);
};

} // namespace murmela
