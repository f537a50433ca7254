#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "base/RawValues.h"

namespace murmela {

enum class VoiceItemSource { Hotkey, NoteCapture, HandsFree, ImportFile, HistoryBackfill, Merge };
MURMELA_RAW_VALUES(VoiceItemSource, {VoiceItemSource::Hotkey, "hotkey"}, {VoiceItemSource::NoteCapture, "note_capture"},
    {VoiceItemSource::HandsFree, "hands_free"}, {VoiceItemSource::ImportFile, "import"},
    {VoiceItemSource::HistoryBackfill, "history_backfill"}, {VoiceItemSource::Merge, "merge"})

enum class VoiceItemStatus { Ready, Processing, Failed, Merged, Deleted };
MURMELA_RAW_VALUES(VoiceItemStatus, {VoiceItemStatus::Ready, "ready"}, {VoiceItemStatus::Processing, "processing"},
    {VoiceItemStatus::Failed, "failed"}, {VoiceItemStatus::Merged, "merged"}, {VoiceItemStatus::Deleted, "deleted"})

// One recording in the voice library.
struct VoiceItem
{
    QString id;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<qint64> durationMS;
    std::optional<QString> audioRelpath;
    std::optional<QString> audioSHA256;
    QString mime = QStringLiteral("audio/wav");
    QString rawText;
    QString polishedText;
    QString language;
    QString engine;
    QString appName;
    VoiceItemSource source = VoiceItemSource::Hotkey;
    VoiceItemStatus status = VoiceItemStatus::Ready;
    bool pinned = false;
    QStringList tagIDs;
    std::optional<QString> noteID;
    std::optional<QString> historyID;
    std::optional<QString> parentMergeID;
    QString waveformJSON = QStringLiteral("[]");
    QString translatedText;
    QString translatedLang;
    std::optional<QString> cloudID;
    bool audioMissing = true;
    std::optional<QDateTime> deletedAt;
};

} // namespace murmela
