/*
 * Feeds fixed texts and app identities to InsightsAnalytics and compares the word counts, fix
 * counts and category keys that come back. Qt Test runs each _data slot first to fill a table,
 * then calls the slot of the same name once per row, where QFETCH reads the columns. The class
 * holds no state, so rows do not depend on their order, but a column's name and type must agree in
 * both slots or the fetch aborts the run.
 */
#include <QTest>

#include "dictation/session/InsightsAnalytics.h"
#include "support/TestMain.h"

using namespace murmela;

class TestInsightsAnalytics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("words");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("blank") << QStringLiteral(" \n\t") << 0;
        QTest::newRow("greeting") << QStringLiteral("Hello, world!") << 2;
        QTest::newRow("marks only") << QStringLiteral("— … !") << 0;
        // Written without spaces, each of the eight characters counts as one word, kana as well as
        // kanji.
        QTest::newRow("kanji, hiragana and katakana") << QStringLiteral("日本語のテキスト") << 8;
        // An apostrophe or hyphen between letters does not split a word: don’t, stop, э-э and now
        // make 4.
        QTest::newRow("punctuation kept inside") << QStringLiteral("don’t stop, э-э now!") << 4;
        QTest::newRow("marks alone are no word") << QStringLiteral("well — fine …") << 2;
        // With 日 and 本 counted one each, as in the kanji row, one is left for abc and def
        // together: 3, not 4.
        QTest::newRow("ideographs count alone") << QStringLiteral("abc日本def") << 3;
        QTest::newRow("line breaks") << QStringLiteral("one\ntwo\u2028three") << 3;
    }
    void countWords()
    {
        QFETCH(QString, text);
        QFETCH(int, words);
        QCOMPARE(InsightsAnalytics::countWords(text), words);
    }

    void countFixes_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("polished");
        QTest::addColumn<QStringList>("dictionary");
        QTest::addColumn<int>("corrected");
        QTest::addColumn<int>("dictionaryFixes");
        QTest::addColumn<int>("fillers");
        // Dropping "um" and the second "the" makes 2 corrected words, and "um" is counted again as
        // a filler, so the two numbers overlap. The capital in "So" and the full stop add nothing.
        QTest::newRow("filler and a repeat")
            << QStringLiteral("um so I went to the the store") << QStringLiteral("So I went to the store.")
            << QStringList() << 2 << 0 << 1;
        // A word changed into a dictionary term counts as a dictionary fix and not as a corrected
        // word as well. The spaces around the term must not prevent the match.
        QTest::newRow("dictionary spelling")
            << QStringLiteral("call murmella now") << QStringLiteral("Call Murmela now.")
            << QStringList {QStringLiteral(" Murmela ")} << 0 << 1 << 0;
        // Two raw words become one term: one change is credited to the dictionary, the other stays
        // a corrected word.
        QTest::newRow("dictionary term with spaces around") << QStringLiteral("ven drell") << QStringLiteral("Vendrel")
                                                            << QStringList {QStringLiteral(" Vendrel ")} << 1 << 1 << 0;
        QTest::newRow("empty raw") << QString() << QStringLiteral("Two words.") << QStringList() << 2 << 0 << 0;
        QTest::newRow("empty polished") << QStringLiteral("uh hello") << QString() << QStringList() << 1 << 0 << 1;
        // "like" stands in both texts, so although it can be a filler it is not counted as
        // removed.
        QTest::newRow("a kept filler is no removal")
            << QStringLiteral("like this") << QStringLiteral("Like this.") << QStringList() << 0 << 0 << 0;
    }
    void countFixes()
    {
        QFETCH(QString, raw);
        QFETCH(QString, polished);
        QFETCH(QStringList, dictionary);
        QFETCH(int, corrected);
        QFETCH(int, dictionaryFixes);
        QFETCH(int, fillers);
        // The snippet count is handed in by the caller and must come back unchanged, whatever the
        // texts are; hence the fixed 2 here and in the last comparison.
        const InsightsFixCounts counts = InsightsAnalytics::countFixes(raw, polished, dictionary, 2);
        QCOMPARE(counts.wordsCorrected, corrected);
        QCOMPARE(counts.dictionaryFixes, dictionaryFixes);
        QCOMPARE(counts.fillerRemovals, fillers);
        QCOMPARE(counts.snippetExpansions, 2);
    }

    void category_data()
    {
        QTest::addColumn<QString>("bundleId");
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("key");
        QTest::newRow("assistant") << QStringLiteral("cursor") << QStringLiteral("Cursor")
                                   << QStringLiteral("ai_prompts");
        QTest::newRow("mail client") << QStringLiteral("thunderbird") << QStringLiteral("Thunderbird")
                                     << QStringLiteral("emails");
        // The bundle id gives no hint here, so the app name has to decide.
        QTest::newRow("mail by name") << QStringLiteral("org.example.x") << QStringLiteral("Outlook")
                                      << QStringLiteral("emails");
        QTest::newRow("work chat") << QStringLiteral("Slack") << QStringLiteral("Slack")
                                   << QStringLiteral("work_messages");
        QTest::newRow("personal chat") << QStringLiteral("telegram-desktop") << QStringLiteral("Telegram")
                                       << QStringLiteral("personal_messages");
        QTest::newRow("documents") << QStringLiteral("obsidian") << QStringLiteral("Obsidian")
                                   << QStringLiteral("documents");
        QTest::newRow("an assistant by name") << QString() << QStringLiteral("Cursor") << QStringLiteral("ai_prompts");
        QTest::newRow("a bundle ending in .mail")
            << QStringLiteral("org.gnome.mail") << QStringLiteral("Post") << QStringLiteral("emails");
        QTest::newRow("messages by name")
            << QString() << QStringLiteral("Messages") << QStringLiteral("personal_messages");
        // Names are matched by substring, not by whole word: "Keyword" contains "word" and so
        // lands in documents.
        QTest::newRow("a substring decides")
            << QString() << QStringLiteral("Keyword Tool") << QStringLiteral("documents");
        // The two hints disagree: Slack alone gives work_messages, as above, but "mail" inside the
        // bundle id takes precedence. Changing the order of those checks would break this row.
        QTest::newRow("mail in the bundle wins over the name")
            << QStringLiteral("com.example.mailchimp") << QStringLiteral("Slack") << QStringLiteral("emails");
        // Neither the id nor the name matches a known group, which yields the fallback key instead
        // of an empty string.
        QTest::newRow("anything else") << QStringLiteral("org.example.Editor") << QStringLiteral("Editor")
                                       << QStringLiteral("other_tasks");
    }
    void category()
    {
        QFETCH(QString, bundleId);
        QFETCH(QString, appName);
        QFETCH(QString, key);
        QCOMPARE(InsightsAnalytics::category(bundleId, appName), key);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestInsightsAnalytics)
#include "tst_insightsanalytics.moc"
