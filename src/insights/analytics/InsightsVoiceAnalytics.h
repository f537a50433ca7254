#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "storage/HistoryEntry.h"
#include "storage/InsightsRecords.h"

// The local statistics the voice profile is generated from: the hour and the application with
// the most dictated words, the most used word and the word polishing brings in most often.
// Among equal totals any key may win.
namespace murmela::InsightsVoiceAnalytics {

/// The 44 lower-case stop words left out of the most used word.
const QSet<QString> &stopWords();
/// The lower-cased text cut at every character that is no letter, mark or digit; empty pieces
/// dropped.
QStringList tokenize(const QString &text);

/// The local hour with the most words; 10 without events.
int peakHour(const QList<InsightsSessionEvent> &events);
/// The application name with the most words; "Desktop" when no event names one.
QString topAppName(const QList<InsightsSessionEvent> &events);
/// The most frequent token of three characters or more in the polished texts, stop words left
/// out; empty when none.
QString mostUsedWord(const QList<HistoryEntry> &history);
/// The most frequent polished token of three characters or more that is not in the same entry's
/// raw text; empty when none.
QString mostCorrectedWord(const QList<HistoryEntry> &history);

} // namespace murmela::InsightsVoiceAnalytics
