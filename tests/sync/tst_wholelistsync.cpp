/*
 * Runs the transform and workflow sync passes against an HTTP service faked in the test and checks
 * three results: what was pushed, what the device holds and which version cursor is left. A test
 * sets the service's copy through a domain object, edits the local list in place, runs a pass,
 * then reads the recorded requests and the local state. The expected outcome rests on three
 * inputs: the local list, the service's version and list, and the list last confirmed between the
 * two. That confirmed list outlives a pass, so many tests first run one pass to plant it and judge
 * the next. Tests that need a fixed or malformed answer start a service of their own.
 */
#include <QCryptographicHash>
#include <QtTest>

#include "base/UserDefaults.h"
#include "foundation/config/ConfigStore.h"
#include "sync/WholeListSync.h"
#include "support/FakeService.h"
#include "support/FakeSyncDomains.h"
#include "support/MemoryWorkflowStore.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using test::FakeResponse;
using test::FakeService;
using test::FakeSyncDomains;
using test::MemoryWorkflowStore;
using test::runTask;

namespace {

// Texts of a data row.
QStringList L(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

// Full request paths, version prefix included, since routes and recorded requests are looked up by
// them; the base URL handed to a pass ends in the same prefix.
const QString kTransforms = QStringLiteral("/v1/sync/transforms");
const QString kWorkflows = QStringLiteral("/v1/sync/workflows");

// The id is derived from the name, so equal names on both sides mean the same item: "a" gives id-a
// and p-a. The optional keys are left out on purpose; a test that needs one inserts it.
QJsonObject servedItem(const QString &name)
{
    return {{QStringLiteral("id"), QStringLiteral("id-") + name}, {QStringLiteral("name"), name},
        {QStringLiteral("prompt"), QStringLiteral("p-") + name}};
}

// Keeps the order of the names, which matters because the tests compare whole ordered lists.
QJsonArray served(const QStringList &names)
{
    QJsonArray items;
    for (const QString &name : names)
        items.append(servedItem(name));
    return items;
}

QStringList names(const QJsonArray &items)
{
    QStringList list;
    for (const QJsonValue &item : items)
        list.append(item[QStringLiteral("name")].toString());
    return list;
}

// Local counterpart of servedItem(): id, name and prompt must be built the same way in both, or a
// list taken from the service and then rebuilt here would count as edited.
CustomTransform transform(const QString &name)
{
    CustomTransform item;
    item.id = QStringLiteral("id-") + name;
    item.name = name;
    item.prompt = QStringLiteral("p-") + name;
    return item;
}

} // namespace

class TestWholeListSync : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<ConfigStore> m_config;
    // The routes get the address of these domains, so assigning version, items or putStatus
    // between passes changes what the running service answers, and an accepted push can be read
    // back from items.
    FakeSyncDomains::Domain m_transforms;
    FakeSyncDomains::Domain m_workflows;
    MemoryWorkflowStore m_store;
    QString m_base;

    void transformsPass() { runTask(SyncService::syncTransforms(m_base, QStringLiteral("tok"), m_config.get())); }
    void workflowsPass() { runTask(SyncService::syncWorkflows(m_base, QStringLiteral("tok"))); }
    // Returns the config store's own list, not a copy: clearing or appending through it is the
    // local edit that the next pass sees.
    QList<CustomTransform> &localTransforms() { return m_config->config().customTransforms.items; }
    QStringList localNames()
    {
        QStringList list;
        for (const CustomTransform &item : localTransforms())
            list.append(item.name);
        return list;
    }

private Q_SLOTS:
    // Qt Test calls this before each data row as well as each plain test, so no row inherits a
    // list, cursor or request from the one before. A failed check in here keeps the test itself
    // from running.
    void init()
    {
        // The temporary home has to exist before the config store is created further down.
        m_home = std::make_unique<test::TempHome>();
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        // One fixture object serves the whole run, so member values would otherwise carry over
        // from the previous test.
        m_transforms = {};
        m_workflows = {};
        FakeSyncDomains::route(*m_service, kTransforms, &m_transforms);
        FakeSyncDomains::route(*m_service, kWorkflows, &m_workflows);
        m_base = m_service->baseUrl(QStringLiteral("/v1")).toString();
        m_config = std::make_unique<ConfigStore>();
        m_store = {};
        VoiceWorkflowStore::install(&m_store);
    }

