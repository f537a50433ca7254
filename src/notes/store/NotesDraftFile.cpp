/*
 * Stores note drafts as one compact JSON array and feeds them back to a save function later. Both
 * writers go through load and store: load tells a missing file, which counts as no drafts, from
 * one that does not read, and store writes the whole list anew. keep merges drafts in and checks
 * the result by reading it back, while replay takes the saved ones out.
 */
#include "notes/store/NotesDraftFile.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "base/MurmelaLog.h"
#include "base/SettingsFiles.h"
#include "storage/MurmelaSQLiteBackup.h"

namespace murmela::NotesDraftFile {

namespace {

// The drafts of the file; none when it is missing; no value when it is there but does not read.
std::optional<QList<NoteItem>> load(const QString &file, QByteArray *bytes)
{
    const SettingsFiles::ReadResult result = SettingsFiles::read(file);
    if (result.status == SettingsFiles::ReadStatus::missing)
        return QList<NoteItem>();
    *bytes = result.bytes;
    // The bytes are handed out before this check, so keep can copy aside a file that was read but
    // not understood.
    if (result.status != SettingsFiles::ReadStatus::ok)
        return std::nullopt;
    const auto array = json::parseArray(result.bytes);
    if (!array)
        return std::nullopt;
    return json::decodeValue<QList<NoteItem>>(*array);
}

QByteArray encoded(const QList<NoteItem> &drafts)
{
    return QJsonDocument(json::encodeValue(drafts).toArray()).toJson(QJsonDocument::Compact);
}

bool store(const QString &file, const QList<NoteItem> &drafts)
{
    // No drafts means no file; one that is already gone counts as success.
    if (drafts.isEmpty())
        return !QFileInfo::exists(file) || QFile::remove(file);
    return SettingsFiles::writePrivate(file, encoded(drafts));
}

} // namespace

QString path(const QString &dataFolder)
{
    return QFileInfo(MurmelaSQLiteBackup::databasePath(dataFolder)).dir().filePath(QLatin1String(kFileName));
}

QList<NoteItem> read(const QString &file)
{
    QByteArray bytes;
    return load(file, &bytes).value_or(QList<NoteItem>());
}

bool keep(const QString &file, const QList<NoteItem> &drafts)
{
    QByteArray bytes;
    std::optional<QList<NoteItem>> kept = load(file, &bytes);
    if (!kept) {
        // Whatever it held may be words of an earlier quit: they go aside, not away.
        if (SettingsFiles::keepCopy(file, QStringLiteral(".unreadable"), bytes).isEmpty())
            return false;
        MurmelaLog::error(QStringLiteral("Notes: the unsaved drafts file did not read; kept aside"));
        kept = QList<NoteItem>();
    }
    // A replaced draft moves to the end: a, b kept with a new a gives b, a.
    for (const NoteItem &draft : drafts) {
        kept->removeIf([&](const NoteItem &each) { return each.id == draft.id; });
        kept->append(draft);
    }
    // read answers an empty list on failure, which cannot equal a list with drafts, so a bad write
    // shows up here.
    return store(file, *kept) && encoded(read(file)) == encoded(*kept);
}

int replay(const QString &file, const std::function<bool(const NoteItem &)> &save)
{
    QByteArray bytes;
    const std::optional<QList<NoteItem>> drafts = load(file, &bytes);
    if (!drafts) {
        MurmelaLog::error(QStringLiteral("Notes: the unsaved drafts file did not read; left as it is"));
        return 0;
    }
    QList<NoteItem> left;
    for (const NoteItem &draft : *drafts) {
        if (!save(draft))
            left.append(draft);
    }
    const int saved = int(drafts->size() - left.size());
    // With three drafts and one refused, saved is 2 and the file is rewritten with one; with none
    // saved it is left untouched.
    if (saved > 0 && !store(file, left))
        MurmelaLog::error(QStringLiteral("Notes: the unsaved drafts file could not be updated"));
    if (!drafts->isEmpty())
        MurmelaLog::info(
            QStringLiteral("Notes: saved %1 of %2 draft(s) left unsaved at quit").arg(saved).arg(drafts->size()));
    return saved;
}

} // namespace murmela::NotesDraftFile
