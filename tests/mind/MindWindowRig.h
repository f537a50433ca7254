/*
 * Prepares the surroundings of a Mind window and leaves it to the test to create the model.
 * start() must succeed before stores() is used, because it creates the stores and installs the
 * host; until then the pointers are null. library() then adds the routes that the window reads for
 * a set of notebooks. The destructor uninstalls the host and flushes the writer.
 */
#pragma once

#include <memory>

#include <QJsonArray>
#include <QJsonObject>

#include "mind/MindHost.h"
#include "mind/stores/MindLocalStores.h"
#include "mind/stores/MindOfflineCache.h"
#include "mind/stores/MindOutbox.h"
#include "mind/stores/MindStoreFile.h"
#include "mind/window/MindWindowModel.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "TestMindHost.h"

namespace murmela::test {

// The Mind window's stores in a temporary home, the fake service and a signed-in host.
struct MindWindowRig
{
    // The order matters on destruction: the stores, declared later, go before `writer`, whose
    // address they hold, and `home` outlives them all.
    TempHome home;
    FakeService fake;
    MindStoreWriter writer;
    std::unique_ptr<MindOfflineCache> cache;
    std::unique_ptr<MindOutbox> outbox;
    std::unique_ptr<MindCache> listCache;
    std::unique_ptr<MindOfflinePackStore> packs;
    std::unique_ptr<MindSourceSnapshotStore> snapshots;
    TestMindHost host;

    // Returns false instead of ending the program, so the test can check the result itself. On
    // failure no store exists and no host is installed.
    bool start()
    {
        if (!fake.start())
            return false;
        const QString data = home.filePath(QStringLiteral(".murmela/"));
        cache = std::make_unique<MindOfflineCache>(data + QStringLiteral("mind_offline_cache.json"), &writer);
        outbox = std::make_unique<MindOutbox>(data + QStringLiteral("mind_outbox.json"), &writer);
        listCache = std::make_unique<MindCache>(data + QStringLiteral("mind_cache.json"), &writer);
        packs = std::make_unique<MindOfflinePackStore>(data + QStringLiteral("mind_offline_packs"), &writer);
        snapshots = std::make_unique<MindSourceSnapshotStore>(data + QStringLiteral("mind-source-snapshots"), &writer);
        host.base = fake.baseUrl(QStringLiteral("/v1/")).toString();
        MindHost::install(&host);
        return true;
    }

    ~MindWindowRig()
    {
        // Runs whether or not start() succeeded. The host is a member, so its pointer must be
        // withdrawn before the members are destroyed.
        MindHost::install(nullptr);
        writer.flush();
    }

    // The rig keeps ownership, so whatever takes these pointers must be gone before it.
    MindWindowStores stores() const
    {
        return {cache.get(), outbox.get(), listCache.get(), packs.get(), snapshots.get()};
    }

    static QJsonObject notebook(const QString &id)
    {
        return {{QStringLiteral("id"), id}, {QStringLiteral("title"), QStringLiteral("Notebook ") + id},
            {QStringLiteral("created_at"), QStringLiteral("t")}, {QStringLiteral("updated_at"), QStringLiteral("t")}};
    }

    static QJsonObject source(
        const QString &notebookID, const QString &id, const QString &status = QStringLiteral("ready"))
    {
        return {{QStringLiteral("id"), id}, {QStringLiteral("notebook_id"), notebookID},
            {QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("title"), id},
            {QStringLiteral("status"), status}, {QStringLiteral("created_at"), QStringLiteral("t")},
            {QStringLiteral("updated_at"), QStringLiteral("t")}};
    }

    // The library of `ids`, and for each its detail with one source "<id>1", an empty chat and no lock.
    void library(const QStringList &ids)
    {
        // Filled in the loop and served after it, so the list names the same notebooks as the
        // detail routes. For "A" and "B" that makes four routes each plus the list, nine in all,
        // with sources "A1" and "B1".
        QJsonArray items;
        for (const QString &id : ids) {
            items.append(notebook(id));
            QJsonObject detail = notebook(id);
            detail.insert(QStringLiteral("sources"), QJsonArray {source(id, id + QStringLiteral("1"))});
            const QString path = QStringLiteral("/v1/mind/notebooks/") + id;
            fake.addRoute("GET", path, FakeResponse::json(200, detail));
            // The empty chat is an object with no `items` key, while the artifacts below send an
            // empty list.
            fake.addRoute("GET", path + QStringLiteral("/chat"), FakeResponse::json(200, QJsonObject {}));
            fake.addRoute("GET", path + QStringLiteral("/lock"),
                FakeResponse::json(
                    200, QJsonObject {{QStringLiteral("notebook_id"), id}, {QStringLiteral("locked"), false}}));
            // The studio column lists the notebook's artifacts.
            fake.addRoute("GET", path + QStringLiteral("/artifacts"),
                FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), QJsonArray {}}}));
        }
        // With no ids this still answers 200, with an empty list.
        fake.addRoute("GET", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), items}}));
    }
};

} // namespace murmela::test