    void cleanup()
    {
        // Takes the pointer to m_store out of the global slot before anything else is torn down.
        // The home goes last, after the config store.
        VoiceWorkflowStore::install(nullptr);
        m_config.reset();
        m_service.reset();
        m_home.reset();
    }

    // Each row: the list an earlier pass took from the service at `cursor` (none: no earlier
    // pass), the list when this pass runs, the service's copy now; what was pushed (none: no push)
    // and what the device holds afterwards. An accepted push answers the next version.
    void pullOrPush_data()
    {
        // Optional lists keep "none" apart from "empty": O() in the pushed column means no PUT at
        // all, while O(L({})) means a PUT whose items are [].
        QTest::addColumn<std::optional<QStringList>>("synced");
        QTest::addColumn<qint64>("cursor");
        QTest::addColumn<QStringList>("local");
        QTest::addColumn<qint64>("version");
        QTest::addColumn<QStringList>("remote");
        QTest::addColumn<std::optional<QStringList>>("pushed");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<qint64>("cursorAfter");
        using O = std::optional<QStringList>;
        // The local list equals the confirmed one, so there is no edit to protect, and 5 is ahead
        // of 4: [c] replaces [a, b] outright.
        QTest::newRow("unchanged, service newer: taken")
            << O(L({"a", "b"})) << qint64(4) << L({"a", "b"}) << qint64(5) << L({"c"}) << O() << L({"c"}) << qint64(5);
        QTest::newRow("unchanged, not behind: nothing sent")
            << O(L({"a", "b"})) << qint64(5) << L({"a", "b"}) << qint64(5) << L({"a", "b"}) << O() << L({"a", "b"})
            << qint64(5);
        // Measured against the confirmed [a], x is an addition here and c an addition there. The
        // merge puts local items first, then the new remote ones, giving [a, x, c]; the push is
        // based on 5 and answered with 6.
        QTest::newRow("edited while the service moved on: edit kept, the other device's add too")
            << O(L({"a"})) << qint64(4) << L({"a", "x"}) << qint64(5) << L({"a", "c"}) << O(L({"a", "x", "c"}))
            << L({"a", "x", "c"}) << qint64(6);
        QTest::newRow("emptied: [] pushed")
            << O(L({"a"})) << qint64(5) << L({}) << qint64(5) << L({"a"}) << O(L({})) << L({}) << qint64(6);
        // a was confirmed and is missing here, so it counts as deleted and stays away; n was never
        // confirmed, so it is new. Hence [n] is both pushed and kept.
        QTest::newRow("emptied while the service moved on: only the new item comes back")
            << O(L({"a"})) << qint64(4) << L({}) << qint64(5) << L({"a", "n"}) << O(L({"n"})) << L({"n"}) << qint64(6);
        // The cursor follows the service's number even downwards, from 7 to 5; keeping the larger
        // of the two would fail this row.
        QTest::newRow("never synced and empty: taken, the cursor goes back")
            << O() << qint64(7) << L({}) << qint64(5) << L({"a"}) << O() << L({"a"}) << qint64(5);
        // With no confirmed list, k cannot be shown to be known to the service, so both sides are
        // joined to [k, s] and pushed.
        QTest::newRow("kept before the first pass: not replaced unseen")
            << O() << qint64(0) << L({"k"}) << qint64(3) << L({"s"}) << O(L({"k", "s"})) << L({"k", "s"}) << qint64(4);
    }

