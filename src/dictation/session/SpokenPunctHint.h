#pragma once

#include <QString>
#include <QStringList>

namespace murmela {

// Whether, after a dictation, to show the tip that punctuation can be spoken: for a text of at
// least eight words that speaks no punctuation, while the tip has been shown fewer than three times.
namespace SpokenPunctHint {

inline constexpr const char *kShownCountKey = "murmela_spoken_punct_hint_count";
inline constexpr int kMinimumWords = 8;
inline constexpr int kMaximumShows = 3;

/// The spoken marks, lower-case, Russian and English alternating.
const QStringList &commandMarkers();

bool shouldOffer(const QString &raw);
/// Any marker inside the lower-cased text, also inside a longer word.
bool containsSpokenCommand(const QString &text);
/// Pieces between white space.
int wordCount(const QString &text);

} // namespace SpokenPunctHint

} // namespace murmela
