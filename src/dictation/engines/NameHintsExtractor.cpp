/*
 * Splits each text into words at user-perceived character boundaries, then puts each word through
 * a length check, a stop list and a test of its capitals. The tests run on whole code points, so
 * letters outside the basic plane count too. The stop list is the only state kept from call to
 * call, and it is never changed once built.
 */
#include "dictation/engines/NameHintsExtractor.h"

#include <QSet>
#include <QTextBoundaryFinder>

namespace murmela {

namespace {

const QSet<QString> &skipWords()
{
    // Built once, on the first call. Entries must be lower case, since the lookup uses a
    // lower-cased word.
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *word :
            {"the", "and", "for", "with", "from", "this", "that", "your", "you", "are", "was", "were", "have", "has",
                "had", "will", "can", "not", "but", "all", "any", "new", "old", "our", "dear", "hi", "hello", "thanks",
                "thank", "regards", "best", "sincerely", "please", "subject", "re", "fw", "и", "в", "на", "по", "к",
                "с", "у", "это", "как", "что", "для", "или", "но", "привет", "здравствуйте", "спасибо", "уважаемый"})
            set.insert(QString::fromUtf8(word));
        return set;
    }();
    return words;
}

bool isUpperLetter(char32_t scalar)
{
    const QChar::Category category = QChar::category(scalar);
    return category == QChar::Letter_Uppercase || category == QChar::Letter_Titlecase;
}

char32_t firstScalar(QStringView text)
{
    // 0 is neither a letter nor upper case, so empty text fails both tests.
    if (text.isEmpty())
        return 0;
    if (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

// Words as user-perceived characters: a character is a letter when its first scalar is one.
QStringList splitWords(const QString &text)
{
    QStringList words;
    QString word;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QStringView character = QStringView(text).mid(start, end - start);
        const char32_t scalar = firstScalar(character);
        // Apostrophes and hyphens keep "O'Neil" and "Jean-Luc" whole; a digit ends a word, so
        // "GPT4" gives "GPT".
        if (QChar::isLetter(scalar) || scalar == U'\'' || scalar == U'-') {
            word += character;
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
        start = end;
    }
    // Text that ends in a letter has no separator to close its last word.
    if (!word.isEmpty())
        words.append(word);
    return words;
}

qsizetype characterCount(const QString &word)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool looksLikeName(const QString &word, qsizetype characters)
{
    if (isUpperLetter(firstScalar(word)))
        return true;
    const QList<uint> scalars = word.toUcs4();
    const bool hasUpper = std::any_of(scalars.begin(), scalars.end(), [](uint s) { return isUpperLetter(s); });
    // A capital further in needs three characters: "iOS" passes, "eB" does not.
    return hasUpper && characters > 2;
}

} // namespace

QStringList NameHintsExtractor::extract(const QString &before, const QString &selected, const QString &appName, int max)
{
    QStringList hints;
    QSet<QString> seen;
    for (const QString *text : {&appName, &before, &selected}) {
        for (const QString &word : splitWords(*text)) {
            // Checked before a word is taken, so a `max` of zero or less gives no hints.
            if (hints.size() >= max)
                return hints;
            const qsizetype characters = characterCount(word);
            if (characters < 2)
                continue;
            const QString key = word.toLower();
            if (seen.contains(key) || skipWords().contains(key) || !looksLikeName(word, characters))
                continue;
            // Only accepted words are remembered: a lower-case "anna" does not block a later
            // "Anna".
            seen.insert(key);
            hints.append(word);
        }
    }
    return hints;
}

} // namespace murmela