    void pullOrPush()
    {
        QFETCH(std::optional<QStringList>, synced);
        QFETCH(qint64, cursor);
        QFETCH(QStringList, local);
        QFETCH(qint64, version);
        QFETCH(QStringList, remote);
        QFETCH(std::optional<QStringList>, pushed);
        // The confirmed list is planted by a real pass, not written by hand; the comparison at the
        // end makes sure the starting point holds before the measured pass.
        if (synced) {
            m_transforms.version = cursor;
            m_transforms.items = served(*synced);
            transformsPass();
            QCOMPARE(localNames(), *synced);
        }
        // In rows without an earlier pass this line alone sets the cursor, for example the 7 that
        // has to go back to 5.
        m_config->config().customTransformsVersion = cursor;
        localTransforms().clear();
        for (const QString &name : local)
            localTransforms().append(transform(name));
        m_transforms.version = version;
        m_transforms.items = served(remote);
        // Drops the requests of the preparing pass, so the count below covers the measured pass
        // alone.
        m_service->clearRequests();

        transformsPass();

        const QList<test::RecordedRequest> pushes = m_service->requests("PUT", kTransforms);
        // QCOMPARE leaves the function on a mismatch, which is what makes first() below valid: the
        // list then holds exactly one push.
        QCOMPARE(pushes.size(), pushed ? 1 : 0);
        if (pushed) {
            QCOMPARE(names(pushes.first().jsonBody()[QStringLiteral("items")].toArray()), *pushed);
            // The push names the version just downloaded, not the cursor from before: with cursor
            // 4 and service version 5, base_version is 5.
            QCOMPARE(pushes.first().jsonBody()[QStringLiteral("base_version")].toInteger(), version);
        }
        QTEST(localNames(), "after");
        QTEST(m_config->config().customTransformsVersion, "cursorAfter");
        // What was written is what the next launch reads.
        QTEST(ConfigStore().config().customTransformsVersion, "cursorAfter");
    }

    void aRefusedPushChangesNothingAndTheEditGoesNextTime()
    {
        m_transforms.version = 5;
        m_transforms.items = served({QStringLiteral("a")});
        transformsPass();
        localTransforms().clear();
        // From here the service refuses the push of the emptied list. The confirmed list must stay
        // [a] as well: if it became [], the next pass would find no edit and no newer version, and
        // the deletion would never be sent.
        m_transforms.putStatus = 409;
        transformsPass();
        QCOMPARE(m_config->config().customTransformsVersion, qint64(5));
        QVERIFY(localTransforms().isEmpty());

        // The service is still at 5 and the list still differs from it: the next pass sends [].
        m_transforms.putStatus = 200;
        transformsPass();
        QCOMPARE(m_transforms.items, QJsonArray());
        QCOMPARE(m_config->config().customTransformsVersion, qint64(6));
    }

    void anEditDuringThePushGoesWithTheNextPass()
    {
        m_transforms.version = 2;
        m_transforms.items = served({QStringLiteral("a")});
        transformsPass();
        localTransforms().append(transform(QStringLiteral("b")));
        // Holding the answers stops the pass at a known point, so the list can be edited while a
        // request is under way.
        m_service->holdResponses();
        bool done = false;
        // Fixture and flag are passed as parameters because those are copied into the coroutine
        // frame, whereas captures would stay in the lambda object. runTask() is not used here, as
        // the test must act while the pass is suspended.
        auto pass = [](TestWholeListSync *self, bool *finished) -> QCoro::Task<void> {
            co_await SyncService::syncTransforms(self->m_base, QStringLiteral("tok"), self->m_config.get());
            *finished = true;
        };
        QCoro::Task<void> running = pass(this, &done);
        // The download, then the push held with [a, b].
        QTRY_COMPARE(m_service->heldCount(), 1);
        // Answers are held again before control returns to the event loop, so the push that
        // follows the download is caught too.
        m_service->releaseHeld();
        m_service->holdResponses();
        QTRY_COMPARE(m_service->heldCount(), 1);
        // c arrives after the push with [a, b] has left. The pass must confirm what it sent, not
        // the list as it now stands: confirming [a, b, c] would hide c from the next pass, and
        // writing [a, b] back would lose it.
        localTransforms().append(transform(QStringLiteral("c")));
        m_service->releaseHeld();
        QTRY_VERIFY(done);
        QCOMPARE(names(m_transforms.items), L({"a", "b"}));
        QCOMPARE(localNames(), L({"a", "b", "c"}));

        transformsPass();
        QCOMPARE(names(m_transforms.items), L({"a", "b", "c"}));
    }

