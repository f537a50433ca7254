#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace murmela {

/// `before` and then `after`, the text of the next stretch of the same speech decoded alone, as
/// one decode of both would read: the model starts every stretch with a capital and ends it with a
/// full stop, so where `after` goes on with the sentence (`before` ends without a stop, or `after`
/// opens with a word such as "and" or "which") its first word loses the capital and the stop
/// before it goes (a comma before "and", "or" and "nor"). "I" and names keep their capitals. Where
/// `before` ends without a stop, any capital `after` opens with goes, unless the word is "I" or is
/// written with its capital inside a sentence in `before`, in `after` or in `elsewhere` (another
/// decode of the same speech, such as the stretch heard with the speech before it): a name. Where
/// `before` ends with a stop and `elsewhere` has its last word and `after`'s first next to each
/// other without one, the speech went on there: the stop gives way to `elsewhere`'s marks after that
/// word, and `after`'s first word takes `elsewhere`'s case.
QString joinAtSeam(const QString &before, const QString &after, const QString &elsewhere = {});

/// `first` and then `second`, the texts of two decodes of overlapping stretches of the same speech
/// (`second` begins a little before `first` ends), as one text with the words they both heard
/// once: where the end of `first` and the start of `second` agree (word by word, whatever the case
/// and punctuation, a word or two may differ or be missing), `first` is kept up to the middle of
/// the agreement and `second` from there, so the words each heard worst, at its own edge, go.
/// None when they do not agree on at least three words there: the caller cannot tell where
/// `second` goes on from, and must not guess.
std::optional<QString> joinOverlapping(const QString &first, const QString &second);

/// The words of `text` as two decodes' words are compared: lower case, letters, digits and
/// apostrophes only; a mark standing alone is no word.
QStringList comparedWords(const QString &text);

/// The two sides of joinOverlapping's text: `first` as kept (up to the middle of the agreement)
/// and what `second` adds after it, with how many of each one's words (as split at spaces) went.
struct Overlap
{
    QString kept;
    QString added;
    qsizetype firstDropped = 0; // words of `first` after what is kept
    qsizetype secondDropped = 0; // words of `second` before what it adds

    /// The one text: what is kept, then what is added.
    QString joined() const { return added.isEmpty() ? kept : kept + QLatin1Char(' ') + added; }
};
/// `keepFirst`: `first` is kept up to the end of the agreement instead, as when it heard those
/// words in a longer stretch than `second`.
std::optional<Overlap> overlapOf(const QString &first, const QString &second, bool keepFirst = false);

/// Whether `overlap` keeps the speech of both decodes, judged by the sound they share: the words
/// the join leaves out are those both heard there, once, and a few a decode heard wrong at its
/// edge; `sharedWords` is how many the shared stretch holds at the rate the decodes heard words.
/// A join that leaves out more found its agreement too far apart and lost the speech between.
bool overlapKeepsSpeech(const Overlap &overlap, double sharedWords);

/// How many words `seconds` of the speech `text` was heard from hold, at that text's rate.
double wordsIn(const QString &text, double textSeconds, double seconds);

} // namespace murmela
