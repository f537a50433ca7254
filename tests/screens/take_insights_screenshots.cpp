// Renders the usage dashboard over sample events, empty, for each period, a page back and with
// the day's goal celebration; the Insights window on each tab, the share sheet on each card, the
// leaderboard hidden, empty and with hostile names, and the your-voice tab locked, ready and shown; saves them as PNG:
//   QT_QPA_PLATFORM=offscreen murmela_insights_screenshots <folder>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <random>

#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "insights/InsightsTexts.h"
#include "insights/goals/InsightsGoalsStore.h"
#include "insights/model/InsightsViewModel.h"
#include "insights/model/InsightsLeaderboardModel.h"
#include "insights/model/InsightsYourVoiceViewModel.h"
#include "insights/ui/InsightsDashboardView.h"
#include "insights/ui/InsightsLeaderboardView.h"
#include "insights/ui/InsightsShareSheet.h"
#include "insights/ui/InsightsShellView.h"
#include "insights/ui/InsightsYourVoiceView.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// About two months of dictations, with the last nine days in a row.
QList<InsightsSessionEvent> sampleEvents()
{
    // Pairs the name of an app with the category stored for its dictations.
    struct App
    {
        const char *name;
        const char *category;
    };
    const App apps[] {{"Thunderbird", "emails"}, {"Slack", "work_messages"}, {"Kate", "documents"},
        {"Telegram", "personal_messages"}, {"ChatGPT", "ai_prompts"}, {"Konsole", "other_tasks"}};
    // A fixed seed gives the same sequence in each run. How the distributions map it to a range is
    // left to the standard library, so the figures repeat with the same library.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> words(12, 140);
    std::uniform_int_distribution<int> pick(0, 5);
    QList<InsightsSessionEvent> events;
    // The dates count back from today, so the current periods have data whenever the program runs.
    const QDate today = QDate::currentDate();
    qint64 id = 1;
    // Goes from the oldest day to today, so the end of the list holds the most recent days. The
    // last twelve events, used further down, are the six of today, the four of yesterday and two
    // of the day before.
    for (int back = 62; back >= 0; --back) {
        // Days up to nine back are kept without exception. Day 10 is left out, since 10 % 7 = 3,
        // so the unbroken run begins nine days before today; day 11 meets neither condition and
        // stays.
        if (back > 9 && (back % 4 == 1 || back % 7 == 3))
            continue;
        // Gives two to six dictations a day: three days back, 21 % 5 = 1 makes it three.
        const int count = back == 0 ? 6 : 2 + (back * 7) % 5;
        for (int i = 0; i < count; ++i) {
            // For an odd i the index is capped at 4, so the last app appears only on even turns
            // and the one before it takes its share on odd ones.
            const App &app = apps[std::min(pick(random), 5 - (i % 2))];
            InsightsSessionEvent event;
            event.id = id++;
            // With at most six events i stays below 6, so the latest time is 14:50. A larger count
            // would push the minutes to 60 and make the time invalid.
            event.createdAt = QDateTime(today.addDays(-back), QTime(9 + i, 10 * i)).toUTC();
            // Fixed hours could lie in the future today, so these events are counted back from
            // now, from 10 to 60 minutes. Within today a higher id is therefore an older event.
            if (back == 0)
                event.createdAt = QDateTime::currentDateTime().addSecs(-600 * (i + 1)).toUTC();
            event.wordCount = words(random);
            event.rawWordCount = event.wordCount + 3;
            // Derives the length from a wanted speed of 95 to 124 words a minute. Today's speed is
            // 95, so 100 words last 6000000 / 95 = 63157 ms.
            event.durationMS = qint64(event.wordCount) * 60000 / (95 + back % 30);
            event.fixes = {i % 3, i % 2, 1, 0};
            event.appName = QString::fromLatin1(app.name);
            event.appBundleId = event.appName.toLower();
            event.insightsCategory = QString::fromLatin1(app.category);
            event.engine = u"local"_s;
            events.append(event);
        }
    }
    return events;
}

// A dictation of 100 words `minutes` minutes ago.
InsightsSessionEvent insightEventNow(int minutes)
{
    InsightsSessionEvent event;
    // Starts far above the sample ids, which cannot pass 63 days of six events, or 378, so the two
    // sets can share a list.
    event.id = 10000 + minutes;
    // One minute is added, so the argument 0 gives an event one minute old and not one at this
    // very moment.
    event.createdAt = QDateTime::currentDateTime().addSecs(-60 * (minutes + 1)).toUTC();
    event.wordCount = 100;
    // One minute for 100 words makes a speed of 100 words a minute.
    event.durationMS = 60000;
    event.appName = u"Kate"_s;
    event.insightsCategory = u"documents"_s;
    return event;
}

