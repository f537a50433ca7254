/*
 * Exercises the local voice statistics, the two HTTP requests behind the voice profile and the
 * view model that decides when a profile may be generated. The statistics run directly on small
 * lists of events and history, while the requests go to a FakeService whose recorded traffic is
 * inspected afterwards. The model gets its data from a VoiceRig, so a test changes the rig's
 * fields and calls reload() or generate() to see the effect. Tasks are driven to completion with
 * test::runTask, but what a reload brings in later needs the event loop to run.
 */
#include <QTest>

#include <QJsonArray>
#include <QJsonObject>

#include "account/UrlError.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "insights/InsightsEvents.h"
#include "insights/analytics/InsightsVoiceAnalytics.h"
#include "insights/client/InsightsVoiceService.h"
#include "insights/model/InsightsYourVoiceViewModel.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using test::FakeResponse;
using test::FakeService;
using test::insightEvent;

namespace {

// Sets the two texts the word statistics compare and leaves the other fields of the entry at their
// defaults.
HistoryEntry voiceHistory(const QString &raw, const QString &polished)
{
    HistoryEntry entry;
    entry.rawText = raw;
    entry.polishedText = polished;
    return entry;
}

// Today at a quarter past the given hour, so 9 gives 09:15 local time and a test can think in
// whole hours.
QDateTime voiceTodayAt(int hour)
{
    return QDateTime(QDate::currentDate(), QTime(hour, 15));
}

// The adjacent literals join into one JSON object with five keys. The catch phrase and the word
// count are left out on purpose of the decoding test, which expects both to stay unset.
const QByteArray kVoiceProfile = R"({"persona":"The Sprinter","headline":"Fast and focused","superpower":"Speed",)"
                                 R"("peak_time":"Mornings","peak_place":"Kate"})";

// Sources with samples but no events and no history, so the statistics built from them take their
// fallback values.
InsightsVoiceService::Sources voiceSources(QStringList samples)
{
    InsightsVoiceService::Sources sources;
    // The list is captured by value because the lambda outlives this function's parameter. mid()
    // clips, so a limit above the number of samples returns them all.
    sources.polishedSamples = [samples](int limit) { return samples.mid(0, limit); };
    sources.events = [] { return QList<InsightsSessionEvent>(); };
    sources.history = [](int) { return QList<HistoryEntry>(); };
    return sources;
}

// A model over `words` dictated this week, signed in to a service answering `state`.
struct VoiceRig
{
    // Read by both the model and the generation sources, so the words that unlock the profile are
    // the same ones its statistics describe.
    QList<InsightsSessionEvent> events;
    // While this is empty, fetch throws as if the service had given a bad answer, and the model
    // has to manage with the local words.
    std::optional<InsightsVoiceState> state;
    bool signedIn = true;
    bool failGenerate = false;
    // Counts attempts, not successes: it goes up before failGenerate is looked at.
    int generates = 0;
    // One sample by default, since the model refuses to generate without any.
    QStringList samples {u"Hello there"_qs};

    // The lambdas capture this, so they see later changes to the fields. The rig must therefore
    // stay in place and outlive the model; the tests declare it first, which destroys it last.
    InsightsYourVoiceViewModel::Environment environment()
    {
        InsightsYourVoiceViewModel::Environment environment;
        environment.readEvents = [this] { return events; };
        environment.signedIn = [this] { return signedIn; };
        environment.session = [this]() -> QCoro::Task<std::optional<InsightsSession>> {
            if (!signedIn)
                co_return std::nullopt;
            co_return InsightsSession {u"http://127.0.0.1:9/v1"_qs, u"tok"_qs};
        };
        environment.fetch = [this](QString, QString) -> QCoro::Task<InsightsVoiceState> {
            if (!state)
                throw UrlError(UrlError::Code::badServerResponse, QString());
            co_return *state;
        };
        environment.generate
            = [this](QString, QString, InsightsVoiceGenerateInput) -> QCoro::Task<InsightsVoiceProfile> {
            ++generates;
            if (failGenerate)
                throw UrlError(UrlError::Code::badServerResponse, QString());
            InsightsVoiceProfile profile;
            // Numbering the persona by attempt lets a test tell which call produced the profile on
            // show.
            profile.persona = u"Persona %1"_qs.arg(generates);
            co_return profile;
        };
        environment.sources.polishedSamples = [this](int limit) { return samples.mid(0, limit); };
        environment.sources.events = [this] { return events; };
        environment.sources.history = [](int) { return QList<HistoryEntry>(); };
        return environment;
    }
};

} // namespace

// The local voice statistics, the voice profile's requests and the your-voice model.
class TestInsightsVoice : public QObject
{
    Q_OBJECT

