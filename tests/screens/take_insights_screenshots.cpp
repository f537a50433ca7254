// Renders the usage dashboard over sample events, empty, for each period, a page back and with
// the day's goal celebration, and saves it as PNG:
//   QT_QPA_PLATFORM=offscreen murmela_insights_screenshots <folder>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <random>

#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "insights/goals/InsightsGoalsStore.h"
#include "insights/model/InsightsViewModel.h"
#include "insights/ui/InsightsDashboardView.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// About two months of dictations, with the last nine days in a row.
QList<InsightsSessionEvent> sampleEvents()
{
    struct App
    {
        const char *name;
        const char *category;
    };
    const App apps[] {{"Thunderbird", "emails"}, {"Slack", "work_messages"}, {"Kate", "documents"},
        {"Telegram", "personal_messages"}, {"ChatGPT", "ai_prompts"}, {"Konsole", "other_tasks"}};
    std::mt19937 random(3);
    std::uniform_int_distribution<int> words(12, 140);
    std::uniform_int_distribution<int> pick(0, 5);
    QList<InsightsSessionEvent> events;
    const QDate today = QDate::currentDate();
    qint64 id = 1;
    for (int back = 62; back >= 0; --back) {
        if (back > 9 && (back % 4 == 1 || back % 7 == 3))
            continue;
        const int count = back == 0 ? 6 : 2 + (back * 7) % 5;
        for (int i = 0; i < count; ++i) {
            const App &app = apps[std::min(pick(random), 5 - (i % 2))];
            InsightsSessionEvent event;
            event.id = id++;
            event.createdAt = QDateTime(today.addDays(-back), QTime(9 + i, 10 * i)).toUTC();
            if (back == 0)
                event.createdAt = QDateTime::currentDateTime().addSecs(-600 * (i + 1)).toUTC();
            event.wordCount = words(random);
            event.rawWordCount = event.wordCount + 3;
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

// The stored day of the last celebration made today's, so that a shot shows none.
void celebratedToday()
{
    const QDateTime start(QDate::currentDate(), QTime(0, 0));
    UserDefaults::shared().setValue(
        InsightsViewModel::lastCelebrateDayKey, QString::number(double(start.toSecsSinceEpoch()), 'f', 1));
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
    InsightsGoalsStore::setWpmTarget(110);

    QList<InsightsSessionEvent> events;
    InsightsViewModel::Environment environment;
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
        test::serveUntil([&] { return view.model()->animatedWPM() == double(view.model()->summary().wpm); });
        QApplication::processEvents();
        QScrollBar *bar = view.scrollArea()->verticalScrollBar();
        bar->setValue(bottom ? bar->maximum() : 0);
        ok &= test::saveScreenshot(view, folder, name);
    };

    celebratedToday();
    take(u"insights-empty"_s);

    events = sampleEvents();
    for (const InsightsPeriod period : InsightsPeriodRawValues.all()) {
        view.model()->setPeriod(period);
        take(u"insights-"_s + toRaw(period));
    }
    view.model()->setPeriod(InsightsPeriod::Week);
    take(u"insights-week-sections"_s, true);
    view.model()->pageBack();
    take(u"insights-page-back"_s, true);
    view.model()->pageForward();

    UserDefaults::shared().remove(InsightsViewModel::lastCelebrateDayKey);
    InsightsGoalsStore::setWpmTarget(60);
    InsightsDashboardView celebrating(new InsightsViewModel(environment));
    celebrating.resize(960, 680);
    celebrating.show();
    test::serveUntil([&] { return celebrating.model()->animatedWPM() == double(celebrating.model()->summary().wpm); });
    QApplication::processEvents();
    celebrating.scrollArea()->verticalScrollBar()->setValue(360);
    ok &= test::saveScreenshot(celebrating, folder, u"insights-celebration"_s);
    return ok ? 0 : 1;
}
