// Renders the Self window's states over a local fake service into PNG files.
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include "base/Coro.h"
#include "base/UserDefaults.h"
#include "dictation/cloud/RecordingFixture.h"
#include "dictation/engines/LocalEngine.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "foundation/navigation/SelfBioDraftController.h"
#include "mind/FakeSecretBackend.h"
#include "mind/chat/MindChatVoiceCapture.h"
#include "platform/FeedbackOutput.h"
#include "platform/MailUnreadSource.h"
#include "self/actions/CoPilotController.h"
#include "self/context/SelfCalendarService.h"
#include "self/context/SelfContextKeychain.h"
#include "self/context/SelfGitHubService.h"
#include "self/context/SelfMailService.h"
#include "self/context/SelfSlackService.h"
#include "self/ui/sections/SelfCoPilotView.h"
#include "self/ui/sections/SelfContextPanel.h"
#include "self/ui/sections/SelfPermissionsView.h"
#include "self/ui/window/SelfView.h"
#include "self/voice/SelfLiveMode.h"
#include "self/window/SelfChatTTSPlayer.h"
#include "self/window/SelfWindowModel.h"
#include "support/FakeCalendarEventSource.h"
#include "support/FakeService.h"
#include "support/FakeSpeechBackend.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Says nothing; there only so the read-aloud button shows.
class SilentSynthesizer final : public SpeechSynthesizer
{
public:
    void stopSpeaking() override { }
    void speak(const Utterance &) override { }
};

QJsonObject message(const QString &id, const QString &role, const QString &content, const QJsonArray &citations = {})
{
    QJsonObject object {
        {u"id"_s, id}, {u"role"_s, role}, {u"content"_s, content}, {u"created_at"_s, u"2026-12-15T01:04:27Z"_s}};
    if (role == u"assistant")
        object.insert(u"mode"_s, u"reflect"_s);
    if (!citations.isEmpty())
        object.insert(u"citations"_s, citations);
    return object;
}

QJsonObject citation(int index, const QString &chunk, const QString &title, const QString &excerpt)
{
    return {{u"index"_s, index}, {u"chunk_id"_s, chunk}, {u"source_id"_s, u"s"_s}, {u"source_title"_s, title},
        {u"excerpt"_s, excerpt}};
}

struct Shot
{
    explicit Shot(FakeService &fake)
        : service(fake)
    {
    }

    FakeService &service;
    bool signedIn = true;
    int outbox = 0;
    MindChatVoiceCapture *voice = nullptr;
    SelfLiveMode *live = nullptr;
    DirtyStateRegistry registry;
    SelfBioDraftController bio {registry};

    SelfView *make()
    {
        SelfWindowHooks hooks;
        const QString base = service.baseUrl().toString();
        const bool in = signedIn;
        hooks.session = [base, in]() -> QCoro::Task<std::optional<SelfSession>> {
            if (!in)
                co_return std::nullopt;
            co_return SelfSession {base, u"token"_s};
        };
        hooks.signedIn = [in] { return in; };
        const int queued = outbox;
        hooks.outboxPendingCount = [queued] { return queued; };
        hooks.pendingChanges = [] { return 0; };
        hooks.lastSyncedAt = [] { return std::optional(QDateTime(QDate(2026, 12, 15), QTime(14, 15))); };
        auto *model = new SelfWindowModel(hooks, voice, live, &bio);
        auto *player = new SelfChatTTSPlayer(std::make_shared<SilentSynthesizer>());
        auto *view = new SelfView(model, player, {});
        view->resize(1040, 720);
        return view;
    }
};

void answerReload(FakeService &service, const QJsonArray &history, const FakeResponse &brief)
{
    service.addRoute("GET", u"/self/brief"_s, brief);
    service.addRoute("GET", u"/self/chat/history"_s, FakeResponse::json(200, QJsonObject {{u"items"_s, history}}));
    service.addRoute("GET", u"/self/persona"_s,
        FakeResponse::json(200,
            QJsonObject {{u"bio"_s, u"Product engineer in Lisbon. I care about calm weeks and shipping small."_s},
                {u"roles"_s, QJsonArray()}, {u"goals"_s, QJsonArray()}, {u"values"_s, QJsonArray()},
                {u"locale"_s, u"en"_s}, {u"updated_at"_s, u"u"_s}}));
}

