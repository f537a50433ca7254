/*
 * Cleans dictionary text and measures it after cleaning, so stripped characters neither count
 * towards the limits nor let a word pass that would show as empty.
 */
#include "storage/DictionaryEntry.h"

#include "base/TextLines.h"

namespace murmela {

QString DictionaryEntry::cleaned(const QString &text)
{
    return withoutHiddenCharacters(text).trimmed();
}

bool DictionaryEntry::fits(const QString &word, const QString &replacement)
{
    const QString shownWord = cleaned(word);
    const QString shownReplacement = cleaned(replacement);
    return !shownWord.isEmpty() && !shownReplacement.isEmpty() && shownWord.size() <= kMaxWordLength
        && shownReplacement.size() <= kMaxReplacementLength;
}

} // namespace murmela