// The stored day of the last celebration made today's, so that a shot shows none.
void celebratedToday()
{
    const QDateTime start(QDate::currentDate(), QTime(0, 0));
    // Written as seconds with one decimal, such as 86400.0. Without the format, a number of this
    // size would come out rounded and with an exponent.
    UserDefaults::shared().setValue(
        InsightsViewModel::lastCelebrateDayKey, QString::number(double(start.toSecsSinceEpoch()), 'f', 1));
}

// The rank also serves as user id, so ranks must differ within one reply. For other members isYou
// stays unset rather than false.
InsightsLeaderboardEntry member(
    qint64 rank, const QString &name, const QString &email, qint64 words, qint64 wpm, bool you = false)
{
    InsightsLeaderboardEntry entry;
    entry.rank = rank;
    entry.userID = QString::number(rank);
    entry.email = email;
    entry.name = name;
    entry.totalWords = words;
    entry.wpm = wpm;
    entry.isYou = you ? std::optional<bool>(true) : std::nullopt;
    return entry;
}

// Builds a model whose fetch answers from the given function, so no request is sent. The callers
// pass the new object straight to a view.
InsightsLeaderboardModel *leaderboard(std::function<InsightsLeaderboardResponse()> reply)
{
    InsightsLeaderboardModel::Environment environment;
    environment.session = []() -> QCoro::Task<std::optional<InsightsSession>> {
        co_return InsightsSession {u"http://127.0.0.1:9"_s, u"tok"_s};
    };
    // Ignores its four arguments: the same function answers whatever is asked for. It is captured
    // by value because it is called after leaderboard() has returned.
    environment.fetch = [reply](QString, QString, QString, QString) -> QCoro::Task<InsightsLeaderboardResponse> {
        co_return reply();
    };
    return new InsightsLeaderboardModel(std::move(environment));
}

InsightsLeaderboardResponse team()
{
    InsightsLeaderboardResponse reply;
    // Two members have no name, so that the list also shows entries with only an e-mail address;
    // one of them is the signed-in user.
    reply.entries = {member(1, u"Vera Lindqvist"_s, u"vera@example.org"_s, 18420, 131),
        member(2, QString(), u"tomas.ek@example.org"_s, 15112, 118, true),
        member(3, u"Ilse Brandt"_s, u"ilse@example.org"_s, 12960, 104),
        member(4, u"Oskar Nyberg"_s, u"oskar@example.org"_s, 9034, 97),
        member(5, QString(), u"mira@example.org"_s, 4410, 88)};
    return reply;
}

InsightsVoiceProfile voiceProfile()
{
    InsightsVoiceProfile profile;
    profile.persona = u"The Morning Architect"_s;
    profile.headline = u"You plan your day out loud and turn rough notes into tidy documents."_s;
    profile.superpower = u"Clear structure"_s;
    profile.peakTime = u"Weekdays around 9:00"_s;
    profile.peakPlace = u"Kate"_s;
    profile.mostUsedWord = u"release"_s;
    profile.mostCorrectedWord = u"Vendrel"_s;
    profile.catchPhrase = u"Let's keep it simple."_s;
    return profile;
}

