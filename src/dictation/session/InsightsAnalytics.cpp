/*
 * Derives a dictation's usage figures from plain strings, with no state kept between calls. The
 * tokenizer is the base: word counting runs it on what is left once ideographs are taken out, and
 * the fix counter runs it on both the raw and the polished text before walking the two lists side
 * by side. The application category stands apart and rests on substring tests alone.
 */
#include "dictation/session/InsightsAnalytics.h"

#include <QRegularExpression>
#include <QSet>

namespace murmela::InsightsAnalytics {

namespace {

bool isSeparator(char32_t code)
{
    return QChar::isSpace(code) || (code >= 0x0A && code <= 0x0D) || code == 0x85 || code == 0x2028 || code == 0x2029;
}

bool isPunctuationOrSymbol(char32_t code)
{
    return QChar::isPunct(code) || QChar::isSymbol(code);
}

bool isIdeograph(char32_t code)
{
    // Hangul syllables, the main CJK block, then hiragana and katakana. Ideographs of the
    // extension blocks fall outside and are counted as parts of ordinary words.
    return (code >= 0xAC00 && code <= 0xD7AF) || (code >= 0x4E00 && code <= 0x9FFF)
        || (code >= 0x3040 && code <= 0x30FF);
}

bool isFiller(const QString &token)
{
    // The anchors demand that the whole token match: "like" is a filler, "likely" is not.
    static const QRegularExpression filler(QStringLiteral("^(uh|um|er|like|you know|э-э|э|мм|ну|короче|типа)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return filler.match(token).hasMatch();
}

} // namespace

QStringList tokenize(const QString &text)
{
    QStringList tokens;
    QList<char32_t> piece;
    // Trims at the two ends only, so "don't" stays whole, while a piece of nothing but
    // punctuation, or the empty one between two spaces, adds no token.
    const auto flush = [&] {
        qsizetype begin = 0;
        qsizetype end = piece.size();
        while (begin < end && isPunctuationOrSymbol(piece.at(begin)))
            ++begin;
        while (end > begin && isPunctuationOrSymbol(piece.at(end - 1)))
            --end;
        if (begin < end)
            tokens.append(QString::fromUcs4(piece.constData() + begin, end - begin));
        piece.clear();
    };
    for (const char32_t code : text.toUcs4()) {
        if (isSeparator(code))
            flush();
        else
            piece.append(code);
    }
    // The last word has no separator after it to flush it.
    flush();
    return tokens;
}

int countWords(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    int ideographs = 0;
    QList<char32_t> rest;
    // For "Hello 世界!" the two ideographs count 2 and the rest, "Hello !", gives one token, so the
    // result is 3.
    for (const char32_t code : trimmed.toUcs4()) {
        if (isIdeograph(code))
            ++ideographs;
        else
            rest.append(isSeparator(code) ? char32_t(' ') : code);
    }
    return ideographs + int(tokenize(QString::fromUcs4(rest.constData(), rest.size())).size());
}

InsightsFixCounts countFixes(
    const QString &raw, const QString &polished, const QStringList &dictionary, int snippetHits)
{
    const QStringList r = tokenize(raw);
    const QStringList p = tokenize(polished);
    QSet<QString> terms;
    for (const QString &term : dictionary)
        terms.insert(term.trimmed().toLower());
    InsightsFixCounts counts;
    qsizetype i = 0;
    qsizetype j = 0;
    // Example: raw "um send teh file" against "Send the file" counts "um" as a filler removal,
    // matches "send" despite its case, counts "teh" as a corrected word (a dictionary fix if "the"
    // is a term) and matches "file".
    while (i < r.size()) {
        if (j >= p.size()) {
            // The polished words are used up, so each raw word left was dropped: a filler or a
            // correction.
            for (; i < r.size(); ++i)
                ++(isFiller(r.at(i)) ? counts.fillerRemovals : counts.wordsCorrected);
            break;
        }
        if (r.at(i).compare(p.at(j), Qt::CaseInsensitive) == 0) {
            ++i;
            ++j;
        } else if (isFiller(r.at(i))) {
            // Only the raw side moves on; the polished word waits for the next raw one.
            ++counts.fillerRemovals;
            ++i;
        } else {
            ++(terms.contains(p.at(j).toLower()) ? counts.dictionaryFixes : counts.wordsCorrected);
            ++i;
            ++j;
        }
    }
    // Polished words beyond the end of the walk count as corrections: 5 words with j at 3 add 2.
    counts.wordsCorrected += int(std::max<qsizetype>(0, p.size() - j));
    counts.snippetExpansions = snippetHits;
    return counts;
}

QString category(const QString &bundleId, const QString &appName)
{
    const QString b = bundleId.toLower();
    const QString a = appName.toLower();
    const auto either = [&](std::initializer_list<const char *> words) {
        for (const char *word : words) {
            const QString w = QString::fromLatin1(word);
            if (b.contains(w) || a.contains(w))
                return true;
        }
        return false;
    };
    // The order of these tests decides ties: a name with both "slack" and "messages" is work,
    // since that test comes first.
    if (either({"chatgpt", "openai", "claude", "anthropic", "perplexity", "copilot", "gemini", "poe", "character.ai",
            "midjourney", "cursor", "windsurf", "bolt", "v0", "lovable", "replit"}))
        return QStringLiteral("ai_prompts");
    if (b.contains(QLatin1String("mail")) || a.contains(QLatin1String("outlook")) || a.contains(QLatin1String("mail"))
        || b.contains(QLatin1String("thunderbird")))
        return QStringLiteral("emails");
    if (either({"slack", "teams", "mattermost", "rocket.chat", "discord"}))
        return QStringLiteral("work_messages");
    if (either({"telegram", "whatsapp", "signal", "messages", "imessage", "viber"}))
        return QStringLiteral("personal_messages");
    if (either({"notion", "docs", "word", "pages", "obsidian", "bear", "ulysses", "textedit"}))
        return QStringLiteral("documents");
    return QStringLiteral("other_tasks");
}

} // namespace murmela::InsightsAnalytics
