/*
 * Ties the voice item rows to their audio files, to notes and to the dictation history. Each
 * operation reads rows, does its work on files or notes, writes the rows back and then posts
 * kDidChange, so listeners reload what is already stored. Audio is the expendable part of a merge:
 * when it cannot be made, the merged item is still stored with its text. The sweep depends on the
 * rows as the record of which joined files are in use.
 */
#include "voice/library/VoiceLibrary.h"

#include <algorithm>

#include <QFileInfo>
#include <QSet>

#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"
#include "dictation/session/VoiceLibraryServices.h"
#include "foundation/UUIDv7.h"
#include "notes/database/NotesDatabase.h"
#include "storage/LocalDatabase.h"
#include "voice/audio/VoiceAudioStore.h"
#include "voice/store/VoiceLibraryDatabase.h"

namespace murmela::VoiceLibrary {

namespace {

// Without an id the notification carries no object, which the passes over many items use instead
// of one post per item.
void postChange(const std::optional<QString> &id = std::nullopt)
{
    QVariantMap info;
    if (id)
        info.insert(QStringLiteral("object"), *id);
    NotificationCenter::shared().post(QLatin1String(kDidChange), info);
}

// Puts every audio field into the state of an item without a recording. joinAudio starts from it
// and returns to it after a failure, so no half-filled mix of fields remains.
void textOnly(VoiceItem &item)
{
    item.durationMS = 0;
    item.audioRelpath.clear();
    item.audioSHA256.clear();
    item.mime = QStringLiteral("audio/wav");
    item.waveformJSON = QStringLiteral("[]");
    item.audioMissing = true;
}

// The new item's audio from the sources' files, in order.
void joinAudio(VoiceItem &merged, const QStringList &sources)
{
    textOnly(merged);
    if (sources.isEmpty())
        return;
    // A joined item's M4A among the sources goes through the composer, even alone: a copy of it
    // named ".wav" would be no WAV.
    if (sources.size() == 1 && sources.first().endsWith(QLatin1String(".wav"))) {
        try {
            // The copy is named after the new item, so the merged item has a file of its own and
            // does not share the source's.
            const VoiceIngestResult copy = VoiceAudioStore::ingestWAV(sources.first(), merged.id);
            merged.audioRelpath = copy.relpath;
            merged.durationMS = copy.durationMS;
            merged.audioSHA256 = copy.sha256;
            merged.mime = copy.mime;
            merged.waveformJSON = VoiceAudioStore::waveformJSON(VoiceAudioStore::filePath(copy.relpath));
            merged.audioMissing = false;
        } catch (const std::exception &) {
            // The failure ends here: merge goes on and stores the item with its text alone.
            textOnly(merged);
        }
        return;
    }
    try {
        const QString joined = VoiceAudioStore::concatenate(sources, merged.id + QStringLiteral(".m4a"));
        const QFileInfo info(joined);
        merged.audioRelpath = info.fileName();
        merged.durationMS = VoiceAudioStore::durationMilliseconds(joined);
        merged.audioSHA256 = info.exists() ? QString::number(info.size()) : QString();
        merged.mime = QStringLiteral("audio/mp4");
        // Peaks are computed from raw samples after a WAV header, which an M4A does not have, so a
        // joined item gets the empty waveform.
        merged.waveformJSON = QStringLiteral("[]");
        merged.audioMissing = false;
    } catch (const std::exception &error) {
        MurmelaLog::info(QStringLiteral("VoiceLibrary merge audio failed: ") + QString::fromUtf8(error.what()));
        textOnly(merged);
    }
}

} // namespace

std::optional<VoiceItem> merge(const QStringList &ids, bool)
{
    VoiceLibraryDatabase &db = VoiceLibraryDatabase::shared();
    QList<VoiceItem> items;
    for (const QString &id : ids) {
        // Unknown ids and items in another status are passed over silently; the minimum of two
        // below applies to what is left.
        if (std::optional<VoiceItem> item = db.item(id); item && item->status == VoiceItemStatus::Ready)
            items.append(*item);
    }
    if (items.size() < 2)
        return std::nullopt;
    // This order decides the sequence of texts, audio and tags, and which item counts as the
    // earliest. Being stable, the sort leaves items with equal times in the order of `ids`.
    std::stable_sort(
        items.begin(), items.end(), [](const VoiceItem &a, const VoiceItem &b) { return a.createdAt < b.createdAt; });

    QStringList parts;
    QStringList sources;
    QStringList tags;
    QSet<QString> seenTags;
    for (const VoiceItem &item : std::as_const(items)) {
        const QString text = item.displayText();
        if (!text.isEmpty())
            parts.append(text);
        // An item without audio still contributes its text, so there can be fewer sources than
        // items: three items with one recording give a single source.
        if (!item.audioMissing && !item.audioRelpath.isEmpty())
            sources.append(VoiceAudioStore::filePath(item.audioRelpath));
        // The set finds repeats while the list keeps the order of first appearance: tags a, b and
        // then b, c give a, b, c.
        for (const QString &tag : item.tagIDs) {
            if (!seenTags.contains(tag)) {
                seenTags.insert(tag);
                tags.append(tag);
            }
        }
    }
    const VoiceItem &earliest = items.first();
    VoiceItem merged;
    // Needed before the audio is made, because the audio file is named after the id.
    merged.id = UUIDv7::generate(QDateTime::currentDateTimeUtc());
    joinAudio(merged, sources);
    // Taken after the audio work, which can be long; the same time marks the merged item and its
    // source items.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    merged.createdAt = now;
    merged.updatedAt = now;
    merged.rawText = parts.join(QStringLiteral("\n\n"));
    merged.polishedText = merged.rawText;
    merged.language = earliest.language;
    merged.engine = earliest.engine;
    merged.appName = earliest.appName;
    merged.source = VoiceItemSource::Merge;
    merged.status = VoiceItemStatus::Ready;
    merged.tagIDs = tags;
    merged.cloudID = merged.id;

    QList<VoiceItem> rows {merged};
    // Each item is a copy to be changed. The source rows stay, pointing to the new item, and their
    // Merged status keeps a later merge from taking them again.
    for (VoiceItem item : std::as_const(items)) {
        item.status = VoiceItemStatus::Merged;
        item.parentMergeID = merged.id;
        item.updatedAt = now;
        rows.append(item);
    }
    // The new row and the changed source rows go in one call, so no source is marked merged into
    // an item that was not stored. For a text-only merge the audio name is empty and deleteFile
    // does nothing.
    if (!db.insertAll(rows)) {
        // Nothing names the joined audio: it goes with the refused rows.
        VoiceAudioStore::deleteFile(merged.audioRelpath);
        return std::nullopt;
    }
    // The joined text is a version of its own, so a later re-transcription can be undone.
    if (!db.addTranscriptVersion(merged.id, VoiceTranscriptKind::Stt, merged.rawText, merged.polishedText))
        MurmelaLog::error(QStringLiteral("VoiceLibrary: the merged text was not kept as a version"));
    postChange(merged.id);
    // As stored: its times to the second.
    return db.item(merged.id).value_or(merged);
}

NotesCaptureSaveResult saveAsNote(const VoiceItem &item, const QString &folderID)
{
    const QString text = item.displayText();
    if (text.isEmpty())
        return NotesCaptureSaveResult::failed();
    const NotesCaptureSaveResult result = NotesCaptureIngest(NotesDatabase::shared()).saveVoiceCapture(text, folderID);
    // A queued capture leaves here too: the item can be linked only to a note that exists now.
    if (result.kind != NotesCaptureSaveResult::Kind::saved)
        return result;
    VoiceLibraryDatabase &db = VoiceLibraryDatabase::shared();
    // The row is read again so that only the note's id and the time change, even if the caller's
    // copy is older. If the row is gone, the note stays and nothing is linked.
    if (std::optional<VoiceItem> stored = db.item(item.id)) {
        stored->noteID = result.note->id;
        stored->updatedAt = QDateTime::currentDateTimeUtc();
        db.insert(*stored);
    }
    postChange(item.id);
    return result;
}

int backfillFromHistoryIfNeeded()
{
    UserDefaults &defaults = UserDefaults::shared();
    if (defaults.boolValue(QLatin1String(kHistoryBackfillDoneKey)))
        return 0;
    QList<VoiceItem> items;
    for (const HistoryEntry &row : LocalDatabase::shared().recentHistory(kHistoryBackfillRows)) {
        // Rows whose preferred body is not worth keeping are left out, and do not count in the
        // result.
        if (!VoiceLibraryServices::shouldPersist(VoiceLibraryServices::preferredBody(row.rawText, row.polishedText)))
            continue;
        VoiceItem item;
        item.id = UUIDv7::generate(QDateTime::currentDateTimeUtc());
        // The history row's time is kept, so the item is dated by its dictation and not by the
        // backfill; only the id is generated from the current time.
        item.createdAt = row.createdAt;
        item.updatedAt = row.createdAt;
        item.mime.clear();
        item.rawText = row.rawText;
        item.polishedText = row.polishedText;
        item.engine = row.engine;
        item.appName = row.appName;
        item.source = VoiceItemSource::HistoryBackfill;
        item.historyID = QString::number(row.id);
        item.cloudID = item.id;
        item.audioMissing = true;
        items.append(item);
    }
    VoiceLibraryDatabase &db = VoiceLibraryDatabase::shared();
    // An empty list skips the write and goes on to set the flag, so a history with nothing to take
    // is not searched again.
    if (!items.isEmpty() && !db.insertAll(items)) {
        MurmelaLog::error(QStringLiteral("VoiceLibrary: history backfill not stored; it runs again at the next start"));
        return 0;
    }
    defaults.setValue(QLatin1String(kHistoryBackfillDoneKey), true);
    const int count = int(items.size());
    if (count > 0) {
        postChange();
        MurmelaLog::info(QStringLiteral("VoiceLibrary: backfilled %1 history rows").arg(count));
    }
    return count;
}

int sweepOrphanedAudio(const QDateTime &runStarted)
{
    VoiceLibraryDatabase &db = VoiceLibraryDatabase::shared();
    if (!db.isAvailable())
        return 0;
    const std::optional<QSet<QString>> owned = db.audioRelpaths();
    // Without the rows' answer nothing can be told an orphan.
    if (!owned)
        return 0;
    // The set of names is a snapshot: a merge that finishes after it was read is not in it, and
    // only the comparison with runStarted keeps that file.
    const int removed = VoiceAudioStore::sweepOrphanedJoins(*owned, runStarted);
    if (removed > 0)
        MurmelaLog::info(QStringLiteral("VoiceLibrary: removed %1 unfinished join(s)").arg(removed));
    return removed;
}

int applyRetentionOnLaunch()
{
    const int count = VoiceLibraryDatabase::shared().purgeAudio(
        VoiceLibraryPreferences::audioRetentionDays(), VoiceLibraryPreferences::audioMaxBytes());
    if (count >= 1) {
        MurmelaLog::info(QStringLiteral("VoiceLibrary: purged audio from %1 item(s)").arg(count));
        postChange();
    }
    return count;
}

} // namespace murmela::VoiceLibrary
