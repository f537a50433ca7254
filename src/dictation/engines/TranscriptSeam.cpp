#include "dictation/engines/TranscriptSeam.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <QSet>
#include <QStringList>

namespace murmela {

namespace {

// Words that go on with the sentence before them far more often than they open one.
const QSet<QString> &continuations()
{
    static const QSet<QString> words {QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("nor"),
        QStringLiteral("because"), QStringLiteral("which"), QStringLiteral("whose"), QStringLiteral("whom"),
        QStringLiteral("than"), QStringLiteral("whereas"), QStringLiteral("unless"), QStringLiteral("until"),
        QStringLiteral("including")};
    return words;
}

// The continuations that take a comma where the stop was.
const QSet<QString> &coordinating()
{
    static const QSet<QString> words {QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("nor")};
    return words;
}

// Words that are written small inside a sentence: a capital on any other may be a name's.
const QSet<QString> &smallInside()
{
    static const QSet<QString> words = [] {
        QSet<QString> small = continuations();
        for (const char *word :
            {"a", "an", "the", "this", "that", "these", "those", "there", "here", "we", "you", "he", "she", "it",
                "they", "me", "us", "him", "them", "my", "our", "your", "his", "her", "its", "their", "to", "in", "on",
                "at", "for", "with", "from", "by", "of", "about", "after", "before", "but", "so", "then", "if", "when",
                "where", "while", "who", "what", "how", "why", "as", "is", "are", "was", "were", "be", "will", "would",
                "can", "could", "should", "do", "does", "did", "not", "also", "just", "maybe", "please", "we'll",
                "we're", "we've", "you'll", "you're", "it's", "that's", "there's", "let's", "don't", "let"})
            small.insert(QString::fromLatin1(word));
        return small;
    }();
    return words;
}

bool endsSentence(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char('?') || c == QLatin1Char('!');
}

// A word as written, and as compared: lower case, letters, digits and apostrophes only.
struct Word
{
    QString written;
    QString key;
};

std::vector<Word> wordsOf(const QString &text)
{
    std::vector<Word> words;
    for (const QString &token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString key;
        for (const QChar c : token.toLower()) {
            if (c.isLetterOrNumber() || c == QLatin1Char('\''))
                key += c;
        }
        // A mark standing alone ("-") goes with the word before it.
        if (key.isEmpty() && !words.empty())
            words.back().written += QLatin1Char(' ') + token;
        else if (!key.isEmpty())
            words.push_back({token, key});
    }
    return words;
}

// How far into each text the agreement is looked for: more than the overlap holds.
constexpr std::size_t kOverlapWords = 32;
// Words at a decode's edge it may have heard wrong, or not at all, beyond the agreement.
// Measured on run-on speech decoded in pieces overlapping by 3 s: up to six.
constexpr std::size_t kEdgeWords = 6;
// Fewer may agree by chance ("and the").
constexpr std::size_t kAgreeingWords = 3;

// Whether `word` is written with its capital inside a sentence of `text`: after a word that
// does not end one.
bool capitalInside(const QString &text, const QString &word)
{
    const QStringList tokens = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        const QString &previous = tokens.at(i - 1);
        if (endsSentence(previous.back()) || !tokens.at(i).startsWith(word))
            continue;
        const qsizetype end = word.size();
        if (end == tokens.at(i).size() || !tokens.at(i).at(end).isLetter())
            return true;
    }
    return false;
}

// Where a word's letters end and the marks after it begin.
qsizetype marksFrom(const QString &word)
{
    qsizetype end = word.size();
    while (end > 0 && !word[end - 1].isLetterOrNumber())
        --end;
    return end;
}

// How `elsewhere` writes the words compared as `left` and `right` where it has them next to each
// other with no stop between: there the speech went on. None where it has them nowhere next to
// each other, or anywhere with a stop between.
std::optional<std::pair<Word, Word>> heardAcross(const QString &elsewhere, const QString &left, const QString &right)
{
    const std::vector<Word> words = wordsOf(elsewhere);
    std::optional<std::pair<Word, Word>> found;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i - 1].key != left || words[i].key != right)
            continue;
        if (endsSentence(words[i - 1].written.back()))
            return std::nullopt;
        if (!found)
            found = std::pair {words[i - 1], words[i]};
    }
    return found;
}

} // namespace

