#pragma once

#include <QList>
#include <QString>

#include "mind/records/ImportRecords.h"

namespace murmela {

// Reads the newest notes of the desktop's notes application. Errors have the domain
// "MindAppleNotes": code 1 when the application cannot be reached, code 2 when reading fails.
class MindAppleNotesExporter
{
public:
    static constexpr const char *kErrorDomain = "MindAppleNotes";

    virtual ~MindAppleNotesExporter() = default;
    // At most `limit` notes, in the application's order. Blocking; throws Error.
    virtual QList<MindClient::AppleNotesItem> exportRecent(int limit) = 0;

    // The records of the application's export text: each "===NOTE===" id "===" name "===" body
    // "===END===". Nothing is unescaped: a piece without an end marker or with fewer than three
    // fields is dropped, further fields are dropped too.
    static QList<MindClient::AppleNotesItem> parseOutput(const QString &output);

    // The exporter of this system.
    static MindAppleNotesExporter &platform();
};

// Linux has no notes application with a scripting bridge: every export fails with code 1.
class MindUnavailableNotesExporter final : public MindAppleNotesExporter
{
public:
    QList<MindClient::AppleNotesItem> exportRecent(int limit) override;
};

} // namespace murmela
