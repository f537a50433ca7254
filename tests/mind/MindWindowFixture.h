/*
 * Gives a test a working MindWindowModel with no real account and no real waiting. The constructor
 * starts the fake service, opens the stores under a temporary home, installs a host pointed at the
 * service and serves the notebook list. A test then calls route() for a notebook and after it
 * openModel(), which loads the library and selects that notebook over the fake service. The model
 * gets plain pointers to the stores and the clock, so it must be destroyed before the fixture.
 */
#pragma once

#include <memory>

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "mind/stores/MindLocalStores.h"
#include "mind/stores/MindOfflineCache.h"
#include "mind/stores/MindOutbox.h"
#include "mind/stores/MindStoreFile.h"
#include "mind/window/MindWindowModel.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "TestMindHost.h"

namespace murmela::test {

// A clock that stands still until a wait moves it; waits take no real time.
class SteppingFlowClock final : public MindFlowClock
{
public:
    QDateTime time = QDateTime(QDate(2026, 12, 19), QTime(12, 0), Qt::UTC);
    int sleeps = 0;

    QDateTime now() const override { return time; }
    QCoro::Task<void> sleep(std::chrono::milliseconds delay) override
    {
        ++sleeps;
        // The wait is added to the clock, so a flow that sleeps 2000 ms at 12:00:00 next reads
        // 12:00:02, and a loop with a deadline still reaches it.
        time = time.addMSecs(delay.count());
        co_return;
    }
};

// A temporary home with the Mind window's stores, the fake service with notebooks A and B, a
// host with a token and a stepping clock.
struct MindWindowFixture
{
    // Members are destroyed in reverse order, so the stores go before the writer they point to,
    // and the home goes last.
    TempHome home;
    FakeService fake;
    MindStoreWriter writer;
    std::unique_ptr<MindOfflineCache> cache;
    std::unique_ptr<MindOutbox> outbox;
    std::unique_ptr<MindCache> listCache;
    std::unique_ptr<MindOfflinePackStore> packs;
    TestMindHost host;
    SteppingFlowClock clock;

    MindWindowFixture()
    {
        // A constructor has no result to return, so a failed start ends the whole test program
        // here.
        if (!fake.start())
            qFatal("the fake service cannot listen");
        const QString data = home.filePath(QStringLiteral(".murmela/"));
        cache = std::make_unique<MindOfflineCache>(data + QStringLiteral("mind_offline_cache.json"), &writer);
        outbox = std::make_unique<MindOutbox>(data + QStringLiteral("mind_outbox.json"), &writer);
        listCache = std::make_unique<MindCache>(data + QStringLiteral("mind_cache.json"), &writer);
        packs = std::make_unique<MindOfflinePackStore>(data + QStringLiteral("mind_offline_packs"), &writer);
        host.base = fake.baseUrl(QStringLiteral("/v1/")).toString();
        MindHost::install(&host);
        fake.addRoute("GET", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("items"),
                    QJsonArray {notebook(QStringLiteral("A")), notebook(QStringLiteral("B"))}}}));
    }

    ~MindWindowFixture()
    {
        // `host` is a member, so the installed pointer is cleared before it dies. The flush comes
        // while the stores and the home still exist, as members are destroyed after this body.
        MindHost::install(nullptr);
        writer.flush();
    }

    // The stores hold the address of this object's `writer` and the installed host is its `host`,
    // so a copy would point into the original.
    MindWindowFixture(const MindWindowFixture &) = delete;
    MindWindowFixture &operator=(const MindWindowFixture &) = delete;

    MindWindowStores stores() const { return {cache.get(), outbox.get(), listCache.get(), packs.get()}; }

    static QJsonObject notebook(const QString &id)
    {
        return {{QStringLiteral("id"), id}, {QStringLiteral("title"), QStringLiteral("Notebook ") + id},
            {QStringLiteral("created_at"), QStringLiteral("t")}, {QStringLiteral("updated_at"), QStringLiteral("t")}};
    }

    static QJsonObject source(
        const QString &notebook, const QString &id, const QString &status = QStringLiteral("ready"))
    {
        return {{QStringLiteral("id"), id}, {QStringLiteral("notebook_id"), notebook},
            {QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("title"), id},
            {QStringLiteral("status"), status}, {QStringLiteral("created_at"), QStringLiteral("t")},
            {QStringLiteral("updated_at"), QStringLiteral("t")}};
    }

    static QJsonObject message(const QString &id, const QString &role, const QString &content,
        const QString &createdAt = QStringLiteral("2026-12-01T09:00:00Z"))
    {
        return {{QStringLiteral("id"), id}, {QStringLiteral("role"), role}, {QStringLiteral("content"), content},
            {QStringLiteral("created_at"), createdAt}};
    }

    static FakeResponse items(const QJsonArray &list)
    {
        return FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), list}});
    }

    // The notebook's detail, lock and first history; later histories are added to the chat route.
    void route(const QString &id, const QJsonArray &sources, const QJsonArray &chat)
    {
        const QString path = QStringLiteral("/v1/mind/notebooks/") + id;
        QJsonObject detail = notebook(id);
        detail.insert(QStringLiteral("sources"), sources);
        fake.addRoute("GET", path, FakeResponse::json(200, detail));
        fake.addRoute("GET", path + QStringLiteral("/chat"), items(chat));
        fake.addRoute("GET", path + QStringLiteral("/lock"),
            FakeResponse::json(
                200, QJsonObject {{QStringLiteral("notebook_id"), id}, {QStringLiteral("locked"), false}}));
    }

    // A model with the library loaded and `id` open, its chat in.
    std::unique_ptr<MindWindowModel> openModel(const QString &id)
    {
        auto model = std::make_unique<MindWindowModel>(stores());
        // Set before the first load, so that a wait during it would already use the stepping
        // clock.
        model->setFlowClock(&clock);
        runTask(model->reload());
        // selectNotebook() is not awaited, so the end of the load is read from the cache below. A
        // snapshot already cached for `id` ends that wait at once.
        model->selectNotebook(id);
        // The load saves the snapshot and shows the notebook in one go.
        if (!QTest::qWaitFor([&] { return cache->load(id).has_value(); }))
            qFatal("the notebook did not load");
        return model;
    }
};

} // namespace murmela::test
