// Renders the Self window's states over a local fake service into PNG files.
#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/Dates.h"
#include "base/UserDefaults.h"
#include "dictation/cloud/RecordingFixture.h"
#include "dictation/engines/LocalEngine.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "self/window/SelfBioDraftController.h"
#include "mind/FakeSecretBackend.h"
#include "mind/chat/MindChatVoiceCapture.h"
#include "platform/FeedbackOutput.h"
#include "self/ui/memory/SelfMemorySearchSection.h"
#include "self/ui/window/SelfSetupColumn.h"
#include "self/personas/SelfPersonaStore.h"
#include "self/ui/sections/SelfBriefTemplateView.h"
#include "self/ui/sections/SelfEpisodesSection.h"
#include "self/ui/sections/SelfInsightSection.h"
#include "self/ui/sections/SelfLifeScriptsSection.h"
#include "self/ui/sections/SelfLifeSection.h"
#include "self/ui/sections/SelfPersonaView.h"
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
#include "self/window/SelfChatSender.h"
#include "foundation/ui/LongText.h"
#include "self/window/SelfCompanionDraftStore.h"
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
    // Each picture's sends of its own.
    SelfChatSender sender;
    bool signedIn = true;
    int outbox = 0;
    MindChatVoiceCapture *voice = nullptr;
    SelfLiveMode *live = nullptr;
    DirtyStateRegistry registry;
    SelfBioDraftController bio {registry};

    SelfView *make()
    {
        SelfWindowHooks hooks;
        hooks.sender = &sender;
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

// The assistant's answers behind the setup column's sections.
void answerSections(FakeService &service)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto at = [&now](int hoursAgo) { return Dates::toIso8601(now.addSecs(-3600 * hoursAgo)); };
    service.addRoute("GET", u"/self/insights/weekly"_s,
        FakeResponse::json(200,
            QJsonObject {{u"week_start"_s, u"2026-12-07"_s}, {u"week_end"_s, u"2026-12-13"_s},
                {u"summary"_s, u"A focused week: the release notes moved forward and two reviews closed."_s},
                {u"episode_count"_s, 38},
                {u"goals"_s,
                    QJsonArray {QJsonObject {{u"goal"_s, u"Ship the release"_s}, {u"signal"_s, u"active"_s}},
                        QJsonObject {{u"goal"_s, u"Run three times a week"_s}, {u"signal"_s, u"quiet"_s}},
                        QJsonObject {{u"goal"_s, u"Learn Portuguese"_s}, {u"signal"_s, u"unknown"_s}}}}}));
    service.addRoute("GET", u"/self/episodes"_s,
        FakeResponse::json(200,
            QJsonObject {{u"limit"_s, 30},
                {u"items"_s,
                    QJsonArray {
                        QJsonObject {{u"id"_s, u"e1"_s}, {u"kind"_s, u"dictate"_s},
                            {u"title"_s, u"Release checklist for Friday"_s},
                            {u"snippet"_s, u"First the changelog, then the store texts."_s}, {u"occurred_at"_s, at(1)}},
                        QJsonObject {{u"id"_s, u"e2"_s}, {u"kind"_s, u"meet"_s},
                            {u"title"_s, u"Design review with Ana"_s}, {u"snippet"_s, u""_s},
                            {u"occurred_at"_s, at(2)}},
                        QJsonObject {{u"id"_s, u"e3"_s}, {u"kind"_s, u"app_focus"_s},
                            {u"title"_s, u"Two hours in the editor"_s}, {u"snippet"_s, u""_s},
                            {u"occurred_at"_s, at(26)}}}}}));
    QJsonArray people;
    for (const QString &name : {u"Ana"_s, u"Bruno"_s, u"Chen"_s})
        people.append(QJsonObject {{u"id"_s, name}, {u"kind"_s, u"person"_s}, {u"name"_s, name}});
    service.addRoute("GET", u"/self/life"_s,
        FakeResponse::json(200,
            QJsonObject {{u"enabled"_s, true}, {u"sync_notes"_s, true}, {u"sync_history"_s, false},
                {u"cloud_sync"_s, true}, {u"source_count"_s, 128}, {u"notebook_id"_s, u"nb"_s},
                {u"sync_stats"_s,
                    QJsonObject {{u"notes_upserted"_s, 12}, {u"history_upserted"_s, 40}, {u"notes_skipped"_s, 0},
                        {u"history_skipped"_s, 0}, {u"duration_ms"_s, 850}}},
                {u"life_sections"_s,
                    QJsonObject {{u"people"_s, people},
                        {u"projects"_s,
                            QJsonArray {QJsonObject {
                                {u"id"_s, u"p"_s}, {u"kind"_s, u"project"_s}, {u"name"_s, u"Winter release"_s}}}}}}}));
    service.addRoute("GET", u"/self/life/scripts"_s,
        FakeResponse::json(200,
            QJsonObject {{u"version"_s, 1},
                {u"items"_s,
                    QJsonArray {QJsonObject {{u"id"_s, u"s1"_s}, {u"name"_s, u"Morning recap"_s}, {u"enabled"_s, true},
                                    {u"system"_s, true}, {u"trigger"_s, QJsonObject {{u"kind"_s, u"cron"_s}}},
                                    {u"actions"_s, QJsonArray()}, {u"updated_at"_s, u"u"_s}},
                        QJsonObject {{u"id"_s, u"s2"_s}, {u"name"_s, u"Note to notebook"_s}, {u"enabled"_s, false},
                            {u"trigger"_s, QJsonObject {{u"kind"_s, u"ingest"_s}}}, {u"actions"_s, QJsonArray()},
                            {u"updated_at"_s, u"u"_s}}}}}));
    const auto brief = [](const QString &id, const QString &name, const QString &about) {
        return QJsonObject {{u"id"_s, id}, {u"name"_s, name}, {u"description"_s, about}, {u"sources"_s, QJsonArray()},
            {u"sections"_s, QJsonArray()}, {u"is_builtin"_s, true}};
    };
    const QJsonArray items {brief(u"default"_s, u"Morning overview"_s, u"Your calendar, unread mail and open notes."_s),
        brief(u"mine"_s, u"Project pulse"_s, u"What moved in the winter release notebook."_s)};
    service.addRoute("GET", u"/self/brief/templates"_s,
        FakeResponse::json(200,
            QJsonObject {{u"builtin"_s, QJsonArray()}, {u"custom"_s, QJsonArray {items.at(1)}}, {u"items"_s, items}}));
}