FakeResponse sampleBrief()
{
    return FakeResponse::json(200,
        QJsonObject {{u"generated_at"_s, u"g"_s}, {u"mode"_s, u"m"_s},
            {u"summary"_s, u"You spent most of the week on the release notes and two design reviews."_s},
            {u"words_this_week"_s, 4210},
            {u"citations"_s, QJsonArray {citation(1, u"c1"_s, u"Release notes draft"_s, u"The notes"_s)}}});
}

bool shoot(Shot &shot, const QString &folder, const QString &name, const std::function<bool(SelfView &)> &until = {})
{
    std::unique_ptr<SelfView> view(shot.make());
    view->show();
    serveUntil([&] { return !view->model()->loading() && view->model()->knownSession().has_value(); });
    if (until)
        serveUntil([&] { return until(*view); });
    return saveScreenshot(*view, folder, name);
}

// A section at the setup column's width, as tall as its texts wrap there.
void fitColumn(QWidget &section)
{
    const int width = 380;
    const int height = section.hasHeightForWidth() ? section.heightForWidth(width) : section.sizeHint().height();
    section.resize(width, std::max(height, section.minimumSizeHint().height()));
}

// The context sections alone, at the setup column's width: the sources' switches, what the
// assistant was last told, and the mail co-pilot with a draft.
bool shootContextSections(const QString &folder)
{
    TempHome home;
    FakeService service;
    service.start();
    const QString base = service.baseUrl().toString();
    UserDefaults &defaults = UserDefaults::shared();
    for (const char *source : {"calendar", "mail", "slack", "github"})
        defaults.setValue(u"self.context."_s + QLatin1String(source), true);
    defaults.setValue(QString::fromLatin1(SelfSlackService::kHostKey), base);
    defaults.setValue(QString::fromLatin1(SelfGitHubService::kHostKey), base);
    service.addRoute("GET", u"/sync/preferences"_s,
        FakeResponse::json(200,
            QJsonObject {{u"self_context_calendar"_s, true}, {u"self_context_mail"_s, true},
                {u"self_context_slack"_s, true}, {u"self_context_github"_s, true}}));
    service.addRoute("PUT", u"/sync/preferences"_s, FakeResponse::json(200, QJsonObject {}));
    service.addRoute("POST", u"/self/context/ingest"_s, FakeResponse::json(200, QJsonObject {}));
    const auto mention = [](const QString &ts, const QString &channel, const QString &text) {
        return QJsonObject {{u"ts"_s, ts}, {u"text"_s, text}, {u"username"_s, u"ana"_s},
            {u"channel"_s, QJsonObject {{u"name"_s, channel}}}};
    };
    service.addRoute("GET", u"/api/search.messages"_s,
        FakeResponse::json(200,
            QJsonObject {{u"ok"_s, true},
                {u"messages"_s,
                    QJsonObject {{u"matches"_s,
                        QJsonArray {mention(u"1.1"_s, u"release"_s, u"Can you check the checklist before Friday?"_s),
                            mention(u"1.2"_s, u"design"_s, u"The onboarding copy is ready for review"_s),
                            mention(u"1.3"_s, u"general"_s, u"Lunch on Thursday?"_s),
                            mention(u"1.4"_s, u"random"_s, u"Photos from the offsite"_s)}}}}}));
    const auto item = [](int id, const QString &title, bool pull) {
        QJsonObject hit {{u"id"_s, id}, {u"title"_s, title}, {u"html_url"_s, u"https://github.com/murmela/app/1"_s},
            {u"repository_url"_s, u"https://api.github.com/repos/murmela/app"_s},
            {u"updated_at"_s, u"2026-12-14T10:00:00Z"_s}};
        if (pull)
            hit.insert(u"pull_request"_s, QJsonObject {});
        return hit;
    };
    service.addRoute("GET", u"/search/issues"_s,
        FakeResponse::json(200,
            QJsonObject {{u"items"_s,
                QJsonArray {item(1, u"Release checklist for 2.4"_s, true),
                    item(2, u"Crash when the tray restarts"_s, false), item(3, u"Onboarding copy review"_s, false)}}}));
    service.addRoute("POST", u"/self/copilot"_s,
        FakeResponse::json(200,
            QJsonObject {{u"draft"_s,
                u"Hi Ana,\n\nThe release checklist is attached. Could you look at it before Friday?\n\nThanks!"_s}}));

    FakeSecretBackend secrets;
    SelfContextKeychain keychain(&secrets);
    secrets.items.insert(
        {QString::fromLatin1(SelfContextKeychain::kService), QString::fromLatin1(SelfContextKeychain::kSlackAccount)},
        "xoxb-sample");
    secrets.items.insert(
        {QString::fromLatin1(SelfContextKeychain::kService), QString::fromLatin1(SelfContextKeychain::kGitHubAccount)},
        "ghp_sample");
    auto calendarState = std::make_shared<FakeCalendarEventSource::State>();
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime hour(now.date(), QTime(now.time().hour(), 0));
    CalendarEvent review;
    review.start = hour.addSecs(3600);
    review.end = hour.addSecs(2 * 3600);
    CalendarEvent standup;
    standup.start = hour.addSecs(5 * 3600);
    standup.end = standup.start.addSecs(1800);
    CalendarEvent offsite;
    offsite.start = QDateTime(now.date().addDays(1), QTime(0, 0));
    offsite.end = offsite.start.addDays(1);
    offsite.allDay = true;
    calendarState->events = {review, standup, offsite};
    FakeCalendarEventSource calendarStore(calendarState);
    SelfCalendarService calendar(calendarStore);
    NoMailUnreadSource mailClient;
    SelfMailService mail(mailClient);
    SelfSlackService slack(keychain);
    SelfGitHubService github(keychain);
    const SelfContextSources sources {&calendar, &mail, &slack, &github};
    const auto session = [base]() -> QCoro::Task<std::optional<SelfSession>> {
        co_return SelfSession {base, u"token"_s};
    };

    bool ok = true;
    {
        SelfPermissionsView view(session, sources, keychain);
        view.resize(380, view.sizeHint().height());
        QSignalSpy loaded(&view, &SelfPermissionsView::loaded);
        view.show();
        serveUntil([&] { return !loaded.isEmpty() && !view.pushing(); });
        fitColumn(view);
        ok &= saveScreenshot(view, folder, u"self-context-permissions"_s);
    }
    {
        SelfContextPanel panel(session, sources);
        QSignalSpy reloaded(&panel, &SelfContextPanel::reloaded);
        panel.show();
        serveUntil([&] { return !reloaded.isEmpty(); });
        fitColumn(panel);
        ok &= saveScreenshot(panel, folder, u"self-context-panel"_s);
    }
    {
        SelfCoPilotView view(session, [](const QUrl &) { return true; });
        view.toField()->setText(u"ana@example.org"_s);
        view.subjectField()->setText(u"Release checklist"_s);
        QSignalSpy ended(view.controller(), &CoPilotController::requestEnded);
        view.show();
        view.inputField()->setPlainText(u"Send Ana the checklist and ask for a review by Friday"_s);
        serveUntil([&] { return !ended.isEmpty(); });
        fitColumn(view);
        ok &= saveScreenshot(view, folder, u"self-copilot"_s);
    }
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const ScreenshotScheme scheme;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screens"_s;
    QDir().mkpath(folder);
    RecordingFixture recording;
    AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
    bool ok = true;

    {
        FakeService service;
        service.start();
        answerReload(service, {}, sampleBrief());
        Shot shot(service);
        ok &= shoot(shot, folder, u"self-empty"_s);
    }
    {
        FakeService service;
        service.start();
        const QJsonArray history {message(u"u1"_s, u"user"_s, u"What did I promise Ana last week?"_s),
            message(u"m1"_s, u"assistant"_s,
                u"You told Ana you would send the release checklist by Friday and review her onboarding copy."_s,
                {citation(1, u"c1"_s, u"Weekly notes"_s, u"Send Ana the release checklist by Friday."_s),
                    citation(2, u"c2"_s, u"Call with Ana"_s, u"I'll look at the onboarding copy too."_s)})};
        answerReload(service, history, sampleBrief());
        const QByteArray delta = R"(data: {"delta":"Here is a short plan for Friday: first the checklist, then"})";
        service.addRoute("POST", u"/self/chat"_s, [&] {
            FakeResponse events
                = FakeResponse::events({delta, "data: {\"answer\":\"x\",\"mode\":\"plan\",\"message_id\":\"m2\"}"});
            events.eventPauseAfter = 1;
            return events;
        }());
        Shot shot(service);
        std::unique_ptr<SelfView> view(shot.make());
        view->show();
        serveUntil([&] { return !view->model()->loading() && view->model()->knownSession().has_value(); });
        ok &= saveScreenshot(*view, folder, u"self-conversation"_s);
        view->model()->setChatInput(u"Plan my Friday"_s);
        detach(view->model()->sendChat(), u"screenshot send"_s);
        serveUntil([&] { return !view->model()->streamingContent().value_or(QString()).isEmpty(); });
        QElapsedTimer settle;
        settle.start();
        serveUntil([&] { return settle.elapsed() > 300; });
        ok &= saveScreenshot(*view, folder, u"self-streaming"_s);
        service.resumeEvents();
        serveUntil([&] { return !view->model()->busy(); });
    }
    {
        FakeService service;
        service.start();
        answerReload(service, {}, FakeResponse::raw(403, "Training opt-out: this account opted out"));
        Shot shot(service);
        ok &= shoot(shot, folder, u"self-blocked"_s);
    }
    {
        FakeService service;
        service.start();
        answerReload(service, {}, sampleBrief());
        Shot shot(service);
        shot.outbox = 3;
        ok &= shoot(shot, folder, u"self-outbox"_s);
    }
    {
        FakeService service;
        service.start();
        answerReload(service, {}, sampleBrief());
        service.addRoute("POST", u"/self/live/ingest"_s,
            FakeResponse::json(200, QJsonObject {{u"summary"_s, u"Planning the Friday release with Ana."_s}}));
        auto backend = std::make_shared<FakeSpeechBackend>();
        backend->addDecode(FakeSpeechBackend::text(u"So for Friday we ship the checklist first."_s));
        LocalEngine engine(backend,
            LocalEngine::Limits {
                .load = 10s, .decode = 10s, .staleAfter = 60s, .cooldown = 10ms, .settleAfterCancel = 10ms});
        LocalEngine::setShared(&engine);
        SelfLiveMode live([](std::function<void(bool)> answer) { answer(true); });
        live.setChunkIntervalMs(3600 * 1000);
        // One piece, then the loop waits again.
        QObject::connect(&live, &SelfLiveMode::chunkFinished, &live, [&live] { live.setChunkIntervalMs(3600 * 1000); });
        Shot shot(service);
        shot.live = &live;
        std::unique_ptr<SelfView> view(shot.make());
        view->show();
        serveUntil([&] { return !view->model()->loading() && view->model()->knownSession().has_value(); });
        detach(view->model()->toggleLive(), u"screenshot live"_s);
        serveUntil([&] { return view->model()->liveRunning(); });
        recording.speak(QByteArray(32000, '\1'));
        live.setChunkIntervalMs(0);
        serveUntil([&] { return !view->model()->liveSummary().isEmpty(); });
        ok &= saveScreenshot(*view, folder, u"self-live"_s);
        view.reset();
        LocalEngine::setShared(nullptr);
    }
    {
        FakeService service;
        service.start();
        Shot shot(service);
        shot.signedIn = false;
        std::unique_ptr<SelfView> view(shot.make());
        ok &= saveScreenshot(*view, folder, u"self-signed-out"_s);
    }
    ok &= shootContextSections(folder);
    return ok ? 0 : 1;
}
