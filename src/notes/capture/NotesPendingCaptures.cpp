/*
 * Keeps captures in a JSON array file next to the database, reading and rewriting the whole file
 * for a change. The loader separates a missing file, which counts as no entries, from one that
 * does not read, so that adding a capture first sets unreadable content aside and removing one
 * leaves it untouched.
 */
#include "notes/capture/NotesPendingCaptures.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "base/MurmelaLog.h"
#include "base/SettingsFiles.h"
#include "storage/MurmelaSQLiteBackup.h"

namespace murmela::NotesPendingCaptures {

namespace {

// The entries of the file; empty when it is missing; none when it is there but does not read.
std::optional<QList<NotesPendingCapture>> load(QByteArray *bytes = nullptr)
{
    const SettingsFiles::ReadResult file = SettingsFiles::read(path());
    if (file.status == SettingsFiles::ReadStatus::missing)
        return QList<NotesPendingCapture>();
    // Handed out before the status and parse checks, so keep() can set the bytes aside when either
    // fails.
    if (bytes)
        *bytes = file.bytes;
    if (file.status != SettingsFiles::ReadStatus::ok)
        return std::nullopt;
    const auto array = json::parseArray(file.bytes);
    if (!array)
        return std::nullopt;
    return json::decodeValue<QList<NotesPendingCapture>>(*array);
}

bool store(const QList<NotesPendingCapture> &entries)
{
    // An empty list is stored as no file at all; one already missing counts as success.
    if (entries.isEmpty())
        return !QFileInfo::exists(path()) || QFile::remove(path());
    return SettingsFiles::writePrivate(
        path(), QJsonDocument(json::encodeValue(entries).toArray()).toJson(QJsonDocument::Compact));
}

} // namespace

QString path()
{
    return QFileInfo(MurmelaSQLiteBackup::databasePath()).dir().filePath(QStringLiteral("notes_pending_captures.json"));
}

bool keep(const NotesPendingCapture &capture)
{
    QByteArray bytes;
    std::optional<QList<NotesPendingCapture>> entries = load(&bytes);
    // Nothing is written until the copy exists: if that fails, the old file stays as it was.
    if (!entries) {
        // It may hold words of an earlier repair: they go aside, not away.
        if (SettingsFiles::keepCopy(path(), QStringLiteral(".unreadable"), bytes).isEmpty())
            return false;
        MurmelaLog::error(QStringLiteral("Notes: the pending captures file did not read; kept aside"));
        entries = QList<NotesPendingCapture>();
    }
    entries->append(capture);
    if (!store(*entries))
        return false;
    const QList<NotesPendingCapture> stored = list();
    return std::any_of(
        stored.cbegin(), stored.cend(), [&](const NotesPendingCapture &each) { return each == capture; });
}

QList<NotesPendingCapture> list()
{
    return load().value_or(QList<NotesPendingCapture>());
}

bool remove(const QString &id)
{
    std::optional<QList<NotesPendingCapture>> entries = load();
    if (!entries)
        return false;
    // An id that is not in the file answers true without a rewrite, so a repeated removal
    // succeeds.
    if (entries->removeIf([&](const NotesPendingCapture &each) { return each.id == id; }) == 0)
        return true;
    return store(*entries);
}

} // namespace murmela::NotesPendingCaptures
