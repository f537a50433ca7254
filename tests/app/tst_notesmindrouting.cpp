/*
 * Drives saving a note and sending it to a notebook through the real notes window, with a fake
 * HTTP service scripted per test in place of the backend. Each test adds its routes first, then
 * opens a note, clicks Save and waits for the routing banner or for the end of the offer. The
 * checks read both ends: what the banner shows and which request bodies the service recorded. The
 * environment, the routing and the pending suggestions are process-wide, so init() sets them
 * before the window exists and cleanup() undoes them after it is gone.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include "app/mind/MindCaptureBridges.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ingest/MindRoutingService.h"
#include "notes/services/NotesAssistEnvironment.h"
#include "notes/ui/editor/MindRouting.h"
#include "notes/ui/editor/MindRoutingBanner.h"
#include "notes/ui/editor/MindRoutingPending.h"
#include "notes/ui/editor/NoteEditorView.h"
#include "support/FakeService.h"
#include "support/TestMain.h"
#include "NotesWindowRig.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// The application's routing, counting the offers that have ended.
class CountingRouting final : public MindRouting
{
public:
    std::unique_ptr<MindRouting> inner = MindCaptureBridges::notesRouting();
    int offersEnded = 0;

    // The note and its tags are taken by value, so they live in the coroutine's frame for as long
    // as the offer is suspended.
    QCoro::Task<void> maybeOffer(NoteItem note, QList<NoteTag> tags, QString baseURL, QString token) override
    {
        QCoro::Task<void> offering = inner->maybeOffer(std::move(note), std::move(tags), baseURL, token);
        co_await std::move(offering);
        // Reached only once the inner offer has run to its end, so a test that sees the count rise
        // knows no request of that offer is still to come.
        ++offersEnded;
    }
    QCoro::Task<QString> apply(QString noteID, QString notebookID, QString baseURL, QString token) override
    {
        // Not a coroutine itself: it hands on the inner task, and nothing is counted.
        return inner->apply(noteID, notebookID, baseURL, token);
    }
};

} // namespace

// From a note in the running notes window into Mind: the service suggests a notebook after a
// save, Send files the note there, and the banner says what became of it. A routing mode that
// cannot be read offers nothing and sends no body.
class TestNotesMindRouting : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_fake;
    std::unique_ptr<NotesWindowRig> m_rig;
    std::unique_ptr<MindRouting> m_previousRouting;

    // The editor of a new note, open in the window.
    NoteEditorView *openNote(const QString &body)
    {
        // The note goes in through the fixture rather than the window, so the store has to reload
        // before the note can be selected.
        const NoteItem note = m_rig->notes->note(QStringLiteral("Paper"), body);
        m_rig->view->store().reload();
        NotesWindowRig::settle();
        // QVERIFY returns without a value and cannot be used in this function; a null result tells
        // the caller, which checks it.
        if (!m_rig->view->applyNoteSelection(note.id))
            return nullptr;
        NotesWindowRig::settle();
        return m_rig->view->editor();
    }

private Q_SLOTS:
    void init()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        m_fake = std::make_unique<FakeService>();
        QVERIFY(m_fake->start());
        NotesAssistEnvironment environment;
        // The address is read after start() and captured as a string, so the lambda holds no
        // reference to the fake service.
        environment.apiBaseURL = [base = m_fake->baseUrl(QStringLiteral("/v1")).toString()] { return base; };
        environment.storedAccessToken = [] { return std::optional(QStringLiteral("tok")); };
        environment.isLoggedIn = [] { return true; };
        NotesAssistEnvironment::install(std::move(environment));
        // The tests script different preferences answers; one remembered from an earlier test
        // would decide the next one's outcome.
        MindRoutingService::resetCache();
        MindRoutingPending::shared().clear();
        // install() hands back the routing it replaces, which is kept here for cleanup() to
        // restore.
        m_previousRouting = MindRouting::install(MindCaptureBridges::notesRouting());

        m_rig = std::make_unique<NotesWindowRig>();
    }

    void cleanup()
    {
        // The window goes first, while the routing, the environment and the service it may still
        // use exist.
        m_rig.reset();
        // The returned routing is dropped and so destroyed, which ends the life of any
        // CountingRouting a test has installed.
        MindRouting::install(std::move(m_previousRouting));
        NotesAssistEnvironment::install({});
        MindRoutingPending::shared().clear();
        m_fake.reset();
    }

    void aNoteReachesMindFromItsSuggestion()
    {
        m_fake->addRoute("GET", QStringLiteral("/v1/sync/preferences"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("mind_auto_routing"), QStringLiteral("preview")}}));
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/route/preview"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("ingest_preview"), true},
                    {QStringLiteral("notebook_id"), QStringLiteral("n2")},
                    {QStringLiteral("notebook_title"), QStringLiteral("Work")}, {QStringLiteral("confidence"), 0.9},
                    {QStringLiteral("matched_by"), QStringLiteral("rule")}}));
        // Status 201 is what sets this apart from the refused case, where the same empty body
        // comes with 200.
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/route/apply"), FakeResponse::json(201, QJsonObject {}));
        NoteEditorView *editor = openNote(QStringLiteral("Notes about the paper"));
        QVERIFY(editor);
        MindRoutingBanner *banner = editor->routingBanner();
        QVERIFY(!banner->isVisible());

        QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("notes.editor.save")), Qt::LeftButton);
        QTRY_VERIFY(banner->isVisible());
        QCOMPARE(
            banner->findChild<QLabel *>(QStringLiteral("notes.mindRoute.notebook"))->text(), QStringLiteral("Work"));
        const QJsonObject offered
            = m_fake->requests("POST", QStringLiteral("/v1/mind/route/preview")).value(0).jsonBody();
        QCOMPARE(offered.value(QStringLiteral("text")).toString(), QStringLiteral("Notes about the paper"));

        QTest::mouseClick(banner->findChild<QPushButton *>(QStringLiteral("notes.mindRoute.apply")), Qt::LeftButton);
        // The name comes from the preview's notebook_title; the English wording relies on the
        // language set in init().
        QTRY_COMPARE(banner->doneText(), QStringLiteral("Sent to Work."));
        QVERIFY(banner->findChild<QLabel *>(QStringLiteral("notes.mindRoute.done"))->isVisible());
        const QJsonObject applied
            = m_fake->requests("POST", QStringLiteral("/v1/mind/route/apply")).value(0).jsonBody();
        // The id travels round: "n2" arrives in the preview answer and must come back unchanged in
        // the apply request.
        QCOMPARE(applied.value(QStringLiteral("notebook_id")).toString(), QStringLiteral("n2"));
        QCOMPARE(applied.value(QStringLiteral("note_id")).toString(), editor->note().id);
    }

    // The service that does not take the note leaves the suggestion with the error and a retry.
    void aRefusedNoteKeepsItsSuggestion()
    {
        // The answer is readable but names no mode, and the suggestion is still expected; only a
        // failed read holds it back.
        m_fake->addRoute("GET", QStringLiteral("/v1/sync/preferences"), FakeResponse::json(200, QJsonObject {}));
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/route/preview"),
            FakeResponse::json(200,
                QJsonObject {
                    {QStringLiteral("ingest_preview"), true}, {QStringLiteral("notebook_id"), QStringLiteral("n2")}}));
        // A 200 does not count as the note being taken: the banner must report it as not sent.
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/route/apply"), FakeResponse::json(200, QJsonObject {}));
        NoteEditorView *editor = openNote(QStringLiteral("Another note"));
        QVERIFY(editor);
        MindRoutingBanner *banner = editor->routingBanner();
        QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("notes.editor.save")), Qt::LeftButton);
        QTRY_VERIFY(banner->isVisible());
        QTest::mouseClick(banner->findChild<QPushButton *>(QStringLiteral("notes.mindRoute.apply")), Qt::LeftButton);
        QTRY_COMPARE(banner->applyError(), std::optional(AppLanguageStore::shared().t(u"notes.mindRouteNotSent")));
        QVERIFY(banner->suggestion());
        QVERIFY(banner->doneText().isEmpty());
    }

    // Fail closed: a preference that cannot be read sends no note body and shows no banner.
    void anUnreadableModeSendsNoBody()
    {
        m_fake->addRoute("GET", QStringLiteral("/v1/sync/preferences"), FakeResponse::hungUp());
        auto counting = std::make_unique<CountingRouting>();
        // The plain pointer is taken before ownership moves to install(), and is valid until
        // cleanup() swaps the routing back.
        CountingRouting *routing = counting.get();
        MindRouting::install(std::move(counting));
        NoteEditorView *editor = openNote(QStringLiteral("Private words"));
        QVERIFY(editor);
        QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("notes.editor.save")), Qt::LeftButton);
        // An absence cannot be waited for, so the test waits for the offer to end; checking for
        // zero previews right after the click would pass too early.
        QTRY_COMPARE(routing->offersEnded, 1);
        // Shows that the offer got as far as asking for the mode; more than one attempt is
        // allowed.
        QVERIFY(m_fake->count("GET", QStringLiteral("/v1/sync/preferences")) >= 1);
        QCOMPARE(m_fake->count("POST", QStringLiteral("/v1/mind/route/preview")), 0);
        QVERIFY(!editor->routingBanner()->isVisible());
    }
};

MURMELA_TEST_MAIN(TestNotesMindRouting)
#include "tst_notesmindrouting.moc"