QString joinAtSeam(const QString &before, const QString &after, const QString &elsewhere)
{
    const QString head = before.trimmed();
    QString tail = after.trimmed();
    if (head.isEmpty() || tail.isEmpty())
        return head.isEmpty() ? tail : head;
    qsizetype wordEnd = 0;
    while (wordEnd < tail.size() && (tail[wordEnd].isLetter() || tail[wordEnd] == QLatin1Char('\'')))
        ++wordEnd;
    const QString word = tail.left(wordEnd);
    const QString small = word.toLower();
    const QChar last = head.back();
    // A stop after an abbreviation ("p.m.") is the abbreviation's own.
    const qsizetype lastWord = head.lastIndexOf(QLatin1Char(' ')) + 1;
    const bool plainStop = last == QLatin1Char('.') && !head.mid(lastWord, head.size() - lastWord - 1).contains(u'.');
    // The model ends every stretch with a stop and opens the next with a capital: where another
    // decode heard the speech across the seam without a stop, the sentence goes on there, with
    // that decode's marks after the word before and its case on the word after.
    if (plainStop && !elsewhere.isEmpty()) {
        const std::vector<Word> headWords = wordsOf(head.mid(lastWord));
        const std::vector<Word> tailWords = wordsOf(tail);
        if (headWords.size() == 1 && !tailWords.empty()) {
            if (const auto across = heardAcross(elsewhere, headWords.front().key, tailWords.front().key)) {
                const QString &said = across->first.written;
                const QString joined = head.left(lastWord + marksFrom(head.mid(lastWord))) + said.mid(marksFrom(said));
                if (!word.isEmpty() && word.front().isUpper() && across->second.written.front().isLower())
                    tail.replace(0, 1, word.front().toLower());
                return joined + QLatin1Char(' ') + tail;
            }
        }
    }
    const bool continues = !endsSentence(last) || (plainStop && continuations().contains(small));
    if (!continues) {
        // After a sentence's end the words that follow open one, though a decode heard them inside
        // its own sentence (one heard after a lead whose words went): "law. To my".
        if ((plainStop || last != QLatin1Char('.')) && !word.isEmpty() && word == small)
            tail.replace(0, 1, word.front().toUpper());
        return head + QLatin1Char(' ') + tail;
    }
    QString joined = head;
    if (endsSentence(last)) {
        joined.chop(1);
        if (coordinating().contains(small))
            joined += QLatin1Char(',');
    }
    // Only a capital the model gave the stretch's first word goes: "I", "NASA" and names stay.
    // Inside a sentence that is any capital but one the speech shows a name's elsewhere.
    const bool capitalised = !word.isEmpty() && word.front().isUpper() && word.mid(1) == word.mid(1).toLower();
    const bool aName = small == QLatin1String("i") || small.startsWith(QLatin1String("i'")) || capitalInside(head, word)
        || capitalInside(tail, word) || capitalInside(elsewhere, word);
    if (capitalised && (smallInside().contains(small) || (!endsSentence(last) && !aName)))
        tail.replace(0, 1, word.front().toLower());
    return joined + QLatin1Char(' ') + tail;
}

std::optional<QString> joinOverlapping(const QString &first, const QString &second)
{
    const std::optional<Overlap> overlap = overlapOf(first, second);
    if (!overlap)
        return std::nullopt;
    return overlap->joined();
}

