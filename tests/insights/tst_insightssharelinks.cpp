/*
 * Checks the text a summary card shares and the links that carry it, by taking the links apart
 * again rather than comparing whole strings. Expected texts are rebuilt from the translation
 * table, so a change of wording doesn't break the tests, while a change in how the parts are
 * joined does. Two settings are shared by the whole process: the locale variable, written during
 * static initialisation, and the UI language, which is put back to English before a test or data
 * row runs.
 */
#include <QTest>

#include <QUrlQuery>

#include "foundation/L10n/AppLanguageStore.h"
#include "insights/share/InsightsShareLinks.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::InsightsShareLinks;

namespace {

// The grouping of shared numbers follows the system's locale: an English one for these tests,
// set before anything reads it.
const bool kEnglishForShare = qputenv("LC_ALL", "en_US.UTF-8");

// Percent codes are decoded but a plus sign stays a plus sign, because QUrlQuery does not read it
// as a space. A link that wrote its spaces as "+" would therefore not match the original text.
QString shareQueryItem(const QUrl &url, const QString &name)
{
    return QUrlQuery(url).queryItemValue(name, QUrl::FullyDecoded);
}

// The leading space is part of the suffix, so callers append it directly to the post's text.
QString postSuffix()
{
    return QLatin1Char(' ') + AppLanguageStore::shared().t(u"insights.share.postSuffix");
}

} // namespace

// The post texts and the addresses the share sheet opens.
class TestInsightsShareLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }
    void cleanupTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    void xPostDecodesBackToTheText()
    {
        // qputenv reports whether the variable was set; a failure shows here and not as an odd
        // grouping of digits in postTexts.
        QVERIFY(kEnglishForShare);
        // The text holds characters with a meaning in a URL: a bare "#" would start a fragment and
        // a bare "&" would begin a second query item. The checks for one item and an empty
        // fragment catch both.
        const QString text = u"87 wpm #Murmela — Привет мир & 1+1=2?"_qs;
        const auto url = xComposeURL(text);
        QVERIFY(url);
        QCOMPARE(url->scheme(), u"https"_qs);
        QCOMPARE(url->path(), u"/intent/tweet"_qs);
        const QUrlQuery query(*url);
        QCOMPARE(query.queryItems().size(), 1);
        QCOMPARE(shareQueryItem(*url, u"text"_qs), text);
        QVERIFY(!url->toString(QUrl::FullyEncoded).contains(u' '));
        QVERIFY(url->fragment().isEmpty());
    }

    void linkedInKeepsItsTrailingSlash()
    {
        const auto url = linkedInShareURL(u"https://hub.murmela.app/insights"_qs);
        QVERIFY(url);
        QCOMPARE(url->path(), u"/sharing/share-offsite/"_qs);
        // Checked on the encoded string too, because the slash has to stand directly before the
        // "?" of the address that is opened.
        QVERIFY(url->toString(QUrl::FullyEncoded).contains(u"/share-offsite/?url="_qs));
        QCOMPARE(shareQueryItem(*url, u"url"_qs), u"https://hub.murmela.app/insights"_qs);
    }

    void hubPageFollowsTheBase_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("page");
        const QString first = u"https://hub.murmela.app/insights"_qs;
        const QString second = u"https://hub.murmela.eu/insights"_qs;
        QTest::newRow("production") << u"https://api.murmela.app/v1"_qs << first;
        QTest::newRow("trailing slash") << u"https://api.murmela.app/v1/"_qs << first;
        // A base on any host but the first two rows' gives the second page here, and so does an
        // empty base.
        QTest::newRow("another domain") << u"https://api.example.org/v1"_qs << second;
        QTest::newRow("loopback") << u"http://127.0.0.1:8080/v1"_qs << second;
        QTest::newRow("empty") << QString() << second;
    }
    void hubPageFollowsTheBase()
    {
        QFETCH(QString, base);
        QFETCH(QString, page);
        QCOMPARE(hubInsightsURL(base), page);
    }

    // The shared figures are grouped by the system's locale whatever the UI language.
    void postTexts_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<int>("card");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("tail");
        // The tail is what follows the translated sentence, here the dash and the percentile
        // label; the rows for other cards leave it empty although the summary has a percentile.
        QTest::newRow("speed with its percentile")
            << AppLanguage::En << int(CardKind::Wpm) << u"insights.share.postWpm"_qs << u"87"_qs
            << u" \u2014 Top 25% of speakers"_qs;
        QTest::newRow("words, English UI") << AppLanguage::En << int(CardKind::TotalWords)
                                           << u"insights.share.postWords"_qs << u"1,234,567"_qs << QString();
        // Russian number formatting would not group with commas, so this row fails if the UI
        // language decides the grouping.
        QTest::newRow("words, Russian UI") << AppLanguage::Ru << int(CardKind::TotalWords)
                                           << u"insights.share.postWords"_qs << u"1,234,567"_qs << QString();
        // A streak of zero is still written out as a figure and not left blank.
        QTest::newRow("streak of 0") << AppLanguage::En << int(CardKind::Streak) << u"insights.share.postStreak"_qs
                                     << u"0"_qs << QString();
        // The card shows the sum of the four fix counters: 3 + 4 + 5 + 0 = 12.
        QTest::newRow("fixes 3+4+5+0") << AppLanguage::En << int(CardKind::Fixes) << u"insights.share.postFixes"_qs
                                       << u"12"_qs << QString();
    }
    void postTexts()
    {
        QFETCH(AppLanguage, language);
        QFETCH(int, card);
        QFETCH(QString, key);
        QFETCH(QString, argument);
        QFETCH(QString, tail);
        AppLanguageStore::shared().setLanguage(language, false);
        // One summary serves all the rows, with a different figure in the fields the cards read,
        // so a card that picked the wrong field would show the wrong number.
        InsightsSummary summary;
        summary.wpm = 87;
        summary.wpmPercentile = u"Top 25% of speakers"_qs;
        summary.totalWords = 1234567;
        summary.currentStreak = 0;
        summary.fixes = {3, 4, 5, 0};
        const QString expected
            = AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(key), {argument}) + tail + postSuffix();
        QCOMPARE(shareText(summary, CardKind(card)), expected);
        // Guards the expectation itself: with a missing translation or a sentence without a
        // placeholder, both sides could agree on a text that lacks the figure.
        QVERIFY(expected.contains(argument));
    }

    void anEmptyPercentileAddsNoDash()
    {
        InsightsSummary summary;
        summary.wpm = 87;
        // The percentile was left empty above, so the sentence must be followed directly by the
        // suffix, with neither label nor dash.
        QCOMPARE(shareText(summary, CardKind::Wpm),
            AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(u"insights.share.postWpm"), {u"87"_qs})
                + postSuffix());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestInsightsShareLinks)
#include "tst_insightssharelinks.moc"
