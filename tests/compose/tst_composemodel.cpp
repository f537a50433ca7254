/*
 * Exercises ComposeModel from end to end: the form kept by ComposeDraftController, requests
 * answered by a FakeService, and an Environment whose session, clipboard and URL opener belong to
 * the fixture. A generation stores the form, posts it trimmed, shows the result and then fetches
 * the history; a reload fetches persona and history. The tests pin down what survives when one of
 * these steps fails, and which sentence the user then sees. Others follow the form to disk, where
 * a fresh UserDefaults or the file itself is read, so that values held only in memory do not
 * count. Answers on one path are served in the order they were queued.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "base/Coro.h"
#include "base/Paths.h"
#include "base/UserDefaults.h"
#include "compose/window/ComposeModel.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "compose/window/ComposeDraftController.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "support/FakeService.h"
#include "support/HeldDefaultsWrites.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::runTask;

namespace {

const QString kComposePath = u"/v1/self/compose"_s;
const QString kHistoryPath = u"/v1/self/compose/history"_s;
const QString kPersonaPath = u"/v1/self/persona"_s;

// Intent and profile differ from those in reply(), so a test can tell a restored entry from a
// fresh generation.
QJsonObject historyItem(const QString &id, const QString &draft)
{
    return {{u"id"_s, id}, {u"intent"_s, u"rewrite"_s}, {u"profile"_s, u"work"_s}, {u"instruction"_s, u"Shorter"_s},
        {u"draft"_s, draft}, {u"created_at"_s, u"2026-12-01T10:00:00Z"_s}};
}

// The persona document as the assistant's service answers it.
QJsonObject persona(const QString &bio)
{
    return {{u"bio"_s, bio}, {u"roles"_s, QJsonArray {}}, {u"goals"_s, QJsonArray {}}, {u"values"_s, QJsonArray {}},
        {u"locale"_s, u"en"_s}, {u"updated_at"_s, u"2026-12-01T10:00:00Z"_s}};
}

// The smallest answer the model accepts as a result: a draft with its intent and profile, without
// citations or a disclaimer.
QJsonObject reply(const QString &draft)
{
    return {{u"draft"_s, draft}, {u"intent"_s, u"reply"_s}, {u"profile"_s, u"email"_s}};
}

// The form's text as the defaults file holds it; empty when it holds none.
QString textOnDisk()
{
    // Reads the file itself instead of asking UserDefaults for the value, because the test that
    // holds writes back must see what has truly been written.
    QFile file(Paths::userDefaultsFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return UserDefaults::decodeFile(file.readAll()).values.value(u"compose.draft.text"_s).toString();
}

} // namespace

class TestComposeModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The home comes first, so that the settings and the draft controller made below start
        // without a stored draft. The registry comes before the controller, which keeps reporting
        // to it.
        m_home = std::make_unique<test::TempHome>();
        // Fixes the language in which the expected sentences are looked up.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_registry = std::make_unique<DirtyStateRegistry>();
        m_draft = std::make_unique<ComposeDraftController>(*m_registry);
        m_signedIn = true;
        m_clipboardTakes = true;
        // One fixture object serves all tests, so what an earlier test copied or opened has to be
        // cleared by hand.
        m_copied.clear();
        m_opened.clear();
    }
    void cleanup()
    {
        // Takes things down in the reverse order of init, with the controller going before the
        // registry it was given.
        m_draft.reset();
        m_registry.reset();
        m_service.reset();
        m_home.reset();
    }

    void signedOutMakesNoRequest()
    {
        m_signedIn = false;
        ComposeModel model(*m_draft, std::nullopt, environment());
        // The model counts as loading from its construction, before any reload was asked for, and
        // a reload without a session must still end that state.
        QVERIFY(model.loading());
        runTask(model.reload());
        QVERIFY(!model.loading());
        // Without a session the call simply ends; a busy mark left behind would block the form for
        // good.
        runTask(model.generate());
        QVERIFY(!model.busy());
        QVERIFY(m_service->requests().isEmpty());
        // First use: a reply that waits for its thread.
        QCOMPARE(m_draft->draft().intent, u"reply"_s);
        QVERIFY(!model.canGenerate());
    }

    void reloadAppliesPersonaThenHistory()
    {
        // Three reloads, served in turn: both answer; the persona fails; the history fails.
        m_service->addRoute("GET", kPersonaPath, FakeResponse::json(200, persona(u"Warm and brief."_s)));
        m_service->addRoute("GET", kPersonaPath, FakeResponse::json(403, QJsonObject {{u"error"_s, u"no"_s}}));
        m_service->addRoute("GET", kPersonaPath, FakeResponse::json(200, persona(u"New bio."_s)));
        m_service->addRoute("GET", kHistoryPath,
            FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {historyItem(u"h1"_s, u"One"_s)}}}));
        // This empty list answers the second reload, whose persona fails. Were it applied, the
        // count below would drop to 0. It still has to be fetched, since the third reload relies
        // on the 500 being next in turn.
        m_service->addRoute("GET", kHistoryPath, FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {}}}));
        m_service->addRoute("GET", kHistoryPath, FakeResponse::raw(500, "<html/>"));
        ComposeModel model(*m_draft, std::nullopt, environment());
        runTask(model.reload());
        QCOMPARE(model.personaBio(), u"Warm and brief."_s);
        QCOMPARE(model.history().size(), 1);
        QVERIFY(!model.errorMessage());

        // A failed persona keeps the old list; a failed history keeps the new bio.
        runTask(model.reload());
        QCOMPARE(model.history().size(), 1);
        QCOMPARE(*model.errorMessage(), AppLanguageStore::shared().t(u"request.error.forbidden"));
        runTask(model.reload());
        // The persona is applied although the history fails after it and an error is shown.
        QCOMPARE(model.personaBio(), u"New bio."_s);
        QCOMPARE(model.history().size(), 1);
        // A failed status is told by its status, whatever page came with it.
        QCOMPARE(*model.errorMessage(),
            AppLanguageStore::fillPlaceholders(
                AppLanguageStore::shared().t(u"request.error.serviceFault"), {u"500"_s}));
        QVERIFY(!model.loading());
    }

    void aPrefillGoesInOnce()
    {
        const ComposeContextPrefill prefill
            = ComposeContextCapture::build(u"Make this friendlier"_s, ComposeContextSource::Clipboard);
        ComposeModel model(*m_draft, prefill, environment());
        // The prefill reaches the form through show(). Text from the clipboard gives a "rewrite"
        // with the matching instruction already filled in.
        model.show();
        QCOMPARE(model.prefillSource(), std::optional(ComposeContextSource::Clipboard));
        QCOMPARE(m_draft->draft().intent, u"rewrite"_s);
        QCOMPARE(m_draft->draft().text, u"Make this friendlier"_s);
        QCOMPARE(m_draft->draft().instruction, AppLanguageStore::shared().t(u"compose.prefillInstructionRewrite"));
        // The prefill counts as an unsaved change, just as if it had been typed.
        QCOMPARE(m_registry->dirtyState(NavigationSection::Compose), DirtyState::dirty());
        QVERIFY(model.canGenerate());
        QVERIFY(model.needsText());

        ComposeDraft edited = m_draft->draft();
        edited.text = u"Changed"_s;
        model.edit(edited);
        // Showing the window again must not put the prefill back over the user's edit.
        model.show();
        QCOMPARE(m_draft->draft().text, u"Changed"_s);
    }

    // The form's write held at the disk: the click returns with the model busy, and the request
    // goes only once the form is on disk, so that a process killed while the service writes
    // keeps what was sent.
    void generateSendsOnceTheFormIsOnDisk()
    {
        m_draft->setDraft({u"rewrite"_s, u"work"_s, u"Shorter"_s, QString(), u"Hello all"_s});
        m_service->addRoute("POST", kComposePath, FakeResponse::json(200, reply(u"Hi all"_s)));
        m_service->addRoute("GET", kHistoryPath, FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {}}}));
        ComposeModel model(*m_draft, std::nullopt, environment());
        // Gets one entry for each generation request, holding what the file contained when the
        // request arrived. The history request that follows is left out by the check on method and
        // path.
        QStringList onDiskAtRequest;
        connect(m_service.get(), &FakeService::requestReceived, &model, [&](const test::RecordedRequest &request) {
            if (request.method == "POST" && request.path == kComposePath)
                onDiskAtRequest.append(textOnDisk());
        });
        // Wrapped in an optional so that the hold can be ended before the results are checked;
        // in_place builds it without a move.
        std::optional<test::HeldDefaultsWrites> held(std::in_place);
        // Detached, because runTask would wait for a task that cannot end while the write is held.
        detach(model.generate(), u"generate"_s);
        QTRY_VERIFY(model.busy());
        // Wait until a write has actually reached the hold; before that, an empty file would prove
        // nothing.
        QTRY_VERIFY(held->entered() >= 1);
        QVERIFY(textOnDisk().isEmpty());
        held->release();
        QTRY_VERIFY(!model.busy());
        held.reset();
        // A request sent too early would have recorded an empty string, and a second one would
        // have added another entry.
        QCOMPARE(onDiskAtRequest, QStringList {u"Hello all"_s});
        QCOMPARE(model.draft()->draft, u"Hi all"_s);
    }

    void generateSendsTheTrimmedFormAndKeepsTheDraftWhenTheHistoryFails()
    {
        ComposeDraft form {u"rewrite"_s, u"work"_s, u"  Shorter \n"_s, u"\n old thread "_s, u" Hello all "_s};
        m_draft->setDraft(form);
        // The first generation gets the draft, the second the 500, and the history answers 503
        // after the first.
        m_service->addRoute("POST", kComposePath, FakeResponse::json(200, reply(u"Hi all"_s)));
        m_service->addRoute(
            "POST", kComposePath, FakeResponse::json(500, QJsonObject {{u"message"_s, u"Try later"_s}}));
        m_service->addRoute("GET", kHistoryPath, FakeResponse::raw(503, "{}", "application/json"));
        ComposeModel model(*m_draft, std::nullopt, environment());
        runTask(model.generate());
        const auto sent = m_service->requests("POST", kComposePath);
        QCOMPARE(sent.size(), 1);
        // Spaces and line breaks around each text are gone, so "  Shorter \n" is sent as
        // "Shorter". The locale is not part of the form; it comes from the environment's
        // localeCode.
        QCOMPARE(sent.at(0).jsonBody(),
            (QJsonObject {{u"intent"_s, u"rewrite"_s}, {u"profile"_s, u"work"_s}, {u"instruction"_s, u"Shorter"_s},
                {u"thread"_s, u"old thread"_s}, {u"text"_s, u"Hello all"_s}, {u"locale"_s, u"en"_s}}));
        QCOMPARE(model.draft()->draft, u"Hi all"_s);
        // The history's failure is reported, but it does not undo the generation that came before
        // it.
        QVERIFY(model.errorMessage());
        QVERIFY(!model.busy());

        // A failed generation leaves the shown result as it was.
        runTask(model.generate());
        QCOMPARE(model.draft()->draft, u"Hi all"_s);
        QCOMPARE(*model.errorMessage(),
            AppLanguageStore::fillPlaceholders(
                AppLanguageStore::shared().t(u"request.error.serviceFault"), {u"500"_s}));
    }

    void copyRestoreAndDelete()
    {
        m_service->addRoute("POST", kComposePath, FakeResponse::json(200, reply(u"Sure, Friday works."_s)));
        // The id "h1" appears twice on purpose, to show what deleting by id does to the list.
        m_service->addRoute("GET", kHistoryPath,
            FakeResponse::json(200,
                QJsonObject {{u"items"_s,
                    QJsonArray {historyItem(u"h1"_s, u"One"_s), historyItem(u"h2"_s, u"Two"_s),
                        historyItem(u"h1"_s, u"Again"_s)}}}));
        m_service->addRoute("DELETE", kHistoryPath + u"/*"_s, FakeResponse::raw(204, {}));
        m_service->addRoute(
            "DELETE", kHistoryPath + u"/*"_s, FakeResponse::json(404, QJsonObject {{u"error"_s, u"gone"_s}}));
        m_draft->setDraft({u"reply"_s, u"email"_s, {}, u"From: Ana <ana@example.org>\nSubject: Friday"_s, {}});
        ComposeModel model(*m_draft, std::nullopt, environment());
        // This also fills the history used below, without a reload.
        runTask(model.generate());
        // A clipboard that does not read the draft back is not called copied.
        m_clipboardTakes = false;
        model.copyDraft();
        QVERIFY(!model.copied());
        m_clipboardTakes = true;
        model.copyDraft();
        // The text was handed over on both attempts; only the second was confirmed and counts as
        // copied.
        QCOMPARE(m_copied, (QStringList {u"Sure, Friday works."_s, u"Sure, Friday works."_s}));
        QVERIFY(model.copied());
        model.openMailto();
        QCOMPARE(m_opened.size(), 1);
        // The address and subject come from the thread's header lines: "Friday" becomes "Re:
        // Friday", with spaces written as %20, and the generated draft is the body.
        QCOMPARE(m_opened.at(0).toEncoded(),
            QByteArray("mailto:ana@example.org?subject=Re:%20Friday&body=Sure,%20Friday%20works."));

        model.restoreHistory(model.history().at(1));
        // The copied mark belonged to the draft that was just replaced.
        QVERIFY(!model.copied());
        QCOMPARE(model.draft()->draft, u"Two"_s);
        // The form takes intent, profile and instruction from the entry. Thread and text become
        // empty, since the entry has neither, and so the old thread does not linger beside another
        // draft.
        QCOMPARE(m_draft->draft(), (ComposeDraft {u"rewrite"_s, u"work"_s, u"Shorter"_s, {}, {}}));

        runTask(model.deleteHistory(u"h1"_s));
        // Both entries called "h1" are gone, so three become one.
        QCOMPARE(model.history().size(), 1);
        QCOMPARE(model.history().at(0).id, u"h2"_s);
        runTask(model.deleteHistory(u"h2"_s));
        // The service refused this deletion, so the entry stays in the list.
        QCOMPARE(model.history().size(), 1);
        QCOMPARE(*model.errorMessage(), AppLanguageStore::shared().t(u"self.error.notOffered"));
    }

    // Whatever the service says in a refusal, the sidebar shows one plain sentence of the
    // application's own, and the log the status alone.
    void errorRepliesReadAsPlainSentences_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("sentence");
        // Twenty characters repeated 10000 times, with a right-to-left override, a bell and a
        // terminal escape among them: text that would garble the sidebar or a terminal if it were
        // passed on.
        const QString hostile = u"\u202Etoken expired\a\x1b[2J\n"_s.repeated(10000);
        const auto refusal = [](const QString &text) {
            return QJsonDocument(QJsonObject {{u"error"_s, text}}).toJson(QJsonDocument::Compact);
        };
        // The sentence's key, and after "|" the status that fills its place.
        QTest::newRow("500 with 200 KB of controls and overrides")
            << 500 << refusal(hostile) << u"request.error.serviceFault|500"_s;
        QTest::newRow("401 in the service's words")
            << 401 << refusal(u"token expired"_s) << u"compose.error.unauthorized"_s;
        QTest::newRow("403 with a message")
            << 403 << QByteArray(R"({"message":"Forbidden for you"})") << u"request.error.forbidden"_s;
        QTest::newRow("404") << 404 << refusal(u"no such route"_s) << u"self.error.notOffered"_s;
        // The same status as the 403 above gives another sentence: the body may help to choose the
        // wording, but its own words are not shown.
        QTest::newRow("compose turned off")
            << 403 << refusal(u"Compose disabled for this account"_s) << u"self.error.disabledHint"_s;
        QTest::newRow("500 that is not JSON")
            << 500 << QByteArray("<html>oops</html>") << u"request.error.serviceFault|500"_s;
        QTest::newRow("an empty refusal") << 502 << refusal(QString()) << u"request.error.serviceFault|502"_s;
    }
    void errorRepliesReadAsPlainSentences()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, sentence);
        // The intent "compose" needs only an instruction, so the request goes out with thread and
        // text empty.
        m_draft->setDraft({u"compose"_s, u"work"_s, u"A note for the team"_s, {}, {}});
        m_service->addRoute("POST", kComposePath, FakeResponse::raw(status, body, "application/json"));
        ComposeModel model(*m_draft, std::nullopt, environment());
        runTask(model.generate());
        // For "request.error.serviceFault|500" this gives the key and a list holding "500";
        // without a bar the list is empty and nothing is filled in.
        const QStringList parts = sentence.split(u'|');
        QCOMPARE(model.errorMessage(),
            std::optional(
                AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(parts.first()), parts.mid(1))));
        const QString logged = test::loggedText();
        // Shows first that the failure was logged at all, since the absence of the service's words
        // would mean nothing in an empty log.
        QVERIFY(logged.contains(u"Compose generation failed: "_s));
        QVERIFY(
            !logged.contains(u"token expired"_s) && !logged.contains(u"Forbidden"_s) && !logged.contains(u"route"_s));
    }

    // The result goes to the mail application only as a reply to the thread it was written for.
    void aDraftGoesOnlyToItsOwnThread()
    {
        m_service->addRoute("POST", kComposePath, FakeResponse::json(200, reply(u"Sure, Friday works."_s)));
        m_service->addRoute("POST", kComposePath, FakeResponse::json(500, QJsonObject {{u"error"_s, u"busy"_s}}));
        m_service->addRoute("GET", kHistoryPath, FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {}}}));
        const QString ana = u"From: Ana <ana@example.org>\nSubject: Friday"_s;
        m_draft->setDraft({u"reply"_s, u"email"_s, {}, ana, {}});
        ComposeModel model(*m_draft, std::nullopt, environment());
        runTask(model.generate());
        // The offer and the address are separate: below, the offer stays while the address goes
        // away.
        QVERIFY(model.mailtoURL() && model.offersMail());

        // Another thread, then a failed generation for it: the old draft stays, but not for Bo.
        ComposeDraft form = m_draft->draft();
        form.thread = u"From: Bo <bo@example.org>\nSubject: Lunch"_s;
        model.edit(form);
        // Takes the 500 from the queue, so the result on screen is still the one written for Ana.
        runTask(model.generate());
        QVERIFY(model.errorMessage());
        QCOMPARE(model.draft()->draft, u"Sure, Friday works."_s);
        // Without this the reply meant for Ana would open addressed to Bo.
        QVERIFY(!model.mailtoURL());
        QVERIFY(model.offersMail());
        model.openMailto();
        QVERIFY(m_opened.isEmpty());

        // Back on Ana's thread, the draft is hers again.
        form.thread = ana + u"\n"_s;
        // The added line break does not make it another thread: the form's thread is matched
        // without regard to space at its end.
        model.edit(form);
        model.openMailto();
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.constFirst().path(), u"ana@example.org"_s);
    }

    // Edits made before the window closed come back at the next opening: they are stored when
    // it closes and before the new one restores.
    void anEditSurvivesClosingTheWindow()
    {
        {
            // The inner block destroys the first model before the second is built, as when one
            // window closes and another opens.
            ComposeModel first(*m_draft, std::nullopt, environment());
            first.show();
            first.edit({u"reply"_s, u"email"_s, u"Decline politely"_s, u"Can you come?"_s, {}});
            // The test does not wait between the edit and this call, so the store cannot be left
            // to the pause that follows typing.
            first.windowClosed();
        }
        // Another process's view of the stored draft: what a restart would find.
        QCOMPARE(ComposeDraftController::storedDraft().instruction, u"Decline politely"_s);
        ComposeModel second(*m_draft, std::nullopt, environment());
        second.show();
        QCOMPARE(m_draft->draft().thread, u"Can you come?"_s);
        // What was restored is also the baseline, so a reopened form has nothing left to save.
        QCOMPARE(m_registry->dirtyState(NavigationSection::Compose), DirtyState::clean());
    }

    // The form reaches the disk a moment after an edit, and before a request leaves, so that a
    // process killed meanwhile comes back with what was typed and sent.
    void theFormIsStoredAMomentAfterAnEdit()
    {
        ComposeModel model(*m_draft, std::nullopt, environment());
        model.show();
        model.edit({u"compose"_s, u"work"_s, u"First words"_s, {}, {}});
        // A new UserDefaults is built on every try, so it reads what was stored and not values
        // already in memory. The macro keeps the event loop running, which a delayed store needs.
        QTRY_COMPARE(UserDefaults().stringValue(u"compose.draft.instruction"_s), u"First words"_s);
    }
    void theFormIsOnDiskBeforeTheRequestLeaves()
    {
        // Set before the model exists: no pause in typing stores it, only the send.
        m_draft->setDraft({u"compose"_s, u"work"_s, u"Tell the team about Monday"_s, {}, {}});
        // Filled while the service handles the request, before any answer exists; a form stored
        // only after the answer would leave it empty.
        QString storedAtSend;
        m_service->setHandler("POST", kComposePath, [&storedAtSend](const test::RecordedRequest &) {
            // What another process, or the next launch, reads now.
            storedAtSend = UserDefaults().stringValue(u"compose.draft.instruction"_s);
            return FakeResponse::json(200, reply(u"Team,"_s));
        });
        ComposeModel model(*m_draft, std::nullopt, environment());
        runTask(model.generate());
        QCOMPARE(storedAtSend, u"Tell the team about Monday"_s);
    }

    // A window closed while its generation runs: the answer is dropped, nothing is written.
    void aGenerationOutlivingItsWindowWritesNothing()
    {
        m_draft->setDraft({u"compose"_s, u"work"_s, u"A note for the team"_s, {}, {}});
        m_service->holdResponsesTo("POST", kComposePath);
        m_service->addRoute("POST", kComposePath, FakeResponse::json(200, reply(u"Team,"_s)));
        // A plain pointer, because the model has to be deleted in the middle of its own
        // generation.
        auto *model = new ComposeModel(*m_draft, std::nullopt, environment());
        bool finished = false;
        // Kept in a named variable: the coroutine reads its captures through the lambda object,
        // which has to live until the coroutine ends.
        auto run = [&]() -> QCoro::Task<void> {
            auto task = model->generate();
            co_await task;
            finished = true;
        };
        auto pending = run();
        // The request has arrived and its answer is held back, so the generation is certainly
        // waiting when the model goes away.
        QTRY_COMPARE(m_service->heldCount(), 1);
        delete model;
        m_service->releaseHeld();
        // The task must still run to its end without its model. A generation left suspended for
        // ever would keep this false until the wait runs out.
        QTRY_VERIFY(finished);
    }

private:
    ComposeModel::Environment environment()
    {
        ComposeModel::Environment environment;
        const QString base = m_service->baseUrl(u"/v1"_s).toString();
        // Reads m_signedIn at each call, so a test can sign out without building another
        // environment. The base address is captured by value, as the local variable is gone by
        // then.
        environment.session = [this, base]() -> QCoro::Task<std::optional<ComposeSession>> {
            if (!m_signedIn)
                co_return std::nullopt;
            co_return ComposeSession {base, u"tok"_s};
        };
        environment.isLoggedIn = [this] { return m_signedIn; };
        // Records the text whatever the outcome; the returned flag plays a clipboard that did or
        // did not take it.
        environment.copyText = [this](const QString &text) {
            m_copied.append(text);
            return m_clipboardTakes;
        };
        // Keeps the address for the test to inspect, so that no mail application is started.
        environment.openUrl = [this](const QUrl &url) { m_opened.append(url); };
        environment.localeCode = [] { return u"en"_s; };
        return environment;
    }

    // The order matters: members are destroyed from the last to the first, which gives the
    // controller, the registry, the service and the home the same order as in cleanup.
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<DirtyStateRegistry> m_registry;
    std::unique_ptr<ComposeDraftController> m_draft;
    bool m_signedIn = true;
    bool m_clipboardTakes = true;
    QStringList m_copied;
    QList<QUrl> m_opened;
};

MURMELA_TEST_GUILESS_MAIN(TestComposeModel)
#include "tst_composemodel.moc"
