/*
 * Finds words and short phrases that polishing changed only in upper and lower case, and sends
 * them to the account's dictionary. maybeAutoLearnDictionary() gets a token, lets extract()
 * compare the two texts, and posts the pairs one after another. extract() cuts both texts into
 * cleaned tokens and passes candidate pairs to consider(), which filters them and drops repeats.
 */
#include "dictation/session/DictionaryLearning.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include "account/AccountHttp.h"
#include "account/AuthStore.h"

namespace murmela {

namespace DictionaryLearnPairs {

namespace {

// Slides a window of n tokens over the list: four tokens with n = 2 give three phrases, and fewer
// than n give none.
QStringList phrases(const QStringList &tokens, int n)
{
    QStringList out;
    for (qsizetype i = 0; i + n <= tokens.size(); ++i)
        out << tokens.mid(i, n).join(QLatin1Char(' '));
    return out;
}

// Accepts a pair only if it differs in case alone: "github" and "GitHub" pass, equal or different
// words do not.
void consider(const QString &r, const QString &p, double confidence, QSet<QString> &seen, QList<Pair> &out)
{
    if (r == p || r.compare(p, Qt::CaseInsensitive) != 0)
        return;
    const QString a = normalize(r);
    const QString b = normalize(p);
    if (a.isEmpty() || b.isEmpty() || a == b || a.compare(b, Qt::CaseInsensitive) != 0)
        return;
    // The left side is lowered but the right keeps its case, so "Github" to "GitHub" repeats
    // "github" to "GitHub". The first one seen keeps its confidence.
    const QString key = a.toLower() + QChar(0x2192) + b;
    if (seen.contains(key))
        return;
    seen.insert(key);
    out << Pair {a, b, confidence};
}

} // namespace

// Hyphens and apostrophes count as part of a word; other punctuation and symbols are cut at the
// edges, so "C++" becomes "C".
bool isEdgePunct(QChar c)
{
    if (c.isLetter() || c.isNumber() || c == QLatin1Char('-') || c == QLatin1Char('\'') || c == QChar(0x2019))
        return false;
    return c.isPunct() || c.isSymbol();
}

QString normalize(const QString &token)
{
    QString text = token.trimmed();
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isEdgePunct(text.at(start)))
        ++start;
    while (end > start && isEdgePunct(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QStringList tokenize(const QString &text)
{
    QStringList out;
    for (const QString &piece : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const QString normalised = normalize(piece);
        if (!normalised.isEmpty())
            out << normalised;
    }
    return out;
}

QList<Pair> extract(const QString &raw, const QString &polished)
{
    const QStringList r = tokenize(raw);
    const QStringList p = tokenize(polished);
    QList<Pair> out;
    QSet<QString> seen;
    for (const QString &word : r) {
        // Words of one or two characters are skipped alone but can still appear inside a phrase.
        if (word.size() <= 2)
            continue;
        for (const QString &other : p) {
            if (other.size() > 2)
                consider(word, other, 0.9, seen, out);
        }
    }
    // Longer phrases get less confidence: 0.9 for a word, 0.8 for two, 0.7 for three.
    for (const auto &[n, confidence] : {std::pair {2, 0.8}, std::pair {3, 0.7}}) {
        const QStringList rawPhrases = phrases(r, n);
        const QStringList polishedPhrases = phrases(p, n);
        for (const QString &g : rawPhrases) {
            for (const QString &h : polishedPhrases)
                consider(g, h, confidence, seen, out);
        }
    }
    return out;
}

} // namespace DictionaryLearnPairs

QCoro::Task<void> maybeAutoLearnDictionary(AuthStore &authStore, QString raw, QString polished, AppConfig config)
{
    // In the private mode no word leaves the machine by this road.
    if (!authStore.isLoggedIn() || config.privacyMode == PrivacyMode::Private)
        co_return;
    QString token;
    try {
        auto pendingValidAccessToken = authStore.validAccessToken(config.apiBaseURL);
        token = co_await std::move(pendingValidAccessToken);
    } catch (...) {
        co_return;
    }
    const QList<DictionaryLearnPairs::Pair> pairs = DictionaryLearnPairs::extract(raw, polished);
    for (const DictionaryLearnPairs::Pair &pair : pairs) {
        const QUrl url = AccountHttp::appended(config.apiBaseURL, QStringLiteral("/sync/dictionary/learn"));
        if (!url.isValid())
            continue;
        AccountHttp::Request request;
        request.method = "POST";
        request.url = url;
        request.bearerToken = token;
        request.jsonBody = QJsonDocument(
            QJsonObject {{QStringLiteral("word"), pair.word}, {QStringLiteral("replacement"), pair.replacement},
                {QStringLiteral("source"), QStringLiteral("correction")},
                {QStringLiteral("confidence"), pair.confidence}})
                               .toJson(QJsonDocument::Compact);
        try {
            auto pendingExchange = AccountHttp::exchange(std::move(request));
            co_await std::move(pendingExchange);
        } catch (...) {
            // A refused or failed pair does not stop the others.
        }
    }
}

} // namespace murmela