    std::optional<test::TempHome> m_home;

private Q_SLOTS:
    // Runs before each test, and before each data row as well. The language is set again because
    // theGenerateRequest switches to Portuguese and does not switch back.
    void init()
    {
        m_home.emplace();
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
    }
    void cleanup() { m_home.reset(); }

    void statistics()
    {
        using namespace InsightsVoiceAnalytics;
        // Pins the size of the list, so adding or removing a stop word means changing this number
        // too.
        QCOMPARE(stopWords().size(), 44);
        // Nothing to count.
        QCOMPARE(peakHour({}), 10);
        QCOMPARE(topAppName({}), u"Desktop"_qs);
        QCOMPARE(mostUsedWord({}), QString());
        QCOMPARE(mostCorrectedWord({}), QString());
        // Words by hour and by application; nameless events count for no application.
        const QList<InsightsSessionEvent> events {insightEvent(voiceTodayAt(9), 100, 60000, u"Kate"_qs),
            insightEvent(voiceTodayAt(14), 150, 60000, QString()),
            insightEvent(voiceTodayAt(14), 150, 60000, u"Mail"_qs)};
        // Words decide, not the time of day: 14 o'clock has 150 + 150 = 300 words against 100 at
        // 9.
        QCOMPARE(peakHour(events), 14);
        // Mail wins with 150 words over 100 for Kate. The nameless event's 150 words are not
        // credited to either.
        QCOMPARE(topAppName(events), u"Mail"_qs);
        QCOMPARE(topAppName({insightEvent(voiceTodayAt(8), 10, 60000, QString())}), u"Desktop"_qs);
        // Tokens: apostrophes and hyphens split, letters of any script stay.
        QCOMPARE(tokenize(u"Don’t re-use Привет, 42x!"_qs),
            (QStringList {u"don"_qs, u"t"_qs, u"re"_qs, u"use"_qs, u"привет"_qs, u"42x"_qs}));
        const QList<HistoryEntry> history {voiceHistory(u"vendrel vendrel apply"_qs, u"Vendrel vendrel apply"_qs),
            voiceHistory(u"x"_qs, u"Vendrel vendrel apply"_qs)};
        // Counting ignores case and the result is in lower case: "Vendrel" and "vendrel" add up to
        // four uses, against two of "apply".
        QCOMPARE(mostUsedWord(history), u"vendrel"_qs);
        // Stop words and short tokens never win the most used word.
        QCOMPARE(mostUsedWord({voiceHistory({}, u"the the the this this is ok"_qs)}), QString());
        // The filler word occurs three times and still loses to a word used once, so the filtering
        // is not limited to English.
        QCOMPARE(mostUsedWord({voiceHistory({}, u"это это это слово"_qs)}), u"слово"_qs);
        // Polishing brought "saw" in; words of the raw text never count, whatever their case.
        QCOMPARE(mostCorrectedWord({voiceHistory(u"i seen it"_qs, u"I saw it"_qs)}), u"saw"_qs);
        QCOMPARE(mostCorrectedWord({voiceHistory(u"VENDREL said"_qs, u"Vendrel said"_qs)}), QString());
    }