    void remoteTransformsAreReadAsTheyCome()
    {
        // One item carries the optional keys with enabled turned off, the other has none of them
        // and an empty id, so read values and defaults are told apart.
        QJsonObject bound = servedItem(QStringLiteral("bound"));
        bound.insert(QStringLiteral("shortcut"),
            QJsonObject {{QStringLiteral("kind"), QStringLiteral("chord")}, {QStringLiteral("keyCode"), 38},
                {QStringLiteral("modifiers"), 4}, {QStringLiteral("trigger"), QStringLiteral("tap")}});
        bound.insert(QStringLiteral("enabled"), false);
        bound.insert(QStringLiteral("updated_at"), QStringLiteral("2025-03-01T08:00:00Z"));
        QJsonObject anonymous = servedItem(QStringLiteral("anonymous"));
        anonymous.insert(QStringLiteral("id"), QString());
        m_transforms.version = 3;
        m_transforms.items = {bound, anonymous};
        transformsPass();

        QCOMPARE(localTransforms().size(), 2);
        // Copies, not references: the append further down may move the list's storage, and
        // second.id is still needed after it.
        const CustomTransform first = localTransforms()[0];
        QVERIFY(!first.enabled);
        QVERIFY(first.shortcut);
        QCOMPARE(first.shortcut->keyCode, quint16(38));
        QCOMPARE(first.shortcut->trigger, HotkeyTrigger::Tap);
        QCOMPARE(first.updatedAt, std::optional<QString>(QStringLiteral("2025-03-01T08:00:00Z")));
        const CustomTransform second = localTransforms()[1];
        QVERIFY(second.enabled);
        QVERIFY(!second.shortcut);
        QVERIFY(!second.updatedAt);
        // An empty id is replaced by a fresh one in upper-case UUID form without braces.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(second.id)
                    .hasMatch());

