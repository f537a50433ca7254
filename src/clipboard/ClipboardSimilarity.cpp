#include "clipboard/ClipboardSimilarity.h"

namespace murmela::ClipboardSimilarity {

namespace {

constexpr double kThreshold = 0.88;

bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c);
}

} // namespace

QSet<QString> tokenSet(const QString &text)
{
    QSet<QString> words;
    const QString lower = text.toLower();
    qsizetype start = -1;
    qsizetype length = 0; // in code points
    const auto close = [&](qsizetype end) {
        if (start >= 0 && length >= 2)
            words.insert(lower.mid(start, end - start));
        start = -1;
        length = 0;
    };
    for (qsizetype i = 0; i < lower.size();) {
        char32_t c = lower[i].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < lower.size() && lower[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(lower[i], lower[i + 1]);
            width = 2;
        }
        if (isWordCharacter(c)) {
            if (start < 0)
                start = i;
            ++length;
        } else {
            close(i);
        }
        i += width;
    }
    close(lower.size());
    return words;
}

bool isNearDuplicate(const QString &a, const QSet<QString> &aWords, const QString &b)
{
    const QSet<QString> bWords = tokenSet(b);
    if (aWords.isEmpty() || bWords.isEmpty())
        return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
    const QSet<QString> &small = aWords.size() <= bWords.size() ? aWords : bWords;
    const QSet<QString> &large = aWords.size() <= bWords.size() ? bWords : aWords;
    qsizetype shared = 0;
    for (const QString &word : small) {
        if (large.contains(word))
            ++shared;
    }
    const qsizetype either = aWords.size() + bWords.size() - shared;
    return double(shared) / double(either) >= kThreshold;
}

} // namespace murmela::ClipboardSimilarity
