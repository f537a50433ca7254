/*
 * Cuts an export text into note records by its markers, and supplies an exporter that throws on
 * every call.
 */
#include "mind/ingest/MindAppleNotesExporter.h"

#include "base/Error.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

QList<MindClient::AppleNotesItem> MindAppleNotesExporter::parseOutput(const QString &output)
{
    static const QString start = QStringLiteral("===NOTE===");
    static const QString end = QStringLiteral("===END===");
    static const QString separator = QStringLiteral("===");
    QList<MindClient::AppleNotesItem> items;
    // For "===NOTE===7===List===Milk===END===" the split gives an empty piece, skipped, and
    // "7===List===Milk===END===", which becomes id "7", title "List", body "Milk".
    for (const QString &piece : output.split(start)) {
        if (piece.isEmpty())
            continue;
        const qsizetype endAt = piece.indexOf(end);
        if (endAt < 0)
            continue;
        // The cut at the end marker comes first because that marker itself contains the separator.
        const QStringList fields = piece.left(endAt).split(separator);
        if (fields.size() < 3)
            continue;
        MindClient::AppleNotesItem item;
        item.id = fields.at(0);
        item.title = fields.at(1);
        item.body = fields.at(2);
        items.append(item);
    }
    return items;
}

MindAppleNotesExporter &MindAppleNotesExporter::platform()
{
    // Built on the first call and kept until the program ends; callers get a reference and must
    // not delete it.
    static MindUnavailableNotesExporter exporter;
    return exporter;
}

QList<MindClient::AppleNotesItem> MindUnavailableNotesExporter::exportRecent(int)
{
    throw Error(QString::fromLatin1(kErrorDomain), 1, AppLanguageStore::shared().t(u"mind.appleNotes.unavailable"));
}

} // namespace murmela