        // Pushed back as read with the next edit, the fresh id included; no shortcut or date key
        // where there is none.
        localTransforms().append(transform(QStringLiteral("added")));
        transformsPass();
        const QJsonArray pushed
            = m_service->requests("PUT", kTransforms).first().jsonBody()[QStringLiteral("items")].toArray();
        QCOMPARE(pushed[0][QStringLiteral("shortcut")][QStringLiteral("keyCode")].toInt(), 38);
        QCOMPARE(pushed[0][QStringLiteral("updated_at")].toString(), QStringLiteral("2025-03-01T08:00:00Z"));
        QCOMPARE(pushed[0][QStringLiteral("enabled")], QJsonValue(false));
        QCOMPARE(pushed[1][QStringLiteral("id")].toString(), second.id);
        // Tests for the key itself, because reading a missing key through toString() gives an
        // empty string and would not tell absent from empty.
        QVERIFY(!pushed[1].toObject().contains(QStringLiteral("shortcut")));
        QVERIFY(!pushed[1].toObject().contains(QStringLiteral("updated_at")));
    }

    void pushAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("cursorAfter");
        // The cursor starts at 5 in each row and moves to 6 only on an accepted, readable answer
        // that has a version. The 409 body names version 6 too, which shows that a refused
        // answer's number is not taken over.
        QTest::newRow("201 with a version") << 201 << QByteArray(R"({"version":6})") << qint64(6);
        QTest::newRow("409") << 409 << QByteArray(R"({"version":6})") << qint64(5);
        QTest::newRow("undecodable") << 200 << QByteArray("{") << qint64(5);
        QTest::newRow("no version") << 200 << QByteArray(R"({"ok":true})") << qint64(5);
    }

    void pushAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // A separate service, since the domain routes cannot give a malformed body; the pass below
        // therefore gets this service's URL instead of m_base.
        FakeService service;
        QVERIFY(service.start());
        // The service is at the same version as the cursor but has an empty list, so [a, b] has to
        // be pushed and the PUT answer decides the row.
        service.addRoute("GET", kTransforms,
            FakeResponse::json(
                200, QJsonObject {{QStringLiteral("version"), 5}, {QStringLiteral("items"), QJsonArray()}}));
        service.addRoute("PUT", kTransforms, FakeResponse::raw(status, body, "application/json"));
        m_config->config().customTransformsVersion = 5;
        localTransforms() = {transform(QStringLiteral("a")), transform(QStringLiteral("b"))};
        runTask(SyncService::syncTransforms(
            service.baseUrl(QStringLiteral("/v1")).toString(), QStringLiteral("tok"), m_config.get()));
        // Exactly one PUT in each row: a bad answer is not retried within the pass. Nor may it
        // throw, as nothing here catches.
        QCOMPARE(service.count("PUT", kTransforms), 1);
        QTEST(m_config->config().customTransformsVersion, "cursorAfter");
        QCOMPARE(localNames(), L({"a", "b"}));
    }

    void badDownloadsChangeNothing_data()
    {
        // A refused download ends the pass quietly, while a 200 that cannot be decoded throws. The
        // bodies carry version 9 against a cursor of 2, so a wrongly accepted one would show in
        // the cursor.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("throws");
        QTest::newRow("refused") << 500 << QByteArray(R"({"version":9,"items":[]})") << false;
        QTest::newRow("undecodable") << 200 << QByteArray(R"({"version":9})") << true;
        QTest::newRow("bad shortcut")
            << 200 << QByteArray(R"({"version":9,"items":[{"id":"x","name":"n","prompt":"p","shortcut":3}]})") << true;
    }

    void badDownloadsChangeNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, throws);
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("GET", kTransforms, FakeResponse::raw(status, body, "application/json"));
        service.addRoute("GET", kWorkflows, FakeResponse::raw(status, body, "application/json"));
        const QString base = service.baseUrl(QStringLiteral("/v1")).toString();
        m_config->config().customTransformsVersion = 2;
        // This list has never been confirmed and would be due for a push after a good download;
        // zero PUTs below shows that the failure stops the pass before that step.
        localTransforms() = {transform(QStringLiteral("a"))};
        bool thrown = false;
        try {
            runTask(SyncService::syncTransforms(base, QStringLiteral("tok"), m_config.get()));
        } catch (const std::exception &) {
            thrown = true;
        }
        QCOMPARE(thrown, throws);
        QCOMPARE(localNames(), L({"a"}));
        QCOMPARE(m_config->config().customTransformsVersion, qint64(2));
        QCOMPARE(service.count("PUT", kTransforms), 0);
    }

    // Same rule with other storage: the workflow list and its cursor both live in the installed
    // store, not in the config.
    void workflowsFollowTheSameRule()
    {
        // Taken, then emptied and pushed as [].
        m_workflows.version = 3;
        m_workflows.items = served({QStringLiteral("w")});
        workflowsPass();
        QCOMPARE(m_store.workflows.size(), 1);
        QCOMPARE(m_store.cursor, qint64(3));
        m_store.workflows.clear();
        workflowsPass();
        QCOMPARE(m_workflows.items, QJsonArray());
        QCOMPARE(m_store.cursor, qint64(4));
        QVERIFY(m_store.workflows.isEmpty());

        // The service moves on while the list is as confirmed: taken.
        m_workflows.version = 8;
        // The version jumps from 4 to 8, so the cursor has to take over the service's number
        // rather than count up by one.
        m_workflows.items = served({QStringLiteral("v")});
        workflowsPass();
        QCOMPARE(m_store.workflows.first().name, QStringLiteral("v"));
        QCOMPARE(m_store.cursor, qint64(8));
    }

    void workflowsAreReadAndSentWithBothSwitches()
    {
        // Each of the three switches is set opposite to what an item without the key gets, so a
        // switch that was not read would show.
        QJsonObject full = servedItem(QStringLiteral("full"));
        full.insert(QStringLiteral("enabled"), false);
        full.insert(QStringLiteral("use_life_context"), true);
        full.insert(QStringLiteral("append_to_life"), true);
        full.insert(QStringLiteral("updated_at"), QStringLiteral("2025-02-02T02:02:02Z"));
        m_workflows.version = 2;
        m_workflows.items = {full, servedItem(QStringLiteral("bare"))};
        // Qt::ISODate text has whole seconds, so a stamp made at 12:00:00.800 reads back as
        // 12:00:00.000, before a start at 12:00:00.700. The second taken off here and the one
        // below absorb that.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        workflowsPass();

        QCOMPARE(m_store.workflows.size(), 2);
        const VoiceWorkflow first = m_store.workflows[0];
        QVERIFY(!first.enabled && first.useLifeContext && first.appendToLife);
        QCOMPARE(first.updatedAt, QStringLiteral("2025-02-02T02:02:02Z"));
        const VoiceWorkflow bare = m_store.workflows[1];
        QVERIFY(bare.enabled && !bare.useLifeContext && !bare.appendToLife);
        const QDateTime stamped = QDateTime::fromString(bare.updatedAt, Qt::ISODate);
        QVERIFY(stamped >= before.addSecs(-1) && stamped <= QDateTime::currentDateTimeUtc().addSecs(1));
        QVERIFY(bare.updatedAt.endsWith(QLatin1Char('Z')));

        // Switched off here: the push says so, as false.
        m_store.workflows[0].useLifeContext = false;
        workflowsPass();
        const QJsonArray pushed
            = m_service->requests("PUT", kWorkflows).first().jsonBody()[QStringLiteral("items")].toArray();
        // Compared as a JSON value because a missing key is undefined, not false; toBool() would
        // accept a push that left the key out.
        QCOMPARE(pushed[0][QStringLiteral("use_life_context")], QJsonValue(false));
        QCOMPARE(pushed[0][QStringLiteral("append_to_life")], QJsonValue(true));
        QCOMPARE(pushed[1][QStringLiteral("use_life_context")], QJsonValue(false));
        QCOMPARE(pushed[1][QStringLiteral("append_to_life")], QJsonValue(false));
        // The date filled in on reading is kept and sent along, not stamped anew for the push.
        QCOMPARE(pushed[1][QStringLiteral("updated_at")].toString(), bare.updatedAt);
        QCOMPARE(m_store.workflows[0].useLifeContext, false);
    }

    // A list confirmed before the confirmed rows were kept (the whole list's digest and its ids)
    // reads as confirmed while unchanged, and its ids still tell a deletion here from an addition
    // there.
    void aListConfirmedInTheOlderFormStillCounts()
    {
        const QList<CustomTransform> confirmed {transform(QStringLiteral("a")), transform(QStringLiteral("b"))};
        // The digest covers the compact JSON of the encoded list. QJsonObject keeps its keys
        // sorted, so equal items give equal bytes, while the order of the items does count.
        const QByteArray bytes = QJsonDocument(json::encodeValue(confirmed).toArray()).toJson(QJsonDocument::Compact);
        const QJsonObject older {
            {QStringLiteral("digest"),
                QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())},
            {QStringLiteral("ids"), QJsonArray {QStringLiteral("id-a"), QStringLiteral("id-b")}}};
        // Written straight into the defaults, as a pass run here would store the newer form.
        UserDefaults::shared().setValue(QLatin1String(SyncService::kTransformsSyncedKey),
            QString::fromUtf8(QJsonDocument(older).toJson(QJsonDocument::Compact)));
        // Cursor and service version are equal, so nothing is to be taken, and the stored digest
        // must show that there is nothing to send either.
        m_config->config().customTransformsVersion = 5;
        localTransforms() = confirmed;
        m_transforms.version = 5;
        m_transforms.items = served(L({"a", "b"}));
        transformsPass();
        QCOMPARE(m_service->count("PUT", kTransforms), 0);

        // b is gone here and listed in the confirmed ids, so it stays deleted; c is in neither the
        // local list nor those ids, so it is added. Both sides end at [a, c].
        localTransforms() = {transform(QStringLiteral("a"))};
        m_transforms.version = 6;
        m_transforms.items = served(L({"a", "b", "c"}));
        transformsPass();
        QCOMPARE(localNames(), L({"a", "c"}));
        QCOMPARE(names(m_transforms.items), L({"a", "c"}));
    }

    void withoutAStoreNothingIsAsked()
    {
        VoiceWorkflowStore::install(nullptr);
        workflowsPass();
        runTask(SyncService::syncTransforms(m_base, QStringLiteral("tok"), nullptr));
        // Counts requests of every kind: without a place to keep the list, not even the download
        // may go out.
        QCOMPARE(m_service->requests().size(), 0);
    }
};

// The .moc include has to follow because the Q_OBJECT class is declared in a source file, so its
// meta-object code must be compiled in this same unit, after the class.
MURMELA_TEST_GUILESS_MAIN(TestWholeListSync)
#include "tst_wholelistsync.moc"