// One section alone on a panel as wide as the setup column.
bool shootSection(QWidget *section, const QString &folder, const QString &name, const std::function<bool()> &until)
{
    QWidget panel;
    auto *layout = new QVBoxLayout(&panel);
    layout->addWidget(section);
    layout->addStretch(1);
    panel.resize(440, 10);
    panel.show();
    serveUntil(until);
    panel.adjustSize();
    panel.resize(440, panel.sizeHint().height());
    serveUntil([] { return true; });
    return saveScreenshot(panel, folder, name);
}

bool shootSections(const QString &folder)
{
    FakeService service;
    service.start();
    answerSections(service);
    const QString base = service.baseUrl().toString();
    const SelfSessionProvider session = [base]() -> QCoro::Task<std::optional<SelfSession>> {
        co_return SelfSession {base, u"token"_s};
    };
    bool ok = true;
    auto *insight = new SelfInsightSection(session, [](const QString &) {}, {});
    ok &= shootSection(insight, folder, u"self-insight"_s, [insight] { return insight->insight().has_value(); });
    auto *episodes = new SelfEpisodesSection(session);
    ok &= shootSection(episodes, folder, u"self-episodes"_s, [episodes] { return !episodes->clusters().isEmpty(); });
    auto *life = new SelfLifeSection(session, {});
    ok &= shootSection(life, folder, u"self-life"_s, [life] { return life->life().has_value(); });
    auto *scripts = new SelfLifeScriptsSection(session);
    ok &= shootSection(scripts, folder, u"self-life-scripts"_s, [scripts] { return !scripts->items().isEmpty(); });
    auto *briefs = new SelfBriefTemplateView(session, nullptr);
    ok &= shootSection(briefs, folder, u"self-brief-templates"_s, [briefs] { return !briefs->templates().isEmpty(); });
    TempHome home;
    SelfPersonaStore store(home.filePath(u"personas.json"_s));
    SelfPersona coach = SelfPersonaStore::createBlank();
    coach.name = u"Calm coach"_s;
    coach.bio = u"Keeps the week small and kind."_s;
    coach.systemPrompt = u"Answer in two sentences, gently, and end with one question."_s;
    coach.voice = PersonaVoice::calm;
    store.upsert(coach);
    auto *persona = new SelfPersonaView(store, session, std::make_shared<SilentSynthesizer>(), {});
    ok &= shootSection(persona, folder, u"self-persona"_s, [] { return true; });
    {
        QWidget host;
        SelfPersonaView view(store, session, std::make_shared<SilentSynthesizer>(), {}, &host);
        host.show();
        view.openEditor(store.activePersona());
        serveUntil([&view] { return view.editor() && view.editor()->isVisible(); });
        ok &= saveScreenshot(*view.editor(), folder, u"self-persona-editor"_s);
    }
    return ok;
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
        // What App focus gathers, said as it is switched on, with the way back.
        view.toggle(SelfPermissionsView::Row::appFocus)->click();
        if (QMessageBox *box = view.firstRunAlert()) {
            serveUntil([box] { return box->isVisible(); });
            ok &= saveScreenshot(*box, folder, u"self-context-app-focus"_s);
            box->close();
        }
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
        // A reply that trickles, stopped by the user after its first words: they stay.
        TempHome home;
        FakeService service;
        service.start();
        answerReload(service, {}, sampleBrief());
        QList<QByteArray> trickle {R"(data: {"delta":"Start with the checklist, then"})"};
        for (int i = 0; i < 600; ++i)
            trickle.append(": still there");
        service.addRoute("POST", u"/self/chat"_s, FakeResponse::events(trickle, 50));
        Shot shot(service);
        std::unique_ptr<SelfView> view(shot.make());
        view->show();
        serveUntil([&] { return !view->model()->loading() && view->model()->knownSession().has_value(); });
        view->model()->setChatInput(u"Plan my Friday"_s);
        detach(view->model()->sendChat(), u"screenshot send"_s);
        serveUntil([&] { return !view->model()->streamingContent().value_or(QString()).isEmpty(); });
        view->model()->stopChat();
        serveUntil([&] { return !view->model()->busy(); });
        ok &= saveScreenshot(*view, folder, u"self-stopped"_s);
    }
    {
        // Stopped before any of the reply came: back in the field, told it may have reached the service.
        TempHome home;
        FakeService service;
        service.start();
        answerReload(service, {}, sampleBrief());
        service.addRoute("POST", u"/self/chat"_s, FakeResponse::events({R"(data: {"delta":"Later"})"}));
        service.holdResponsesTo("POST", u"/self/chat"_s);
        Shot shot(service);
        std::unique_ptr<SelfView> view(shot.make());
        view->show();
        serveUntil([&] { return !view->model()->loading() && view->model()->knownSession().has_value(); });
        view->model()->setChatInput(u"Plan my Friday"_s);
        detach(view->model()->sendChat(), u"screenshot send"_s);
        serveUntil([&] { return service.heldCount() == 1; });
        view->model()->stopChat();
        serveUntil([&] { return !view->model()->busy(); });
        ok &= saveScreenshot(*view, folder, u"self-stopped-before-reply"_s);
        SelfCompanionDraftStore::setMemoryDraft(QString());
        SelfCompanionDraftStore::clear();
    }
    {
        // The last run ended while Self held the message and no answer had begun: the next start
        // says so, and the text is back in the field to ask again.
        TempHome home;
        FakeService service;
        service.start();
        answerReload(service,
            {message(u"u1"_s, u"user"_s, u"What did I promise Ana last week?"_s),
                message(u"m1"_s, u"assistant"_s, u"The release checklist, by Friday."_s),
                message(u"u2"_s, u"user"_s, u"Plan my Friday"_s)},
            sampleBrief());
        SelfCompanionDraftStore::setMemoryDraft(QString());
        SelfCompanionDraftStore::setPending(u"Plan my Friday"_s, u"m1"_s);
        Shot shot(service);
        std::unique_ptr<SelfView> view(shot.make());
        view->show();
        serveUntil([&] { return !view->model()->loading() && view->model()->knownSession().has_value(); });
        // The restart's notes come at the end of the reload.
        serveUntil([&] { return view->model()->sectionNotes().has_value(); });
        ok &= saveScreenshot(*view, folder, u"self-no-answer-after-quit"_s);
        SelfCompanionDraftStore::setMemoryDraft(QString());
        SelfCompanionDraftStore::clear();
    }
    {
        // An answer far longer than a window lays out: its first part, and the line that opens
        // the rest.
        FakeService service;
        service.start();
        QString answer;
        for (int i = 1; answer.size() < 3 * LongText::kShownChars; ++i)
            answer += u"Step %1: go through the checklist with Ana and note what is left for Monday. "_s.arg(i);
        answerReload(service,
            {message(u"u1"_s, u"user"_s, u"Write out every step of the release, in full"_s),
                message(u"m1"_s, u"assistant"_s, answer)},
            sampleBrief());
        Shot shot(service);
        std::unique_ptr<SelfView> view(shot.make());
        view->show();
        serveUntil([&] { return !view->model()->loading() && view->model()->knownSession().has_value(); });
        QElapsedTimer settle;
        settle.start();
        serveUntil([&] { return settle.elapsed() > 300; });
        ok &= saveScreenshot(*view, folder, u"self-long-answer"_s);
    }
    // A start that finds what the last run left on disk, and says so in the notice line.
    const auto shootRestart = [&](const QString &name, const QJsonArray &history, const std::function<void()> &left) {
        TempHome home;
        FakeService service;
        service.start();
        answerReload(service, history, sampleBrief());
        SelfCompanionDraftStore::setMemoryDraft(QString());
        left();
        Shot shot(service);
        return shoot(shot, folder, name, [](SelfView &view) { return view.model()->sectionNotes().has_value(); });
    };
    // The last run ended while a reply streamed: the message is in the history, its reply cut.
    const QString cut = u"Move the design review to Monday"_s;
    ok &= shootRestart(u"self-reply-cut-at-quit"_s, {message(u"u1"_s, u"user"_s, cut)},
        [&] { SelfCompanionDraftStore::setReplying(cut); });
    // A damaged pending send far longer than the field: kept aside in a file the window names.
    ok &= shootRestart(
        u"self-unsent-kept-aside"_s, {}, [] { SelfCompanionDraftStore::setPending(QString(40000, u'x'), QString()); });
    {
        // A send the service held when the last run ended: shown again as not sent, back in the field.
        TempHome home;
        FakeService service;
        service.start();
        const QJsonArray history {message(u"u1"_s, u"user"_s, u"What did I promise Ana last week?"_s),
            message(u"m1"_s, u"assistant"_s, u"The release checklist by Friday."_s)};
        answerReload(service, history, sampleBrief());
        SelfCompanionDraftStore::setMemoryDraft(QString());
        SelfCompanionDraftStore::setPending(u"Move the design review to Monday"_s);
        Shot shot(service);
        ok &= shoot(
            shot, folder, u"self-not-sent"_s, [](SelfView &view) { return !view.model()->chatInput().isEmpty(); });
        SelfCompanionDraftStore::setMemoryDraft(QString());
    }
    {
        FakeService service;
        service.start();
        answerReload(service, {}, FakeResponse::raw(403, "Training opt-out: this account opted out"));
        Shot shot(service);
        // The block is known once the reload's answers are read, after the loading ends.
        ok &= shoot(shot, folder, u"self-blocked"_s, [](SelfView &view) { return view.model()->chatBlocked(); });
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
        answerReload(service, {}, sampleBrief());
        service.addRoute("GET", u"/memory/search"_s,
            FakeResponse::raw(200, R"({"query":"Ana","limit":20,
"counts":{"notes":3,"mind":1,"email":4,"graph":1,"episodes":0},"items":[
{"source":"note","id":"n1","title":"Weekly notes","snippet":"Send Ana the release checklist by Friday.","score":0.92},
{"source":"note","id":"n2","title":"","snippet":"Ana asked for the onboarding copy before the review.","score":0.81},
{"source":"mind","id":"s1","title":"Onboarding research","snippet":"Interview notes with Ana and the support team.","score":0.77,"parent_id":"nb1"},
{"source":"email","id":"e1","title":"Re: Release checklist","snippet":"Thanks, Ana: Friday works for me.","score":0.7},
{"source":"graph","id":"g1","title":"Ana Souza","snippet":"Person · works on Atlas","score":0.66}]})",
                "application/json"));
        Shot shot(service);
        std::unique_ptr<SelfView> view(shot.make());
        const QString base = service.baseUrl().toString();
        MemorySearchView::Environment environment;
        environment.session = [base]() -> QCoro::Task<std::optional<MemorySearchView::Session>> {
            co_return MemorySearchView::Session {base, u"token"_s};
        };
        auto *section = new SelfMemorySearchSection(std::move(environment), {});
        view->setupColumn()->placeSection(SelfSetupSlot::memorySearch, section);
        view->resize(1040, 980);
        view->show();
        serveUntil([&] { return !view->model()->loading() && view->model()->knownSession().has_value(); });
        section->search()->setQuery(u"Ana"_s);
        serveUntil([&] { return section->search()->searched(); });
        ok &= saveScreenshot(*view, folder, u"self-memory-search"_s);
    }
    {
        FakeService service;
        service.start();
        Shot shot(service);
        shot.signedIn = false;
        std::unique_ptr<SelfView> view(shot.make());
        ok &= saveScreenshot(*view, folder, u"self-signed-out"_s);
    }
    ok &= shootSections(folder);
    ok &= shootContextSections(folder);
    return ok ? 0 : 1;
}
