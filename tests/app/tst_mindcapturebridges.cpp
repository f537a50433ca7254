/*
 * Drives the capture bridges end to end against a fake HTTP service, a temporary home and a quiet
 * notification center. The fixture installs a host, network state and outbox into the capture
 * pipeline before each test and takes them out again afterwards. Clipboard tests then read the
 * result from three places: the returned outcome, the request the service received and the entries
 * left in the outbox. Routing tests work through process-wide state instead, a cached mode and the
 * pending suggestions, so they reset both before they start.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>

#include "app/mind/MindCaptureBridges.h"
#include "base/Error.h"
#include "clipboard/ui/ClipboardMindNotebooks.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/NetworkMonitor.h"
#include "mind/capture/MindCaptureIngest.h"
#include "mind/stores/MindOutbox.h"
#include "mind/stores/MindStoreFile.h"
#include "notes/database/NotesDatabase.h"
#include "mind/ingest/MindRoutingService.h"
#include "notes/ui/editor/MindRouting.h"
#include "notes/ui/editor/MindRoutingPending.h"
#include "platform/UserNotificationCenter.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/UiText.h"
#include "../mind/TestMindHost.h"

using namespace murmela;
using namespace murmela::test;

namespace {

using murmela::test::t;

// Body of the 201 answer for a newly added source; only the notebook varies.
QJsonObject sourceJson(const QString &notebookID)
{
    return {{u"id"_qs, u"s1"_qs}, {u"notebook_id"_qs, notebookID}, {u"type"_qs, u"text"_qs}, {u"title"_qs, u"T"_qs},
        {u"status"_qs, u"ready"_qs}, {u"created_at"_qs, u"t"_qs}, {u"updated_at"_qs, u"t"_qs}};
}

QJsonObject notebookJson(const QString &id, const QString &title)
{
    return {{u"id"_qs, id}, {u"title"_qs, title}, {u"created_at"_qs, u"t"_qs}, {u"updated_at"_qs, u"t"_qs}};
}

// Drops notifications, so that a test run shows nothing on the desktop.
class QuietCenter final : public UserNotificationCenter
{
public:
    void add(const UserNotificationRequest &) override { }
};

} // namespace

// The clipboard's and the notes window's texts go through the capture pipeline: saved into the
// notebook picked, or kept in the Mind outbox, and only that is said.
class TestMindCaptureBridges : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeService> m_fake;
    std::unique_ptr<MindStoreWriter> m_writer;
    std::unique_ptr<MindOutbox> m_outbox;
    // Holds the shared notes database that init displaced until cleanup puts it back.
    std::unique_ptr<NotesDatabase> m_previousNotes;
    NetworkMonitor m_network;
    TestMindHost m_host;

    // Two notebooks in a fixed order, n1 "Inbox" before n2 "Work"; the picker test compares the
    // list in that order.
    void routeNotebooks()
    {
        m_fake->addRoute("GET", u"/v1/mind/notebooks"_qs,
            FakeResponse::json(200,
                QJsonObject {{u"items"_qs,
                    QJsonArray {notebookJson(u"n1"_qs, u"Inbox"_qs), notebookJson(u"n2"_qs, u"Work"_qs)}}}));
    }

    // Outbox writes go through the writer, so it is flushed before loading; otherwise an entry
    // still on its way to disk could be missed in the count.
    QList<MindOutboxEntry> queued()
    {
        m_writer->flush();
        return m_outbox->load();
    }

private Q_SLOTS:
    // Runs before each data row too, so every row starts with an outbox in a new home and a
    // waiting count of 1 can only come from that row.
    void init()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        m_home = std::make_unique<TempHome>();
        m_fake = std::make_unique<FakeService>();
        QVERIFY(m_fake->start());
        m_writer = std::make_unique<MindStoreWriter>();
        // The outbox borrows the writer through a raw pointer, so the writer has to live as long
        // as the outbox uses it.
        m_outbox = std::make_unique<MindOutbox>(m_home->filePath(u".murmela/mind_outbox.json"_qs), m_writer.get());
        m_previousNotes = NotesDatabase::replaceShared(std::make_unique<NotesDatabase>());
        m_host = TestMindHost();
        m_host.base = m_fake->baseUrl(u"/v1/"_qs).toString();
        // With the network reported as online, the outcomes below follow from the service's answer
        // and not from an offline state.
        m_network.pathUpdated(QNetworkInformation::Reachability::Online);
        MurmelaNotifier::setCenter(std::make_shared<QuietCenter>());
        // The pipeline gets plain pointers to members of this fixture, which is why cleanup
        // uninstalls them before anything else.
        MindCaptureIngest::install({&m_host, {}, &m_network, m_outbox.get(), {}});
    }

    void cleanup()
    {
        MindCaptureIngest::install({});
        MurmelaNotifier::setCenter(nullptr);
        NotesDatabase::replaceShared(std::move(m_previousNotes));
        // Pending writes have to land while the temporary home still exists, so the flush comes
        // before the reset.
        m_writer->flush();
        m_home.reset();
    }

    // A clipboard entry reaches the picked notebook; one that failed is kept in the outbox, and
    // the answer says what happened: waiting for the service, or held for the user with what to
    // do (refused, a sign-in, Mind may have it). Status 0 is a connection dropped after the read.
    void clipboardTextIsSavedOrQueued_data()
    {
        QTest::addColumn<int>("status");
        // Stored as int, with the enum cast on both sides of the comparison, so the enum needs no
        // metatype of its own.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("waiting");
        QTest::newRow("saved") << 201 << int(ClipboardMindOutcome::Saved) << QString() << 0;
        // 503 and 500 both leave one entry behind but differ in outcome: 503 is Queued and waits
        // for the service, while 500 is Held because the text may already have arrived.
        QTest::newRow("service busy: queued")
            << 503 << int(ClipboardMindOutcome::Queued) << t(u"mind.saveToMindQueued") << 1;
        QTest::newRow("refused") << 400 << int(ClipboardMindOutcome::Held) << t(u"mind.saveToMindRefused") << 1;
        QTest::newRow("sign-in refused") << 401 << int(ClipboardMindOutcome::Held) << t(u"mind.saveToMindSignIn") << 1;
        QTest::newRow("service fault: may have it")
            << 500 << int(ClipboardMindOutcome::Held) << t(u"mind.saveToMindInDoubt") << 1;
        QTest::newRow("dropped after the read: may have it")
            << 0 << int(ClipboardMindOutcome::Held) << t(u"mind.saveToMindInDoubt") << 1;
    }

    void clipboardTextIsSavedOrQueued()
    {
        QFETCH(int, status);
        routeNotebooks();
        // Every failing status carries the same error body, so only the status code can decide
        // between the outcomes.
        m_fake->addRoute("POST", u"/v1/mind/notebooks/n2/sources"_qs,
            status == 201     ? FakeResponse::json(201, sourceJson(u"n2"_qs))
                : status == 0 ? FakeResponse::hungUp()
                              : FakeResponse::json(status, QJsonObject {{u"error"_qs, u"busy"_qs}}));
        // The padding is there to be trimmed: "  copied words \n" must appear as "copied words"
        // both in the request and in the outbox entry.
        const ClipboardMindResult result
            = runTask(MindCaptureBridges::saveClipboardText(u"n2"_qs, u"  copied words \n"_qs));
        QTEST(int(result.outcome), "outcome");
        QTEST(result.notice, "notice");
        const auto sent = m_fake->requests("POST", u"/v1/mind/notebooks/n2/sources"_qs);
        // Exactly one request in every row, so a failure is not tried again within the same call.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().jsonBody().value(u"text"_qs).toString(), u"copied words"_qs);
        const QList<MindOutboxEntry> waiting = queued();
        // QTEST needs the exact type of the column, hence the cast of the list size to int.
        QTEST(int(waiting.size()), "waiting");
        if (!waiting.isEmpty()) {
            QCOMPARE(waiting.first().text, u"copied words"_qs);
            QCOMPARE(waiting.first().notebookID, std::optional<QString>(u"n2"_qs));
        }
    }

    // Nothing to save is no success.
    void blankClipboardTextIsNotClaimed()
    {
        // Whitespace alone counts as empty. The outcome is NotQueued, and the service sees no
        // request of any kind.
        QCOMPARE(runTask(MindCaptureBridges::saveClipboardText(u"n1"_qs, u" \n "_qs)).outcome,
            ClipboardMindOutcome::NotQueued);
        QCOMPARE(m_fake->requests().size(), 0);
    }

    // The clipboard's picker lists the account's notebooks from the service.
    void clipboardPickerListsTheNotebooks()
    {
        routeNotebooks();
        ClipboardMindNotebooks &notebooks = MindCaptureBridges::clipboardNotebooks();
        QVERIFY(notebooks.isAvailable());
        QVERIFY(notebooks.isSignedIn());
        const auto listed = runTask(notebooks.listNotebooks());
        QCOMPARE(listed, (QList<ClipboardMindNotebooks::Notebook> {{u"n1"_qs, u"Inbox"_qs}, {u"n2"_qs, u"Work"_qs}}));
        // The same object is asked again after the uninstall, so availability has to follow what
        // is installed now and not what was installed when the reference was obtained.
        MindCaptureIngest::install({});
        QVERIFY(!notebooks.isAvailable());
    }

    // The notes window's routing: a suggestion for a note is kept for its banner while the mode
    // is "preview"; Send files the note and says where; a refusal is an error, not a "sent".
    void aNoteIsSuggestedAndFiled()
    {
        // Both the cache and the pending suggestions outlive a single test; leftovers from an
        // earlier one could decide this result.
        MindRoutingService::resetCache();
        MindRoutingPending::shared().clear();
        const QString base = m_fake->baseUrl(u"/v1"_qs).toString();
        m_fake->addRoute("GET", u"/v1/sync/preferences"_qs,
            FakeResponse::json(200, QJsonObject {{u"mind_auto_routing"_qs, u"preview"_qs}}));
        m_fake->addRoute("POST", u"/v1/mind/route/preview"_qs,
            FakeResponse::json(200,
                QJsonObject {
                    {u"ingest_preview"_qs, true}, {u"notebook_id"_qs, u"n2"_qs}, {u"notebook_title"_qs, u"Work"_qs}}));
        // The two answers for this path are used in turn: the first apply gets 201 and succeeds,
        // the second gets 200 and must throw.
        m_fake->addRoute("POST", u"/v1/mind/route/apply"_qs, FakeResponse::json(201, QJsonObject {}));
        m_fake->addRoute("POST", u"/v1/mind/route/apply"_qs, FakeResponse::json(200, QJsonObject {}));
        NoteItem note;
        note.id = u"note-7"_qs;
        note.body = u"Notes about the paper"_qs;
        std::unique_ptr<MindRouting> routing = MindCaptureBridges::notesRouting();
        runTask(routing->maybeOffer(note, {}, base, u"tok"_qs));
        const auto pending = MindRoutingPending::shared().peek(note.id);
        QVERIFY(pending);
        QCOMPARE(pending->notebookTitle, u"Work"_qs);
        // The call passes only the id n2 and the apply answer is empty. The title "Work" in the
        // expected text appears in this test only in the preview answer.
        QCOMPARE(runTask(routing->apply(note.id, u"n2"_qs, base, u"tok"_qs)),
            AppLanguageStore::fillPlaceholders(t(u"notes.mindRouteSent"), {u"Work"_qs}));
        // Stays empty if apply does not throw, so the comparison below fails in that case as well.
        QString refusal;
        try {
            runTask(routing->apply(note.id, u"n2"_qs, base, u"tok"_qs));
        } catch (const Error &error) {
            refusal = error.message();
        }
        QCOMPARE(refusal, t(u"notes.mindRouteNotSent"));
        // Two requests show that the refusal came from the service's answer and not from a check
        // made before sending.
        QCOMPARE(m_fake->count("POST", u"/v1/mind/route/apply"_qs), 2);
        MindRoutingPending::shared().clear();
    }

    // A routing mode that cannot be read counts as off: no suggestion, no body sent.
    void anUnreadableModeSendsNothing()
    {
        // The test before this one reads the mode "preview"; a cached copy of it could stand in
        // for the 500 answered here.
        MindRoutingService::resetCache();
        MindRoutingPending::shared().clear();
        m_fake->addRoute("GET", u"/v1/sync/preferences"_qs, FakeResponse::json(500, QJsonObject {}));
        NoteItem note;
        note.id = u"note-8"_qs;
        note.body = u"private words"_qs;
        std::unique_ptr<MindRouting> routing = MindCaptureBridges::notesRouting();
        runTask(routing->maybeOffer(note, {}, m_fake->baseUrl(u"/v1"_qs).toString(), u"tok"_qs));
        QVERIFY(!MindRoutingPending::shared().peek(note.id));
        // The preview request would carry the note's text, so its count has to be zero, not merely
        // its result ignored.
        QCOMPARE(m_fake->count("POST", u"/v1/mind/route/preview"_qs), 0);
    }
};

MURMELA_TEST_MAIN(TestMindCaptureBridges)
#include "tst_mindcapturebridges.moc"