std::optional<Overlap> overlapOf(const QString &first, const QString &second, bool keepFirst)
{
    const std::vector<Word> a = wordsOf(first);
    const std::vector<Word> b = wordsOf(second);
    if (a.size() < 2 || b.size() < 2)
        return std::nullopt;
    // A local alignment (a word agreeing +2, differing or missing -1) of the end of `first` with
    // the start of `second`: the best one whose last agreeing word is near the end of `first`.
    const std::size_t aFrom = a.size() - std::min(a.size(), kOverlapWords);
    const std::size_t rows = a.size() - aFrom;
    const std::size_t columns = std::min(b.size(), kOverlapWords);
    std::vector<int> score((rows + 1) * (columns + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> int & { return score[i * (columns + 1) + j]; };
    const auto agree = [&](std::size_t i, std::size_t j) { return a[aFrom + i - 1].key == b[j - 1].key; };
    std::size_t bestI = 0, bestJ = 0;
    for (std::size_t i = 1; i <= rows; ++i) {
        for (std::size_t j = 1; j <= columns; ++j) {
            at(i, j) = std::max({0, at(i - 1, j - 1) + (agree(i, j) ? 2 : -1), at(i - 1, j) - 1, at(i, j - 1) - 1});
            if (i + kEdgeWords >= rows && agree(i, j) && at(i, j) > at(bestI, bestJ)) {
                bestI = i;
                bestJ = j;
            }
        }
    }
    // The words both heard, in order, back from where the agreement ends.
    std::vector<std::pair<std::size_t, std::size_t>> agreed;
    std::size_t i = bestI, j = bestJ;
    while (i > 0 && j > 0 && at(i, j) > 0) {
        if (agree(i, j) && at(i, j) == at(i - 1, j - 1) + 2) {
            agreed.emplace_back(aFrom + i - 1, j - 1);
            --i;
            --j;
        } else if (at(i, j) == at(i - 1, j - 1) - 1) {
            --i;
            --j;
        } else if (at(i, j) == at(i - 1, j) - 1) {
            --i;
        } else {
            --j;
        }
    }
    if (agreed.size() < kAgreeingWords || agreed.back().second > kEdgeWords)
        return std::nullopt;
    std::reverse(agreed.begin(), agreed.end());
    // Two decodes of the same speech agree on words next to each other somewhere; words agreeing
    // only one by one, each between words that differ ("your time and skill to" against "your
    // nose, and if to"), are small words two different sentences share.
    const bool adjacent = std::adjacent_find(agreed.begin(), agreed.end(), [](const auto &left, const auto &right) {
        return right.first == left.first + 1 && right.second == left.second + 1;
    }) != agreed.end();
    if (!adjacent)
        return std::nullopt;
    const auto [middleA, middleB] = agreed[keepFirst ? agreed.size() - 1 : agreed.size() / 2];
    // The word in the middle as `first` wrote it (a capital there is about what went before),
    // with the marks `second` put after it (about what follows: `first` may have stopped there).
    const QString &left = a[middleA].written;
    const QString &right = b[middleB].written;
    QStringList kept;
    for (std::size_t k = 0; k < middleA; ++k)
        kept.append(a[k].written);
    kept.append(left.left(marksFrom(left)) + right.mid(marksFrom(right)));
    QStringList added;
    for (std::size_t k = middleB + 1; k < b.size(); ++k)
        added.append(b[k].written);
    const auto spaced = [](const std::vector<Word> &words, std::size_t from, std::size_t to) {
        qsizetype count = 0;
        for (std::size_t k = from; k < to; ++k)
            count += words[k].written.count(QLatin1Char(' ')) + 1;
        return count;
    };
    return Overlap {.kept = kept.join(QLatin1Char(' ')),
        .added = added.join(QLatin1Char(' ')),
        .firstDropped = spaced(a, middleA + 1, a.size()),
        .secondDropped = spaced(b, 0, middleB + 1)};
}

bool overlapKeepsSpeech(const Overlap &overlap, double sharedWords)
{
    // Speech is not said at an even rate: half as many again as the shared stretch holds, and the
    // few a decode hears wrong at its edge, are still a join of the same words.
    constexpr double kSpread = 1.5;
    return double(overlap.firstDropped + overlap.secondDropped) <= kSpread * std::max(0.0, sharedWords) + 4;
}

double wordsIn(const QString &text, double textSeconds, double seconds)
{
    return textSeconds > 0 ? double(wordsOf(text).size()) * seconds / textSeconds : 0.0;
}

QStringList comparedWords(const QString &text)
{
    QStringList keys;
    for (const Word &word : wordsOf(text))
        keys.append(word.key);
    return keys;
}

} // namespace murmela
