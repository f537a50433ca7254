/*
 * Runs the brief, episodes, life, scripts, insight and persona sections against a loopback service
 * and checks their state, their labels and the requests they send. A typical test makes a
 * SectionRig, gives it answers, builds a section over the rig's session, then either runs the
 * section's own task to its end with runTask() or works a control and polls for the request. The
 * sections themselves are never shown, so visibility is asked relative to the section. Tests about
 * overlapping or pending requests make the service hold its answers and release them in a chosen
 * order.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include "base/NotificationCenter.h"
#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "platform/FeedbackOutput.h"
#include "platform/NotificationAuthorization.h"
#include "self/briefs/SelfBriefScheduler.h"
#include "self/briefs/SelfMenuGlance.h"
#include "self/personas/PersonaVoices.h"
#include "self/personas/SelfPersonaStore.h"
#include "self/ui/sections/SelfBriefTemplateView.h"
#include "self/ui/sections/SelfEpisodesSection.h"
#include "self/ui/sections/SelfInsightSection.h"
#include "self/ui/sections/SelfLifeScriptsSection.h"
#include "self/ui/sections/SelfLifeSection.h"
#include "self/ui/sections/SelfPersonaView.h"
#include "support/FakeClock.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "../SelfTestHost.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// A loopback service and a session that hands out a fresh token for every request.
struct SectionRig
{
    // Declared first and so destroyed last, after the service. Files that a test writes, such as
    // personas.json, are placed under it.
    TempHome home;
    FakeService service;
    int tokens = 0;
    bool signedIn = true;

    SectionRig() { service.start(); }

    SelfSessionProvider session()
    {
        // The lambda keeps a pointer to the rig, so the rig has to stay where it is and outlive
        // the view that holds the provider. Tests declare the rig before the view, which gives
        // that order.
        return [this]() -> QCoro::Task<std::optional<SelfSession>> {
            if (!signedIn)
                co_return std::nullopt;
            // The first session carries token-1, the next token-2, so a section that reused an old
            // session would show in the count.
            co_return SelfSession {service.baseUrl().toString() + u'/', u"token-%1"_s.arg(++tokens)};
        };
    }
};

// Asks for visibility relative to root, because these tests never call show() on a section:
// isVisible() would be false for every label. An empty label is skipped even if its row is
// visible.
QStringList shownTexts(const QWidget &root)
{
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&root) && !label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

// Gives null when no child of type W has that name; callers use the result directly, so a name
// here has to match the one the section sets.
template <typename W> W *named(const QWidget &root, const QString &name)
{
    return root.findChild<W *>(name);
}

FakeResponse briefAnswer(const QString &summary, const QJsonObject &sections = {})
{
    QJsonObject brief {{u"generated_at"_s, u"g"_s}, {u"mode"_s, u"m"_s}, {u"summary"_s, summary}};
    if (!sections.isEmpty())
        brief.insert(u"sections"_s, sections);
    return FakeResponse::json(200, brief);
}

// Name and description are derived from the id: "evening" gives "EVENING" and "About evening", so
// a test can tell from a label which template is selected.
QJsonObject templateObject(const QString &id, const QJsonArray &sources = {})
{
    return {{u"id"_s, id}, {u"name"_s, id.toUpper()}, {u"description"_s, u"About "_s + id}, {u"sources"_s, sources},
        {u"sections"_s, QJsonArray()}, {u"is_builtin"_s, false}};
}

FakeResponse templatesAnswer(const QJsonArray &items, const QJsonArray &custom = {})
{
    return FakeResponse::json(
        200, QJsonObject {{u"builtin"_s, QJsonArray()}, {u"custom"_s, custom}, {u"items"_s, items}});
}

// Answers inside the call that permission is there, so the scheduler has no prompt or event loop
// turn to wait for.
class ViewsAuthorization final : public NotificationAuthorization
{
public:
    void requestStatus(std::function<void(Status)> done) override { done(Status::authorized); }
    bool openSettings() override { return false; }
};

QJsonObject episodeObject(const QString &id, const QString &kind, const QString &at)
{
    return {{u"id"_s, id}, {u"kind"_s, kind}, {u"title"_s, u"Title "_s + id}, {u"snippet"_s, u""_s},
        {u"occurred_at"_s, at}};
}

FakeResponse episodesAnswer(const QJsonArray &items)
{
    return FakeResponse::json(200, QJsonObject {{u"items"_s, items}, {u"limit"_s, 30}});
}

// life_sections is left out when there are no people. sync_history is off here whatever is asked,
// which the patch test relies on for an answer that lacks the newer edit.
QJsonObject lifeObject(bool notes, const QJsonArray &people = {})
{
    QJsonObject life {{u"enabled"_s, true}, {u"sync_notes"_s, notes}, {u"sync_history"_s, false},
        {u"cloud_sync"_s, true}, {u"source_count"_s, 4}};
    if (!people.isEmpty())
        life.insert(u"life_sections"_s, QJsonObject {{u"people"_s, people}});
    return life;
}

// Stores what would be spoken and counts the stops. Nothing in it reports the end of an utterance,
// so to a player the speech goes on until it is stopped. The single voice makes the choice of
// voice predictable.
class RecordingSynthesizer final : public SpeechSynthesizer
{
public:
    QList<Utterance> said;
    int stops = 0;
    void stopSpeaking() override { ++stops; }
    void speak(const Utterance &utterance) override { said.append(utterance); }
    QList<Voice> voices() const override { return {{u"en-US/Alex"_s, u"Alex"_s, u"en-US"_s}}; }
};

} // namespace

// There is no init() here: a test that needs the service makes its own rig before the section, so
// recorded requests do not carry over. What lives outside the rig, such as the UI language or the
// reminder switch, is set by the test that depends on it.
class TestSelfSectionViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void briefWithoutTemplatesPreviewsTheDefault()
    {
        SectionRig rig;
        // Empty lists in the answer, not a failure: the view has nothing to offer in its picker
        // and falls back to the id "default", which the preview then sends.
        rig.service.addRoute("GET", u"/self/brief/templates"_s, templatesAnswer({}));
        rig.service.addRoute("POST", u"/self/brief/generate"_s, briefAnswer(u"Preview"_s));
        SelfBriefTemplateView view(rig.session(), nullptr);
        runTask(view.reload());
        QCOMPARE(view.selectedID(), u"default"_s);
        QCOMPARE(named<QComboBox>(view, u"self-brief-template-picker"_s)->count(), 0);
        QVERIFY(!named<QPushButton>(view, u"self-brief-save-custom"_s)->isVisibleTo(&view));
        runTask(view.runPreview());
        const QList<RecordedRequest> sent = rig.service.requests("POST", u"/self/brief/generate"_s);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.constFirst().jsonBody(), (QJsonObject {{u"template_id"_s, u"default"_s}}));
        // One token asked for each request.
        QCOMPARE(rig.tokens, 2);
    }

    void briefSelectionFollowsTheList()
    {
        SectionRig rig;
        rig.service.addRoute("GET", u"/self/brief/templates"_s,
            templatesAnswer({templateObject(u"morning"_s), templateObject(u"evening"_s)}));
        SelfBriefTemplateView view(rig.session(), nullptr);
        // An id that the coming list does not have: the reload moves the selection to the first
        // template, morning. The later choice of evening is in the list, so the next reload leaves
        // it alone.
        view.setSelectedID(u"gone"_s);
        runTask(view.reload());
        QCOMPARE(view.selectedID(), u"morning"_s);
        view.setSelectedID(u"evening"_s);
        runTask(view.reload());
        QCOMPARE(view.selectedID(), u"evening"_s);
        QVERIFY(shownTexts(view).contains(u"About evening"_s));
    }

    void failedPreviewKeepsTheDailyBrief()
    {
        SectionRig rig;
        rig.service.addRoute("POST", u"/self/brief/daily"_s,
            briefAnswer(u"Daily"_s, {{u"beta"_s, u"b"_s}, {u"Alpha"_s, u"A"_s}, {u"alpha"_s, u"a"_s}}));
        rig.service.addRoute("POST", u"/self/brief/generate"_s, FakeResponse::raw(500, "template broke"));
        rig.service.addRoute("POST", u"/self/brief/weekly"_s, briefAnswer(u"Weekly"_s));
        SelfBriefTemplateView view(rig.session(), nullptr);
        runTask(view.runDaily());
        // The preview fails after the daily brief has come in, so what is on screen has to stay
        // while the failure is added beside it.
        runTask(view.runPreview());
        QCOMPARE(view.preview()->summary, u"Daily"_s);
        const QString fault = AppLanguageStore::fillPlaceholders(uitext::t(u"request.error.serviceFault"), {u"500"_s});
        QCOMPARE(view.errorMessage(), std::optional(fault));
        const QStringList texts = shownTexts(view);
        QVERIFY(texts.contains(fault));
        QVERIFY(!texts.join(u'\n').contains(u"template broke"_s));
        // Two of the titles differ in case alone. The expected order is Alpha, alpha, beta, read
        // from the positions of the labels in the widget tree.
        QVERIFY(texts.indexOf(u"Alpha"_s) < texts.indexOf(u"alpha"_s));
        QVERIFY(texts.indexOf(u"alpha"_s) < texts.indexOf(u"beta"_s));
        // The earlier failure is gone while the next request runs, not only once it succeeds.
        rig.service.holdResponsesTo("POST", u"/self/brief/weekly"_s);
        bool ended = false;
        // The coroutine runs on after this statement, when the lambda object is gone. It therefore
        // captures nothing and takes what it needs as parameters, which are kept in the
        // coroutine's own frame; captures would be lost after the first suspension.
        detach(
            [](SelfBriefTemplateView &brief, bool &done) -> QCoro::Task<void> {
                auto running = brief.runWeekly();
                co_await running;
                done = true;
            }(view, ended),
            u"weekly brief"_s);
        QTRY_COMPARE(rig.service.heldCount(), 1);
        QCOMPARE(view.errorMessage(), std::nullopt);
        QVERIFY(!shownTexts(view).contains(fault));
        rig.service.releaseHeld();
        QTRY_VERIFY(ended);
        QCOMPARE(view.errorMessage(), std::nullopt);
        QCOMPARE(view.preview()->summary, u"Weekly"_s);
    }

    // A save sends the user's templates back with what this version does not know unchanged.
    void savingKeepsUnknownElements()
    {
        SectionRig rig;
        const QJsonObject weather {{u"type"_s, u"weather"_s}, {u"days"_s, 3}, {u"city"_s, u"Oslo"_s}};
        const QJsonObject mine = templateObject(u"mine"_s, {weather, QJsonObject {{u"type"_s, u"mail"_s}}});
        rig.service.addRoute("GET", u"/self/brief/templates"_s, templatesAnswer({mine}, {mine}));
        rig.service.addRoute("PUT", u"/self/brief/templates"_s, templatesAnswer({mine}, {mine}));
        SelfBriefTemplateView view(rig.session(), nullptr);
        runTask(view.reload());
        QVERIFY(named<QPushButton>(view, u"self-brief-save-custom"_s)->isVisibleTo(&view));
        runTask(view.saveCustom());
        const QList<RecordedRequest> puts = rig.service.requests("PUT", u"/self/brief/templates"_s);
        QCOMPARE(puts.size(), 1);
        const QJsonArray sources
            = puts.constFirst().jsonBody().value(u"custom"_s).toArray().at(0).toObject().value(u"sources"_s).toArray();
        // weather comes back exactly as it was received. mail, which arrived with its type alone,
        // is sent with unread spelled out as true, so a template is not simply echoed byte for
        // byte.
        QCOMPARE(sources, (QJsonArray {weather, QJsonObject {{u"type"_s, u"mail"_s}, {u"unread"_s, true}}}));
        QCOMPARE(rig.service.count("GET", u"/self/brief/templates"_s), 2);
    }

    // Switched off, both reminders go and a new view (a new window) schedules nothing.
    void reminderSwitchIsRemembered()
    {
        SectionRig rig;
        // The switch is stored outside the view and may have been left in either state, so the
        // test starts by turning it on.
        SelfBriefScheduler::setRemindersOn(true);
        FakeClock clock(QDateTime(QDate(2026, 12, 16), QTime(8, 0)));
        SelfBriefScheduler scheduler(clock, rig.home.filePath(u"reminders.json"_s),
            std::make_shared<self::RecordingCenter>(), std::make_shared<ViewsAuthorization>());
        rig.service.addRoute("GET", u"/self/brief/templates"_s, templatesAnswer({}));
        {
            // The block ends the first view before the next one is made, so the second has to find
            // the state of the switch without it.
            SelfBriefTemplateView view(rig.session(), &scheduler);
            runTask(view.reload());
            QCOMPARE(scheduler.pending().size(), 2);
            named<QCheckBox>(view, u"self-brief-notifications"_s)->click();
            QVERIFY(!view.notificationsOn());
            QVERIFY(scheduler.pending().isEmpty());
        }
        SelfBriefTemplateView again(rig.session(), &scheduler);
        QVERIFY(!named<QCheckBox>(again, u"self-brief-notifications"_s)->isChecked());
        // Two reminders were pending after the reload above; with the switch off, a reload must
        // add none.
        runTask(again.reload());
        QVERIFY(scheduler.pending().isEmpty());
        again.setNotificationsOn(true);
        QCOMPARE(scheduler.pending().size(), 2);
    }

    void episodesKindSentOrNot_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sent");
        // "all" is the filter's own word for no filter; the request must carry no kind, which
        // queryItemValue() reports as an empty string.
        QTest::newRow("all sends none") << u"all"_s << QString();
        QTest::newRow("one kind") << u"app_focus"_s << u"app_focus"_s;
    }

    void episodesKindSentOrNot()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sent);
        SectionRig rig;
        rig.service.addRoute("GET", u"/self/episodes"_s, episodesAnswer({}));
        SelfEpisodesSection section(rig.session());
        if (kind != u"all") {
            // Choosing a kind starts a load by itself, so calling load() as well would send a
            // second request. "all" is what a new section starts with and needs the explicit call.
            section.setKindFilter(kind);
            QTRY_COMPARE(rig.service.count("GET", u"/self/episodes"_s), 1);
        } else {
            runTask(section.load());
        }
        const RecordedRequest request = rig.service.requests("GET", u"/self/episodes"_s).constFirst();
        QCOMPARE(request.query.queryItemValue(u"kind"_s), sent);
        QCOMPARE(request.query.queryItemValue(u"limit"_s), u"30"_s);
        QTRY_VERIFY(named<QLabel>(section, u"self-episodes-empty"_s)->isVisibleTo(&section));
    }

    // An episode's tag names its kind in the UI language, never by the service's own name.
    void episodeTagsNameTheirKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("tag");
        QTest::newRow("time in apps") << u"app_focus"_s << uitext::t(u"self.episodes.kindAppFocus").toUpper();
        QTest::newRow("dictation") << u"dictate"_s << uitext::t(u"self.episodes.kindDictate").toUpper();
        // Both a kind the section has no name for and the word "all" fall back to the general tag.
        // Without the second row, the filter's own label for "all" could slip into an episode's
        // tag.
        QTest::newRow("a kind not offered") << u"calendar_sync"_s << uitext::t(u"self.episodes.kindOther").toUpper();
        QTest::newRow("not the filter's all") << u"all"_s << uitext::t(u"self.episodes.kindOther").toUpper();
    }

    void episodeTagsNameTheirKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, tag);
        SectionRig rig;
        rig.service.addRoute(
            "GET", u"/self/episodes"_s, episodesAnswer({episodeObject(u"e1"_s, kind, u"2026-12-15T10:00:00Z"_s)}));
        SelfEpisodesSection section(rig.session());
        runTask(section.load());
        QLabel *shown = nullptr;
        // The search is repeated inside the macro at each poll, because the label may be made
        // after load() has ended; the extra parentheses mark the assignment as meant.
        QTRY_VERIFY((shown = section.findChild<QLabel *>(u"self-episode-kind"_s)));
        QCOMPARE(shown->text(), tag);
    }

    // A kind chosen while a load runs: the older answer, arriving last, is dropped.
    void supersededEpisodeLoadIsDropped()
    {
        SectionRig rig;
        // The answer names the request it belongs to through the episode's id: no kind gives
        // "any", the chosen filter gives "note".
        rig.service.setHandler("GET", u"/self/episodes"_s, [](const RecordedRequest &request) {
            const QString kind = request.query.queryItemValue(u"kind"_s);
            return episodesAnswer(
                {episodeObject(kind.isEmpty() ? u"any"_s : kind, u"note"_s, u"2026-12-15T10:00:00Z"_s)});
        });
        rig.service.holdResponses();
        SelfEpisodesSection section(rig.session());
        // The load starts as soon as it is called and runs on through the event loop; the task is
        // kept so that its end can be awaited below.
        auto first = section.load();
        QTRY_COMPARE(rig.service.heldCount(), 1);
        section.setKindFilter(u"note"_s);
        QTRY_COMPARE(rig.service.heldCount(), 2);
        // Index 1 is the second, newer request, so its answer gets through while the older one
        // stays held. The list must show "note" from then on.
        rig.service.releaseHeldFrom(1);
        QTRY_COMPARE(section.clusters().size(), 1);
        QCOMPARE(section.clusters().constFirst().items.constFirst().id, u"note"_s);
        rig.service.releaseHeld();
        // Waiting for the first load to end makes sure its late answer has been handled; without
        // this the last check could pass before the answer arrived.
        runTask(std::move(first));
        QCOMPARE(section.clusters().constFirst().items.constFirst().id, u"note"_s);
    }

    void episodeDeletion_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("deletes");
        QTest::addColumn<int>("loads");
        QTest::addColumn<bool>("deleteError");
        // loads counts the GETs: the first load, plus one more after a successful deletion. A
        // cancelled or refused deletion does not load the list again, so the count stays at 1.
        QTest::newRow("confirmed") << true << 200 << 1 << 2 << false;
        QTest::newRow("cancelled") << false << 200 << 0 << 1 << false;
        QTest::newRow("refused") << true << 500 << 1 << 1 << true;
    }

    void episodeDeletion()
    {
        QFETCH(bool, confirmed);
        QFETCH(int, status);
        QFETCH(int, deletes);
        QFETCH(int, loads);
        QFETCH(bool, deleteError);
        SectionRig rig;
        rig.service.addRoute(
            "GET", u"/self/episodes"_s, episodesAnswer({episodeObject(u"e1"_s, u"meet"_s, u"2026-12-15T10:00:00Z"_s)}));
        rig.service.addRoute(
            "DELETE", u"/self/episodes/e1"_s, FakeResponse::json(status, QJsonObject {{u"ok"_s, true}}));
        SelfEpisodesSection section(rig.session());
        runTask(section.load());
        // The action opens the question and deletes nothing yet; the id waits in pendingDeleteId()
        // until the box is answered.
        section.findChild<QAction *>(u"self-episode-delete-e1"_s)->trigger();
        QCOMPARE(section.pendingDeleteId(), std::optional(u"e1"_s));
        QMessageBox *confirm = section.deleteConfirm();
        QVERIFY(confirm && confirm->isVisible());
        const QString button = confirmed ? u"self-episodes-delete-confirmed"_s : QString();
        if (confirmed)
            confirm->findChild<QPushButton *>(button)->click();
        else
            confirm->reject();
        // Cleared as soon as the box is answered, by the button or by reject(). A deletion that is
        // under way is tracked by deletingId() instead.
        QCOMPARE(section.pendingDeleteId(), std::nullopt);
        QTRY_COMPARE(rig.service.count("DELETE", u"/self/episodes/e1"_s), deletes);
        QTRY_COMPARE(section.deletingId(), std::nullopt);
        QTRY_COMPARE(rig.service.count("GET", u"/self/episodes"_s), loads);
        QCOMPARE(section.error() == uitext::t(u"self.episodes.deleteFailed"), deleteError);
        // The list route is fixed and still returns e1 after a deletion, so one cluster is
        // expected in all three rows.
        QCOMPARE(section.clusters().size(), 1);
    }

    void lifeSwitchSendsOneKey()
    {
        SectionRig rig;
        rig.service.addRoute("GET", u"/self/life"_s, FakeResponse::json(200, lifeObject(true)));
        rig.service.addRoute("PUT", u"/self/life"_s, FakeResponse::json(200, lifeObject(false)));
        SelfLifeSection section(rig.session(), {});
        runTask(section.load());
        named<QCheckBox>(section, u"self-life-sync-notes"_s)->click();
        // Checked straight after the click, before the service's answer is waited for: the edit
        // shows at once and the request follows.
        QVERIFY(!section.life()->sync_notes);
        QTRY_COMPARE(rig.service.count("PUT", u"/self/life"_s), 1);
        QCOMPARE(rig.service.requests("PUT", u"/self/life"_s).constFirst().jsonBody(),
            (QJsonObject {{u"sync_notes"_s, false}}));
    }

    // Two quick edits: the second patch goes only once the first is answered, and the screen ends
    // with the last edit.
    void lifePatchesGoOneAtATime()
    {
        SectionRig rig;
        rig.service.addRoute("GET", u"/self/life"_s, FakeResponse::json(200, lifeObject(true)));
        rig.service.setHandler("PUT", u"/self/life"_s, [](const RecordedRequest &request) {
            const QJsonObject body = request.jsonBody();
            // A patch without sync_notes is answered with true and one without sync_history with
            // false. So the answer to the first patch, which turns sync_notes off, still says that
            // sync_history is off although the second edit has turned it on.
            QJsonObject life = lifeObject(body.value(u"sync_notes"_s).toBool(true));
            if (body.contains(u"sync_history"_s))
                life.insert(u"sync_history"_s, body.value(u"sync_history"_s));
            return FakeResponse::json(200, life);
        });
        SelfLifeSection section(rig.session(), {});
        runTask(section.load());
        rig.service.holdResponsesTo("PUT", u"/self/life"_s);
        section.editSwitch(SelfLifeSection::Switch::syncNotes, false);
        section.editSwitch(SelfLifeSection::Switch::syncHistory, true);
        QTRY_COMPARE(rig.service.heldCount(), 1);
        QCOMPARE(rig.service.count("PUT", u"/self/life"_s), 1);
        // Lets the first answer through while later ones are still held, so the second patch can
        // be caught before its answer arrives.
        rig.service.releaseHeldFrom(0);
        QTRY_COMPARE(rig.service.count("PUT", u"/self/life"_s), 2);
        QTRY_COMPARE(rig.service.heldCount(), 1);
        // The first answer lacks the second edit; the screen keeps it.
        QVERIFY(section.life()->sync_history);
        rig.service.releaseHeld();
        QTRY_VERIFY(rig.service.heldCount() == 0 && section.life()->sync_history && !section.life()->sync_notes);
    }

    void failedLifeSaveReloads()
    {
        SectionRig rig;
        rig.service.addRoute("GET", u"/self/life"_s, FakeResponse::json(200, lifeObject(true)));
        rig.service.addRoute("PUT", u"/self/life"_s, FakeResponse::raw(500, "no"));
        SelfLifeSection section(rig.session(), {});
        runTask(section.load());
        section.editSwitch(SelfLifeSection::Switch::syncNotes, false);
        // A second GET shows that the failed save led to a reload. The service still has the notes
        // switch on, so the edit shown in the meantime is taken back.
        QTRY_COMPARE(rig.service.count("GET", u"/self/life"_s), 2);
        QTRY_VERIFY(section.life()->sync_notes);
        QCOMPARE(section.error(), std::nullopt);
    }

    // The busy bar shows while the load is out and goes with its answer, whatever it is: a bar left
    // showing animates for as long as the window is open.
    void lifeBusyBarOnlyWhileLoading_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("loaded") << 200;
        QTest::newRow("failed") << 500;
    }

    void lifeBusyBarOnlyWhileLoading()
    {
        QFETCH(int, status);
        SectionRig rig;
        rig.service.addRoute("GET", u"/self/life"_s,
            status == 200 ? FakeResponse::json(200, lifeObject(true)) : FakeResponse::raw(status, "no"));
        SelfLifeSection section(rig.session(), {});
        const QProgressBar *bar = section.findChild<QProgressBar *>();
        QVERIFY(bar && !bar->isVisibleTo(&section));
        rig.service.holdResponses();
        // The task is kept while the answer is held, so the bar can be looked at in mid-load and
        // the same load finished afterwards.
        auto loading = section.load();
        QTRY_COMPARE(rig.service.heldCount(), 1);
        QVERIFY(bar->isVisibleTo(&section));
        rig.service.releaseHeld();
        runTask(std::move(loading));
        QCOMPARE(section.error().has_value(), status != 200);
        QVERIFY(!bar->isVisibleTo(&section));
    }

    void lifeListsAndFocusReload()
    {
        SectionRig rig;
        QJsonArray people;
        // Seven people against a limit of five bullets: P1 to P5 are listed, P6 and P7 are not.
        for (int i = 1; i <= 7; ++i)
            people.append(
                QJsonObject {{u"id"_s, u"p%1"_s.arg(i)}, {u"kind"_s, u"person"_s}, {u"name"_s, u"P%1"_s.arg(i)}});
        rig.service.addRoute("GET", u"/self/life"_s, FakeResponse::json(200, lifeObject(true, people)));
        int graphs = 0;
        // The first action is run by the graph button, the second is left empty. With no action to
        // run, the mind button must not be visible.
        SelfLifeSection section(rig.session(), {[&graphs] { ++graphs; }, {}});
        runTask(section.load());
        QStringList bullets;
        for (const QString &text : shownTexts(section)) {
            if (text.startsWith(u"• "_s))
                bullets.append(text);
        }
        QCOMPARE(bullets, (QStringList {u"• P1"_s, u"• P2"_s, u"• P3"_s, u"• P4"_s, u"• P5"_s}));
        QVERIFY(!named<QPushButton>(section, u"self-life-open-mind"_s)->isVisibleTo(&section));
        named<QPushButton>(section, u"self-life-open-graph"_s)->click();
        QCOMPARE(graphs, 1);
        NotificationCenter::shared().post(QLatin1String(SelfLifeSection::kFocusNotification));
        QTRY_COMPARE(rig.service.count("GET", u"/self/life"_s), 2);
    }

    void dryRunBodyAndPlan()
    {
        SectionRig rig;
        rig.service.addRoute("GET", u"/self/life/scripts"_s,
            FakeResponse::json(200,
                QJsonObject {{u"version"_s, 2},
                    {u"items"_s,
                        QJsonArray {QJsonObject {{u"id"_s, u"s-1"_s}, {u"name"_s, u"Morning"_s}, {u"enabled"_s, true},
                            {u"trigger"_s, QJsonObject {{u"kind"_s, u"cron"_s}}}, {u"actions"_s, QJsonArray()},
                            {u"updated_at"_s, u"u"_s}}}}}));
        rig.service.addRoute("POST", u"/self/life/scripts/dry-run"_s,
            FakeResponse::json(200,
                QJsonObject {{u"event"_s, QJsonObject {{u"kind"_s, u"manual"_s}}}, {u"script_count"_s, 1},
                    {u"steps"_s,
                        QJsonArray {QJsonObject {{u"script_id"_s, u"s-1"_s}, {u"script_name"_s, u"Morning"_s},
                            {u"summary"_s, u"note"_s}, {u"would_run"_s, true}}}}}));
        SelfLifeScriptsSection section(rig.session());
        runTask(section.load());
        named<QPushButton>(section, u"self-life-script-run-s-1"_s)->click();
        QTRY_COMPARE(section.preview(), std::optional(u"Morning: note"_s));
        QCOMPARE(rig.service.requests("POST", u"/self/life/scripts/dry-run"_s).constFirst().jsonBody(),
            (QJsonObject {{u"script_id"_s, u"s-1"_s}, {u"event"_s, QJsonObject {{u"kind"_s, u"manual"_s}}}}));
    }

    void planText_data()
    {
        QTest::addColumn<QJsonArray>("steps");
        QTest::addColumn<QString>("plan");
        // An undefined reason leaves the key out altogether, which differs from a reason that is
        // present but empty; the rows below need both.
        const auto step = [](const QString &name, bool run, const QJsonValue &reason) {
            QJsonObject object {
                {u"script_id"_s, u"x"_s}, {u"script_name"_s, name}, {u"summary"_s, u"does"_s}, {u"would_run"_s, run}};
            if (!reason.isUndefined())
                object.insert(u"blocked_reason"_s, reason);
            return object;
        };
        QTest::newRow("none") << QJsonArray() << uitext::t(u"self.lifeScripts.dryRunEmpty");
        // One line per step. The reason goes in brackets after a step that would not run; the next
        // two rows show that an empty reason adds no brackets and that a step which would run
        // ignores its reason.
        QTest::newRow("runs and blocked")
            << QJsonArray {step(u"A"_s, true, QJsonValue::Undefined), step(u"B"_s, false, u"quiet hours"_s)}
            << u"A: does\nB: does (quiet hours)"_s;
        QTest::newRow("empty reason") << QJsonArray {step(u"C"_s, false, u""_s)} << u"C: does"_s;
        QTest::newRow("would run with a reason") << QJsonArray {step(u"D"_s, true, u"r"_s)} << u"D: does"_s;
    }

    void planText()
    {
        QFETCH(QJsonArray, steps);
        QFETCH(QString, plan);
        // Decoded from JSON instead of filled in by hand, so a missing reason reaches planText()
        // the way an answer from the service would bring it.
        const auto result = json::decode<SelfClient::LifeScriptDryRunResult>(QJsonObject {
            {u"event"_s, QJsonObject {{u"kind"_s, u"manual"_s}}}, {u"steps"_s, steps}, {u"script_count"_s, 1}});
        QVERIFY(result);
        QCOMPARE(SelfLifeScriptsSection::planText(*result), plan);
    }

    void insightRows_data()
    {
        QTest::addColumn<QJsonValue>("episodes");
        QTest::addColumn<bool>("episodeLine");
        // A count of 0 is a value and gets its line; a missing count gets none.
        QTest::newRow("no count") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("count 0") << QJsonValue(0) << true;
    }

    void insightRows()
    {
        QFETCH(QJsonValue, episodes);
        QFETCH(bool, episodeLine);
        SectionRig rig;
        QJsonArray goals;
        // Six goals, numbered by the size of the array before each one is added. The section lists
        // four of them and the discussion text takes the first three.
        for (const QString &signal : {u"active"_s, u"quiet"_s, u"odd"_s, u"active"_s, u"quiet"_s, u"active"_s})
            goals.append(
                QJsonObject {{u"goal"_s, u"Goal "_s + QString::number(goals.size() + 1)}, {u"signal"_s, signal}});
        QJsonObject insight {
            {u"week_start"_s, u"a"_s}, {u"week_end"_s, u"b"_s}, {u"summary"_s, u"Busy week"_s}, {u"goals"_s, goals}};
        if (!episodes.isUndefined())
            insight.insert(u"episode_count"_s, episodes);
        rig.service.addRoute("GET", u"/self/insights/weekly"_s, FakeResponse::json(200, insight));
        QString discussed;
        SelfInsightSection section(rig.session(), [&discussed](const QString &text) { discussed = text; }, {});
        runTask(section.load());
        const QStringList texts = shownTexts(section);
        const QString zero = AppLanguageStore::fillPlaceholders(uitext::t(u"self.insight.episodes"), {u"0"_s});
        QCOMPARE(texts.contains(zero), episodeLine);
        QCOMPARE(texts.filter(u"Goal "_s).size(), 4);
        // "odd" is no known signal and is shown as having no data. In the discussion text below it
        // stays as the service sent it.
        QVERIFY(texts.contains(uitext::t(u"self.insight.signalNoData")));
        named<QPushButton>(section, u"self-insight-discuss"_s)->click();
        QCOMPARE(discussed,
            uitext::t(u"self.insight.discussPrefill")
                + u"\n\nBusy week\n\n• Goal 1 (active)\n• Goal 2 (quiet)\n• Goal 3 (odd)"_s);
    }

    void insightFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        // The body decides which message a 403 gets: the setting's name within the text, in upper
        // or lower case, gives the cloud sync message.
        QTest::newRow("cloud sync off") << QByteArray("SELF_CLOUD_SYNC is off")
                                        << uitext::t(u"self.insight.cloudSyncRequired");
        QTest::newRow("mixed case") << QByteArray("needs Self_Cloud_Sync")
                                    << uitext::t(u"self.insight.cloudSyncRequired");
        QTest::newRow("other") << QByteArray("boom") << uitext::t(u"self.insight.loadFailed");
    }

    void insightFailures()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        SectionRig rig;
        rig.service.addRoute("GET", u"/self/insights/weekly"_s, FakeResponse::raw(403, body));
        SelfInsightSection section(rig.session(), {}, {});
        runTask(section.load());
        // The whole list is compared, so the message must be the only label with text showing, and
        // the raw body cannot appear beside it.
        QCOMPARE(shownTexts(section), QStringList {shown});
    }

    void blankInsightHidesTheGlance()
    {
        SectionRig rig;
        QString summary = u"Full week"_s;
        rig.service.setHandler("GET", u"/self/insights/weekly"_s, [&summary](const RecordedRequest &) {
            return FakeResponse::json(
                200, QJsonObject {{u"week_start"_s, u"a"_s}, {u"week_end"_s, u"b"_s}, {u"summary"_s, summary}});
        });
        int bumps = 0;
        SelfInsightSection section(rig.session(), {}, [&bumps] { ++bumps; });
        runTask(section.load());
        QCOMPARE(SelfMenuGlance::insight().snippet(), std::optional(u"Full week"_s));
        summary = u" \n "_s;
        runTask(section.load());
        // The section keeps the blank summary as it came, while the menu glance treats whitespace
        // as nothing to show. The callback runs once for each of the two loads.
        QCOMPARE(section.insight().value().summary, summary);
        QCOMPARE(SelfMenuGlance::insight().snippet(), std::nullopt);
        QCOMPARE(bumps, 2);
    }

    void personaButtons()
    {
        SectionRig rig;
        SelfPersonaStore store(rig.home.filePath(u"personas.json"_s));
        SelfPersonaView view(store, rig.session(), nullptr, {});
        auto *add = named<QPushButton>(view, u"self-persona-add"_s);
        QVERIFY(add->isEnabled());
        QVERIFY(!named<QPushButton>(view, u"self-persona-evolve-now"_s)->isVisibleTo(&view));
        // The built-in one alone: no delete.
        view.openEditor(store.activePersona());
        QVERIFY(!view.editor()->findChild<QPushButton *>(u"self-persona-delete"_s));
        // With the persona that is there from the start this makes five, at which point no more
        // can be added.
        for (int i = 0; i < 4; ++i)
            store.upsert(SelfPersonaStore::createBlank());
        QVERIFY(!add->isEnabled());
        // The first persona cannot be deleted even when others exist; the one at index 2 can.
        // editor() is read again after each openEditor() to get the current sheet.
        view.openEditor(store.personas().at(0));
        QVERIFY(!view.editor()->findChild<QPushButton *>(u"self-persona-delete"_s));
        view.openEditor(store.personas().at(2));
        QVERIFY(view.editor()->findChild<QPushButton *>(u"self-persona-delete"_s));
    }

    void evolveOnlyWhileEvolutionIsOn()
    {
        SectionRig rig;
        const QJsonObject persona {{u"bio"_s, u"b"_s}, {u"roles"_s, QJsonArray()}, {u"goals"_s, QJsonArray()},
            {u"values"_s, QJsonArray()}, {u"locale"_s, u"en"_s}, {u"updated_at"_s, u"u"_s}};
        rig.service.addRoute("POST", u"/self/persona/evolve"_s, FakeResponse::json(200, persona));
        rig.service.addRoute("GET", u"/self/persona"_s, FakeResponse::json(200, persona));
        SelfPersonaStore store(rig.home.filePath(u"personas.json"_s));
        SelfPersonaView view(store, rig.session(), nullptr, {});
        auto *evolveNow = named<QPushButton>(view, u"self-persona-evolve-now"_s);
        named<QCheckBox>(view, u"self-persona-evolution"_s)->click();
        QVERIFY(store.evolutionEnabled());
        QVERIFY(evolveNow->isVisibleTo(&view));
        runTask(view.evolveNow());
        QCOMPARE(rig.service.count("POST", u"/self/persona/evolve"_s), 1);
        QCOMPARE(rig.service.count("GET", u"/self/persona"_s), 1);
        QVERIFY(evolveNow->isEnabled());
        named<QCheckBox>(view, u"self-persona-evolution"_s)->click();
        QVERIFY(!evolveNow->isVisibleTo(&view));
    }

    // A failed request reads as a sentence of the UI language; the service's body (which may
    // echo what was sent) never shows.
    void failuresShowAPlainMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("key");
        // 404 and 501 share a message, since either way the service does not offer the request.
        // The last row has status 200 and valid JSON but not the fields of a brief, so it is the
        // decoding that fails and not the request.
        QTest::newRow("no route") << 404 << QByteArray(R"({"error":"no route"})") << u"self.error.notOffered"_s;
        QTest::newRow("not implemented") << 501 << QByteArray("not here") << u"self.error.notOffered"_s;
        QTest::newRow("server fault") << 500 << QByteArray("stack: secret words") << u"request.error.serviceFault"_s;
        QTest::newRow("busy") << 503 << QByteArray("down for a while") << u"request.error.busy"_s;
        QTest::newRow("signed out") << 401 << QByteArray("token bad") << u"self.error.unauthorized"_s;
        QTest::newRow("unreadable answer") << 200 << QByteArray(R"({"title": 7})") << u"compose.error.unreadable"_s;
    }

    void failuresShowAPlainMessage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, key);
        SectionRig rig;
        rig.service.addRoute("POST", u"/self/brief/daily"_s, FakeResponse::raw(status, body));
        SelfBriefTemplateView view(rig.session(), nullptr);
        runTask(view.runDaily());
        QCOMPARE(view.errorMessage(),
            std::optional(AppLanguageStore::fillPlaceholders(uitext::t(key), {QString::number(status)})));
        QVERIFY(!shownTexts(view).join(u'\n').contains(QString::fromUtf8(body)));
    }

    // Cluster headers count in the language's plural forms.
    void clusterHeadersCountInPluralForms_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("header");
        QTest::newRow("en one") << int(AppLanguage::En) << 1 << u"Today · 1 episode"_s;
        QTest::newRow("en many") << int(AppLanguage::En) << 3 << u"Today · 3 episodes"_s;
        // Russian picks the form from the last digits: 21 ends in 1 and takes the singular, 3
        // takes the few form, and 11 is an exception that takes the many form although it also
        // ends in 1.
        QTest::newRow("ru one") << int(AppLanguage::Ru) << 21 << u"Today · 21 эпизод"_s;
        QTest::newRow("ru few") << int(AppLanguage::Ru) << 3 << u"Today · 3 эпизода"_s;
        QTest::newRow("ru many") << int(AppLanguage::Ru) << 11 << u"Today · 11 эпизодов"_s;
    }

    void clusterHeadersCountInPluralForms()
    {
        QFETCH(int, language);
        QFETCH(int, count);
        QFETCH(QString, header);
        AppLanguageStore::shared().setLanguage(AppLanguage(language), false);
        EpisodeDayCluster cluster {u"d"_s, u"Today"_s, QList<SelfClient::Episode>(count)};
        const QString shown = SelfEpisodesSection::clusterHeader(cluster);
        // Put back before the comparison, because a failing QCOMPARE leaves the function at once
        // and later tests would run in the wrong language.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        QCOMPARE(shown, header);
    }

    // The pushes that go wrong are said; an unreadable import still pushes the list.
    void personaPushesAndImport()
    {
        SectionRig rig;
        rig.service.addRoute("PUT", u"/self/persona"_s, FakeResponse::raw(503, "down"));
        SelfPersonaStore store(rig.home.filePath(u"personas.json"_s));
        const QString junk = rig.home.filePath(u"junk.json"_s);
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Valid JSON without a persona's fields, so the import fails on its content and not on the
        // syntax.
        file.write("{\"not\": \"a persona\"}");
        file.close();
        SelfPersonaView view(store, rig.session(), nullptr, {});
        runTask(view.importFile(junk));
        QCOMPARE(store.personas().size(), 1);
        QCOMPARE(rig.service.count("PUT", u"/self/persona"_s), 1);
        QVERIFY(view.error().has_value());
        runTask(view.saveCloud());
        // The outer sentence has a placeholder that takes the reason, itself a translated text:
        // 503 gives the busy message.
        QCOMPARE(*view.error(),
            AppLanguageStore::fillPlaceholders(
                uitext::t(u"self.persona.pushFailed"), {uitext::t(u"request.error.busy")}));
        // A failed push leaves the store marked as changed, so the list is not taken for saved.
        QVERIFY(store.dirty());
    }

    void previewSpeaks_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("bio");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("the prompt") << u"Be brief."_s << u"A bio"_s << QStringList {u"Be brief."_s};
        QTest::newRow("else the bio") << u""_s << u"  A bio\n"_s << QStringList {u"A bio"_s};
        QTest::newRow("else nothing") << u""_s << u" "_s << QStringList {};
    }

    void previewSpeaks()
    {
        QFETCH(QString, prompt);
        QFETCH(QString, bio);
        QFETCH(QStringList, said);
        auto synthesizer = std::make_shared<RecordingSynthesizer>();
        PersonaTTSPlayer player(synthesizer, [] { return u"en"_s; });
        SelfPersona persona = SelfPersonaStore::createBlank();
        persona.systemPrompt = prompt;
        persona.bio = bio;
        persona.voice = PersonaVoice::warm;
        player.preview(SelfPersonaEditorSheet::previewText(persona), persona.voice);
        QStringList texts;
        for (const SpeechSynthesizer::Utterance &utterance : synthesizer->said) {
            texts.append(utterance.text);
            // The warm voice is spoken at this rate; the voice is the one the synthesizer offers
            // for the language "en".
            QCOMPARE(utterance.rate, 0.48);
            QCOMPARE(utterance.voiceID, u"en-US/Alex"_s);
        }
        QCOMPARE(texts, said);
        QCOMPARE(player.speaking(), !said.isEmpty());
        // A blank preview while one plays stops it.
        player.preview(u" "_s, PersonaVoice::calm);
        // A stop is expected when something was playing; with nothing said there is nothing to
        // stop, and the count stays 0.
        QCOMPARE(synthesizer->stops, said.isEmpty() ? 0 : 1);
        QVERIFY(!player.speaking());
        // A preview is cut to 280 characters, so 300 go in and 280 are spoken.
        player.preview(QString(300, u'x'), PersonaVoice::calm);
        QCOMPARE(synthesizer->said.constLast().text.size(), 280);
    }
};

MURMELA_TEST_MAIN(TestSelfSectionViews)
#include "tst_selfsectionviews.moc"
