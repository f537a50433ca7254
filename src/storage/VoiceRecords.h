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

enum class VoiceTranscriptKind { Stt, Retranscribe, Polish, Structure };
MURMELA_RAW_VALUES(VoiceTranscriptKind, {VoiceTranscriptKind::Stt, "stt"},
    {VoiceTranscriptKind::Retranscribe, "retranscribe"}, {VoiceTranscriptKind::Polish, "polish"},
    {VoiceTranscriptKind::Structure, "structure"})

// How long recordings keep their audio, in days; the order is the settings window's.
enum class VoiceAudioRetention { Forever = 0, Days7 = 7, Days30 = 30, Days90 = 90 };
inline constexpr VoiceAudioRetention kVoiceAudioRetentions[] = {
    VoiceAudioRetention::Forever, VoiceAudioRetention::Days7, VoiceAudioRetention::Days30, VoiceAudioRetention::Days90};
// None for a count of days that is not one of the choices.
std::optional<VoiceAudioRetention> voiceAudioRetention(int days);

// One recording in the voice library. Absent optional texts are stored as the empty text.
struct VoiceItem
{
    QString id;
    QDateTime createdAt;
    QDateTime updatedAt;
    qint64 durationMS = 0;
    // The audio's file name in the voice folder; empty without one.
    QString audioRelpath;
    // The recording's SHA-256 in hexadecimal; a joined file's size in bytes; empty when unknown.
    QString audioSHA256;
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

    // The trimmed polished text, else the trimmed raw text.
    QString displayText() const;
    // All 25 fields; timestamps to the millisecond.
    bool operator==(const VoiceItem &) const = default;
};

// One stored transcript of an item; the active one is what the item shows.
struct VoiceTranscriptVersion
{
    QString id;
    QString voiceID;
    VoiceTranscriptKind kind = VoiceTranscriptKind::Stt;
    QString rawText;
    QString polishedText;
    QDateTime createdAt;
    bool isActive = false;

    bool operator==(const VoiceTranscriptVersion &) const = default;
};

// The voice library's two preferences, read from the user defaults at every call; a missing
// key, or one of another type, gives the default.
namespace VoiceLibraryPreferences {

inline constexpr const char *kAudioRetentionDaysKey = "murmela.voice.audio_retention_days";
inline constexpr const char *kAudioMaxGBKey = "murmela.voice.audio_max_gb";

// Days; 0 or less keeps audio forever. Default 30.
int audioRetentionDays();
// Gigabytes of audio kept in the voice folder. Default 2.0.
double audioMaxGB();
// audioMaxGB() in bytes of 1024³, the fraction dropped; a cap past the range of 64 bits is the
// largest count, and a negative or non-number cap is 0 (no cap).
qint64 audioMaxBytes();

} // namespace VoiceLibraryPreferences

} // namespace murmela
