#include "dictation/engines/TranscriptSeam.h"

#include <QSet>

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

} // namespace

QString joinAtSeam(const QString &before, const QString &after)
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
    const bool continues = !endsSentence(last) || (plainStop && continuations().contains(small));
    if (!continues)
        return head + QLatin1Char(' ') + tail;
    QString joined = head;
    if (endsSentence(last)) {
        joined.chop(1);
        if (coordinating().contains(small))
            joined += QLatin1Char(',');
    }
    // Only a capital the model gave the stretch's first word goes: "I", "NASA" and names stay.
    if (!word.isEmpty() && word.front().isUpper() && word.mid(1) == word.mid(1).toLower()
        && smallInside().contains(small))
        tail.replace(0, 1, word.front().toLower());
    return joined + QLatin1Char(' ') + tail;
}

} // namespace murmela