    // Rows with decodes false expect an exception. Their hasProfile value is not checked, as the
    // test returns before reaching it.
    void theStateAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<bool>("hasProfile");
        QTest::newRow("null profile") << 200
                                      << QByteArray(R"({"unlock_words":2000,"total_words":5,"unlocked":false,)"
                                                    R"("profile":null})")
                                      << true << false;
        // A missing profile key means the same as an explicit null: a valid state without a
        // profile.
        QTest::newRow("no profile") << 200 << QByteArray(R"({"unlock_words":2000,"total_words":5,"unlocked":false})")
                                    << true << false;
        QTest::newRow("a profile") << 200
                                   << QByteArray(R"({"unlock_words":2000,"total_words":5,"unlocked":true,"profile":)"
                                          + kVoiceProfile + "}")
                                   << true << true;
        QTest::newRow("no unlock_words") << 200 << QByteArray(R"({"total_words":5,"unlocked":false})") << false
                                         << false;
        // A profile that is present must be complete. One missing field rejects the whole answer
        // instead of yielding a state without a profile.
        QTest::newRow("a profile without peak_place")
            << 200
            << QByteArray(R"({"unlock_words":1,"total_words":5,"unlocked":true,"profile":{"persona":"P",)"
                          R"("headline":"H","superpower":"S","peak_time":"T"}})")
            << false << false;
        // The body is the same as in the "no profile" row, so the status alone makes this answer
        // fail: 200 is required, not just any success code.
        QTest::newRow("201") << 201 << QByteArray(R"({"unlock_words":2000,"total_words":5,"unlocked":false})") << false
                             << false;
    }
    void theStateAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        QFETCH(bool, hasProfile);
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("GET", u"/v1/insights/voice"_qs, FakeResponse::raw(status, body, "application/json"));
        const QString base = service.baseUrl(u"/v1"_qs).toString();
        if (!decodes) {
            // Any std::exception will do here, so the test does not tie the service to one error
            // type for a bad status and a bad body.
            QVERIFY_THROWS_EXCEPTION(std::exception, test::runTask(InsightsVoiceService::fetch(base, u"t"_qs)));
            return;
        }
        const InsightsVoiceState state = test::runTask(InsightsVoiceService::fetch(base, u"tok-2"_qs));
        QCOMPARE(state.unlockWords, 2000);
        QCOMPARE(bool(state.profile), hasProfile);
        if (hasProfile) {
            QCOMPARE(state.profile->peakPlace, u"Kate"_qs);
            // Neither key is in the JSON, so both fields must be optional and remain empty after
            // decoding.
            QVERIFY(!state.profile->catchPhrase && !state.profile->wordCountAtGeneration);
        }
        // Uses a token of its own, which shows that the header is built from the argument passed
        // to fetch.
        QCOMPARE(service.requests().constFirst().header("Authorization"), QByteArray("Bearer tok-2"));
    }

    void theGenerateRequest()
    {
        FakeService service;
        QVERIFY(service.start());
        // The double slash is what joining gives when the base already ends in a slash, as the one
        // passed to generate below does. The route has to be spelled the same way to match.
        service.addRoute(
            "POST", u"/v1//insights/voice/generate"_qs, FakeResponse::raw(200, kVoiceProfile, "application/json"));
        AppLanguageStore::shared().setLanguage(AppLanguage::PtBR, false);
        InsightsSummary summary;
        summary.totalWords = 321;
        // Each entry carries a name, a word count and two more figures. The request is expected to
        // pass on the first two only.
        summary.categoryBreakdown
            = {{u"emails"_qs, 200, 3, 62.3}, {u"documents"_qs, 100, 1, 31.1}, {u"other_tasks"_qs, 21, 1, 6.5}};
        const InsightsVoiceGenerateInput input = InsightsVoiceService::buildGenerateInput(summary, voiceSources({}));
        const InsightsVoiceProfile profile
            = test::runTask(InsightsVoiceService::generate(service.baseUrl(u"/v1/"_qs).toString(), u"tok"_qs, input));
        QCOMPARE(profile.persona, u"The Sprinter"_qs);
        const auto request = service.requests().constFirst();
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject body = request.jsonBody();
        // QJsonObject returns its keys in sorted order, hence the alphabetical list. Comparing the
        // full list catches extra keys, and also missing ones, which the toInt() and toString()
        // checks below would read as 0 or an empty text.
        QCOMPARE(body.keys(),
            (QStringList {u"categories"_qs, u"locale"_qs, u"most_corrected_word"_qs, u"most_used_word"_qs,
                u"peak_hour"_qs, u"samples"_qs, u"top_app"_qs, u"total_words"_qs}));
        QCOMPARE(body.value(u"locale"_qs).toString(), u"pt-BR"_qs);
        QCOMPARE(body.value(u"samples"_qs).toArray(), QJsonArray());
        QCOMPARE(body.value(u"total_words"_qs).toInt(), 321);
        // With no events and no history the fallbacks are sent: hour 10, "Desktop" and an empty
        // word.
        QCOMPARE(body.value(u"peak_hour"_qs).toInt(), 10);
        QCOMPARE(body.value(u"top_app"_qs).toString(), u"Desktop"_qs);
        QCOMPARE(body.value(u"most_used_word"_qs).toString(), QString());
        const QJsonArray categories = body.value(u"categories"_qs).toArray();
        QCOMPARE(categories.size(), 3);
        QCOMPARE(categories.at(0).toObject(), (QJsonObject {{u"category"_qs, u"emails"_qs}, {u"words"_qs, 200}}));
    }

    // The count toward unlocking: this week's words, then the service's state merged in.
    void unlocking_data()
    {
        QTest::addColumn<int>("localWords");
        QTest::addColumn<int>("unlockWords"); // -1: no state answer
        QTest::addColumn<int>("serviceWords");
        QTest::addColumn<bool>("serviceUnlocked");
        QTest::addColumn<int>("shownWords");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<double>("progress");
        QTest::newRow("nothing yet") << 0 << -1 << 0 << false << 0 << false << 0.0;
        QTest::newRow("2,000 locally") << 2000 << -1 << 0 << false << 2000 << true << 1.0;
        QTest::newRow("1,999 locally") << 1999 << -1 << 0 << false << 1999 << false << 0.9995;
        // A threshold of 0 must count as reached, with full progress, and must not end in a
        // division by zero.
        QTest::newRow("unlock_words 0") << 1 << 0 << 0 << false << 1 << true << 1.0;
        QTest::newRow("service total 0 keeps the local") << 300 << 2000 << 0 << false << 300 << false << 0.15;
        // The larger total wins and unlocks by itself, although the service's own flag says
        // locked.
        QTest::newRow("service total larger") << 300 << 2000 << 5000 << false << 5000 << true << 1.0;
        // The service's flag unlocks whatever the count is, and progress still shows the honest 10
        // / 2,000 = 0.005.
        QTest::newRow("service says unlocked") << 10 << 2000 << 10 << true << 10 << true << 0.005;
    }
    void unlocking()
    {
        QFETCH(int, localWords);
        QFETCH(int, unlockWords);
        QFETCH(int, serviceWords);
        QFETCH(bool, serviceUnlocked);
        QFETCH(int, shownWords);
        QFETCH(bool, unlocked);
        QFETCH(double, progress);
        VoiceRig rig;
        if (localWords > 0)
            rig.events = {insightEvent(QDateTime::currentDateTime().addSecs(-60), localWords)};
        // With -1 the state stays empty, fetch throws, and the row checks what the local words
        // yield on their own.
        if (unlockWords >= 0)
            rig.state = InsightsVoiceState {unlockWords, serviceWords, serviceUnlocked, std::nullopt};
        InsightsYourVoiceViewModel model(rig.environment());
        model.reload();
        // The service's answer comes after the reload returns.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // This wait alone would not prove that the service's answer has arrived: in the last row
        // the total is 10 both before and after it. The event passes above give the answer time to
        // land first.
        QTRY_COMPARE(model.totalWords(), qint64(shownWords));
        QCOMPARE(model.unlocked(), unlocked);
        QCOMPARE(model.progress(), progress);
        // Without an answer the model falls back to a threshold of 2,000 words.
        QCOMPARE(model.unlockWords(), unlockWords >= 0 ? qint64(unlockWords) : 2000);
    }

    // One model goes through the stages in order, and each stage builds on the one before: the
    // failure needs a profile already on show, and the expected count of requests carries over.
    void generating()
    {
        VoiceRig rig;
        rig.state = InsightsVoiceState {2000, 0, false, std::nullopt};
        InsightsYourVoiceViewModel model(rig.environment());
        model.reload();
        // Locked: nothing sent, nothing said.
        test::runTask(model.generate());
        QCOMPARE(rig.generates, 0);
        QVERIFY(!model.errorMessage() && !model.isGenerating());

        // Exactly 2,000 words reach the threshold. The service's total of 0 does not lower the
        // local count.
        rig.events = {insightEvent(QDateTime::currentDateTime().addSecs(-60), 2000)};
        model.reload();
        QTRY_VERIFY(model.unlocked());
        test::runTask(model.generate());
        QCOMPARE(model.profile()->persona, u"Persona 1"_qs);
        // A failed generation keeps the profile on show and says so.
        rig.failGenerate = true;
        test::runTask(model.generate());
        QCOMPARE(model.profile()->persona, u"Persona 1"_qs);
        QCOMPARE(model.errorMessage(),
            std::optional<QString>(AppLanguageStore::shared().t(u"insights.voice.generateFailed")));
        QVERIFY(!model.isGenerating());
        // No sample: refused before any request.
        rig.samples.clear();
        test::runTask(model.generate());
        // Still 2, one success and one failure: the refusal happened before the request was made.
        QCOMPARE(rig.generates, 2);
        QCOMPARE(
            model.errorMessage(), std::optional<QString>(AppLanguageStore::shared().t(u"insights.voice.noHistory")));
        // Signed out: the reload clears the profile, generating asks to sign in.
        rig.samples = {u"text"_qs};
        rig.signedIn = false;
        model.reload();
        // Checked without waiting, so the reload has to clear the profile and the old error before
        // it returns.
        QVERIFY(!model.profile());
        QVERIFY(!model.errorMessage());
        test::runTask(model.generate());
        QCOMPARE(model.errorMessage(), std::optional<QString>(AppLanguageStore::shared().t(u"login.signIn")));
        QCOMPARE(rig.generates, 2);
    }
};

// No widgets are involved, so the variant without a GUI is enough. The moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
MURMELA_TEST_GUILESS_MAIN(TestInsightsVoice)
#include "tst_insightsvoice.moc"
