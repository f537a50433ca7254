/*
 * Finds recent crash reports in a folder and reduces each to a signature. recentMurmelaCrashes
 * filters by file name and modification time, passes each remaining file to parse, and sorts what
 * came back. parse splits the text into a header line and a body, both JSON, and fills gaps in one
 * from the other or from the file itself. An unusable file gives an empty result and is left out,
 * so it does not hide the others.
 */
#include "foundation/CrashReportScanner.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringConverter>

#include "base/MurmelaLog.h"

namespace murmela {

namespace {

// Text after the closing brace is a parse error too, so callers must cut the header off from the
// body first.
std::optional<QJsonObject> jsonObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

QString CrashReportScanner::reportsDirectory()
{
    return MurmelaLog::logDirectory() + QStringLiteral("/DiagnosticReports");
}

QList<CrashReportScanner::Signature> CrashReportScanner::recentMurmelaCrashes(double hours)
{
    return recentMurmelaCrashes(reportsDirectory(), hours);
}

QList<CrashReportScanner::Signature> CrashReportScanner::recentMurmelaCrashes(const QString &directory, double hours)
{
    const QDir dir(directory);
    if (!dir.exists())
        return {};
    // Sorting by name first settles ties: the stable sort below keeps this order for files with
    // equal times.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    // 1.5 hours moves the time back by 5400000 ms. A file modified exactly at the cutoff still
    // counts.
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addMSecs(qint64(-hours * 3600.0 * 1000.0));

    struct Found
    {
        // Sorting uses the file's own time, which may differ from the signature's timestamp taken
        // from the header.
        QDateTime modified;
        Signature signature;
    };
    QList<Found> found;
    for (const QFileInfo &entry : entries) {
        // Also passes over the handler's unfinished ".crash-<pid>.tmp" files, which match neither
        // the prefix nor the suffix.
        if (!entry.fileName().startsWith(QLatin1String("Murmela-")) || entry.suffix() != QLatin1String("ips"))
            continue;
        const QDateTime modified = entry.lastModified();
        if (!modified.isValid() || modified < cutoff)
            continue;
        if (auto signature = parse(entry.filePath(), modified))
            found.append({modified, std::move(*signature)});
    }
    std::stable_sort(
        found.begin(), found.end(), [](const Found &a, const Found &b) { return a.modified > b.modified; });
    QList<Signature> result;
    result.reserve(found.size());
    for (Found &item : found)
        result.append(std::move(item.signature));
    return result;
}

std::optional<CrashReportScanner::Signature> CrashReportScanner::parse(
    const QString &path, const QDateTime &fallbackDate)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // Stateless makes a character cut off at the end of the file an error instead of a remainder
    // awaiting more input.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens as the result is turned into a QString, so hasError() must be asked
    // after this line.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;

    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    if (firstBreak < 0)
        return std::nullopt;
    const QString header = text.left(firstBreak);

    // The keys are tried in this order over the whole text, and the first one found wins. Reports
    // from CrashHandler match on "procName", with the line break and two spaces exactly as written
    // there.
    qsizetype bodyStart = -1;
    for (const char *key : {"uptime", "procName", "incident"}) {
        bodyStart = text.indexOf(QStringLiteral("{\n  \"%1\"").arg(QLatin1String(key)));
        if (bodyStart >= 0)
            break;
    }
    if (bodyStart < 0)
        return std::nullopt;
    const auto body = jsonObject(text.mid(bodyStart).toUtf8());
    if (!body)
        return std::nullopt;

    Signature signature;
    // The body's identifier comes first, then the header's, then the file name without ".ips", so
    // a signature gets an identifier even when neither JSON part holds one.
    const QJsonValue incident = body->value(QLatin1String("incident"));
    if (incident.isString())
        signature.incidentID = incident.toString();
    else if (auto fromHeader = headerIncidentID(header))
        signature.incidentID = *fromHeader;
    else
        signature.incidentID = QFileInfo(path).completeBaseName();
    signature.timestamp = parseHeaderTimestamp(header).value_or(fallbackDate);
    // A missing "exception" reads as an empty object, so its type is no string and becomes
    // "unknown".
    const QJsonValue type = body->value(QLatin1String("exception")).toObject().value(QLatin1String("type"));
    signature.exceptionType = type.isString() ? type.toString() : QStringLiteral("unknown");
    signature.faultingSymbols = extractFaultingSymbols(*body);
    return signature;
}

std::optional<QString> CrashReportScanner::headerIncidentID(const QString &headerLine)
{
    const auto header = jsonObject(headerLine.toUtf8());
    if (!header)
        return std::nullopt;
    const QJsonValue id = header->value(QLatin1String("incident_id"));
    return id.isString() ? std::optional(id.toString()) : std::nullopt;
}

std::optional<QDateTime> CrashReportScanner::parseHeaderTimestamp(const QString &headerLine)
{
    const auto header = jsonObject(headerLine.toUtf8());
    if (!header)
        return std::nullopt;
    const QJsonValue value = header->value(QLatin1String("timestamp"));
    if (!value.isString())
        return std::nullopt;
    // "yyyy-MM-dd HH:mm:ss.SSS Z" or with two fractional digits; Z is a numeric offset "+0100".
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\.(\d{2,3}) ([+-])(\d{2})(\d{2})$)"));
    const QRegularExpressionMatch match = pattern.match(value.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.captured(group).toInt(); };
    const QString fraction = match.captured(7);
    // Two digits are hundredths: ".08" means 80 ms, while ".080" is already in milliseconds.
    const int milliseconds = fraction.size() == 3 ? fraction.toInt() : fraction.toInt() * 10;
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6), milliseconds);
    // The pattern checks only the number of digits; 2025-02-30 or hour 25 gets this far and is
    // refused here.
    if (!date.isValid() || !time.isValid() || number(9) > 23 || number(10) > 59)
        return std::nullopt;
    // The sign covers hours and minutes alike: "-0330" is -(10800 + 1800) = -12600 seconds.
    // Converted to UTC, 12:00 +0100 becomes 11:00.
    const int offset = (match.captured(8) == QLatin1String("-") ? -1 : 1) * (number(9) * 3600 + number(10) * 60);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
}

QStringList CrashReportScanner::extractFaultingSymbols(const QJsonObject &body)
{
    QStringList symbols;
    const QJsonValue threads = body.value(QLatin1String("threads"));
    if (!threads.isArray())
        return symbols;
    // Collects from all threads in file order, whether or not one is marked as triggered, and
    // keeps repeated symbols.
    for (const QJsonValue &thread : threads.toArray()) {
        const QJsonValue frames = thread.toObject().value(QLatin1String("frames"));
        if (!frames.isArray())
            continue;
        for (const QJsonValue &frame : frames.toArray()) {
            const QJsonValue symbol = frame.toObject().value(QLatin1String("symbol"));
            if (symbol.isString() && !symbol.toString().isEmpty())
                symbols.append(symbol.toString());
        }
    }
    return symbols;
}

} // namespace murmela