// Keeps the pointer and reads the list at each call, so the list has to outlive the view model.
// The profile is copied; without one, the reply says that none has been made yet.
InsightsYourVoiceViewModel::Environment voiceEnvironment(
    QList<InsightsSessionEvent> *events, std::optional<InsightsVoiceProfile> profile)
{
    InsightsYourVoiceViewModel::Environment environment;
    environment.readEvents = [events] { return *events; };
    environment.signedIn = [] { return true; };
    environment.session = []() -> QCoro::Task<std::optional<InsightsSession>> {
        co_return InsightsSession {u"http://127.0.0.1:9"_s, u"tok"_s};
    };
    environment.fetch = [profile](QString, QString) -> QCoro::Task<InsightsVoiceState> {
        co_return InsightsVoiceState {2000, 0, false, profile};
    };
    // One sample and an empty history stand in for the texts on disk, so nothing from the user's
    // own data is read here.
    environment.sources.polishedSamples = [](int) { return QStringList {u"Sample"_s}; };
    environment.sources.events = [events] { return *events; };
    environment.sources.history = [](int) { return QList<HistoryEntry>(); };
    return environment;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const test::ScreenshotScheme scheme;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screens"_s;
    QDir().mkpath(folder);
    test::TempHome home;
    AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
    // Above today's sample speed of 95, so the speed goal is out of reach until it is lowered
    // further down.
    InsightsGoalsStore::setWpmTarget(110);

    QList<InsightsSessionEvent> events;
    InsightsViewModel::Environment environment;
    // Captured by reference: the list is empty for the first picture, and the same view finds the
    // sample events once it is filled.
    environment.readEvents = [&events] { return events; };
    environment.session = []() -> QCoro::Task<std::optional<InsightsSession>> {
        co_return InsightsSession {u"http://127.0.0.1:9"_s, u"tok"_s};
    };
    environment.fetchMind = [](QString, QString) -> QCoro::Task<CloudInsightsMind> {
        co_return CloudInsightsMind {6, 48, 23, 5, 2};
    };

    bool ok = true;
    InsightsDashboardView view(new InsightsViewModel(environment));
    view.resize(960, 680);
    const auto take = [&](const QString &name, bool bottom = false) {
        view.show();
        // The speed counts up on screen, so the picture waits until the shown number equals the
        // final one.
        test::serveUntil([&] { return view.model()->animatedWPM() == double(view.model()->summary().wpm); });
        // The layout must be finished here, because the maximum of the scroll bar is read next.
        QApplication::processEvents();
        QScrollBar *bar = view.scrollArea()->verticalScrollBar();
        // The view is reused from picture to picture, so the position is set each time, back to
        // the top as well.
        bar->setValue(bottom ? bar->maximum() : 0);
        ok &= test::saveScreenshot(view, folder, name);
    };

    // Comes before the first picture, since a celebration would cover the dashboard.
    celebratedToday();
    take(u"insights-empty"_s);

    events = sampleEvents();
    for (const InsightsPeriod period : InsightsPeriodRawValues.all()) {
        view.model()->setPeriod(period);
        take(u"insights-"_s + toRaw(period));
    }
    // The loop leaves the last period selected, so the week is chosen again for the pictures that
    // follow.
    view.model()->setPeriod(InsightsPeriod::Week);
    take(u"insights-week-sections"_s, true);
    view.model()->pageBack();
    take(u"insights-page-back"_s, true);
    // Returns to the current week, because the share sheet below takes its summary from this view.
    view.model()->pageForward();

    // Both changes come before the new dashboard is built: the day counts as not yet celebrated,
    // and a target of 60 lies below today's speed of 95.
    UserDefaults::shared().remove(InsightsViewModel::lastCelebrateDayKey);
    InsightsGoalsStore::setWpmTarget(60);
    InsightsDashboardView celebrating(new InsightsViewModel(environment));
    celebrating.resize(960, 680);
    celebrating.show();
    // The same wait as in take(), written out because that one is bound to the first view.
    test::serveUntil([&] { return celebrating.model()->animatedWPM() == double(celebrating.model()->summary().wpm); });
    QApplication::processEvents();
    celebrating.scrollArea()->verticalScrollBar()->setValue(360);
    ok &= test::saveScreenshot(celebrating, folder, u"insights-celebration"_s);
    celebrating.hide();
    // Marks the day again, or the dashboard in the next window could celebrate too.
    celebratedToday();

    // The window on each tab.
    QList<InsightsSessionEvent> fewEvents = events.mid(events.size() - 12);
    // Each entry builds its view when the window asks for it. The environment and events that they
    // refer to are declared earlier and so outlive the window.
    InsightsShellView::Screens screens;
    screens.usage = [&environment] {
        auto *dashboard = new InsightsDashboardView(new InsightsViewModel(environment));
        dashboard->setShareAction([](QWidget *, const InsightsSummary &) {});
        return dashboard;
    };
    screens.voice = [&events] {
        return new InsightsYourVoiceView(new InsightsYourVoiceViewModel(voiceEnvironment(&events, voiceProfile())),
            InsightsYourVoiceView::defaultAccent());
    };
    screens.leaderboard = [] { return new InsightsLeaderboardView(leaderboard(team)); };
    InsightsShellView shell(screens, {});
    shell.resize(1180, 720);
    shell.show();
    for (const InsightsTab tab : InsightsTabs::all) {
        shell.selectTab(tab);
        // Only the dashboard has a running number to wait for. On the other tabs the cast gives
        // null and the wait ends at once.
        test::serveUntil([&] {
            auto *dashboard = qobject_cast<InsightsDashboardView *>(shell.detail());
            return !dashboard || dashboard->model()->animatedWPM() == double(dashboard->model()->summary().wpm);
        });
        ok &= test::saveScreenshot(shell, folder, u"insights-window-"_s + InsightsTabs::raw(tab));
    }
    shell.hide();

    // The share sheet on each card.
    InsightsSummary summary = view.model()->summary();
    // Changes a copy, so the summary in the view stays as it is. The percentile is filled in by
    // hand, so that its text appears in the picture.
    summary.wpmPercentile = InsightsTexts::filled(u"insights.wpmTop", {u"25%"_s});
    InsightsShareSheet sheet(summary, {});
    // The names go only into the file names and have to follow the order of the sheet's cards, as
    // the index is used for both.
    const char *cardNames[] = {"wpm", "words", "streak", "fixes"};
    for (int card = 0; card < 4; ++card) {
        sheet.setSelected(card);
        ok &= test::saveScreenshot(sheet, folder, u"insights-share-"_s + QLatin1String(cardNames[card]));
    }
    sheet.hide();

    // The leaderboard hidden and empty.
    const auto board = [&](const QString &name, std::function<InsightsLeaderboardResponse()> reply) {
        InsightsLeaderboardView screen(leaderboard(std::move(reply)));
        screen.resize(740, 560);
        screen.show();
        test::serveUntil([&] { return !screen.model()->loading(); });
        ok &= test::saveScreenshot(screen, folder, name);
    };
    // Hidden is a flag of the reply and not the same as a list without entries, which is the next
    // picture.
    board(u"insights-leaderboard-hidden"_s, [] {
        InsightsLeaderboardResponse reply;
        reply.hidden = true;
        return reply;
    });
    board(u"insights-leaderboard-empty"_s, [] { return InsightsLeaderboardResponse(); });
    // Names as a hostile service may send them: a megabyte, an override, line breaks, BEL and ESC.
    board(u"insights-leaderboard-hostile"_s, [] {
        InsightsLeaderboardResponse reply;
        // Nine characters repeated 131,072 times make 1,179,648. The other entries have ordinary
        // lengths, so the picture shows whether one name upsets the rows of the rest.
        reply.entries = {member(1, u"Wolfgang "_s.repeated(1 << 17), u"w@example.org"_s, 18420, 131),
            member(2, u"\u202Eevil\u202C Tomas"_s, u"tomas.ek@example.org"_s, 15112, 118, true),
            member(3, u"Ilse\nBrandt\r\nline three"_s, u"ilse@example.org"_s, 12960, 104),
            member(4, u"\aOskar\x1b[31m Nyberg"_s, u"oskar@example.org"_s, 9034, 97),
            member(5, u"\u0633\u0627\u0631\u0629 Saleh"_s, u"sara@example.org"_s, 4410, 88)};
        return reply;
    });

    // Your voice locked, ready and shown.
    const auto voice
        = [&](const QString &name, QList<InsightsSessionEvent> *source, std::optional<InsightsVoiceProfile> profile) {
              // The environment keeps the pointer to the events, and the lists passed in live
              // until the end of main.
              InsightsYourVoiceView screen(new InsightsYourVoiceViewModel(voiceEnvironment(source, std::move(profile))),
                  InsightsYourVoiceView::defaultAccent());
              screen.resize(740, 560);
              screen.show();
              // Waits for no condition, unlike the other pictures; a few passes are enough for
              // replies that come from memory.
              for (int i = 0; i < 5; ++i)
                  QApplication::processEvents();
              ok &= test::saveScreenshot(screen, folder, name);
          };
    // These are the last twelve sample events, with at most 12 * 140 = 1680 words, too few to
    // unlock the tab.
    voice(u"insights-voice-locked"_s, &fewEvents, std::nullopt);
    // A copy, because the window above still refers to events. The loop adds 30 * 100 = 3000
    // words, dated one to thirty minutes ago.
    QList<InsightsSessionEvent> manyEvents = events;
    for (int i = 0; i < 30; ++i)
        manyEvents.append(insightEventNow(i));
    // This picture and the next use the same events; only the stored profile makes the difference
    // between ready and shown.
    voice(u"insights-voice-ready"_s, &manyEvents, std::nullopt);
    voice(u"insights-voice-shown"_s, &manyEvents, voiceProfile());
    return ok ? 0 : 1;
}
