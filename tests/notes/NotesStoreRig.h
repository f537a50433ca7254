#pragma once

#include <functional>
#include <memory>

#include <QtTest>

#include "base/Latch.h"
#include "notes/store/NotesStore.h"
#include "storage/MurmelaSQLiteGate.h"
#include "support/TestCoro.h"
#include "NotesTestSupport.h"

namespace murmela::test {

// A notes store on a fresh database with every outside service faked: the server search and its
// wait answer when the test opens their latches, the team calls are the test's, changes are
// recorded instead of posted.
struct NotesStoreRig
{
    // One server search the store sent; it answers `answer` once `release` fires.
    struct SearchCall
    {
        QString query;
        QString baseURL;
        QString token;
        int limit = 0;
        NotesSearchClient::Result answer = NotesSearchClient::Result::success({});
        Latch release;
    };

    explicit NotesStoreRig(NotesStore::Services services = {})
    {
        services.searchDelay = [this]() -> QCoro::Task<void> {
            auto gate = std::make_shared<Latch>();
            delays.append(gate);
            co_await gate->wait();
        };
        services.searchIDs = [this](QString query, QString baseURL, QString token,
                                 int limit) -> QCoro::Task<NotesSearchClient::Result> {
            auto call = std::make_shared<SearchCall>();
            call->query = query;
            call->baseURL = baseURL;
            call->token = token;
            call->limit = limit;
            searches.append(call);
            co_await call->release.wait();
            co_return call->answer;
        };
        services.postNotesChanged = [this](const std::optional<QString> &id) { posted.append(id); };
        services.tagSmartFolders = [this] { return smartFolders; };
        services.refreshSyncStatus = [this] { ++syncRefreshes; };
        store = std::make_unique<NotesStore>(*f.db, std::move(services));
        QObject::connect(store.get(), &NotesStore::notesChanged, [this] { published.append(titles()); });
    }

    // Lets every task of the store run to its end: each round waits for all the gate work queued
    // so far and for the continuations it woke, which are delivered in order.
    void settle() { settleNotesGate(); }

    // Opens the latest search wait, lets the store run on.
    void releaseDelay(int index = -1)
    {
        delays.at(index < 0 ? delays.size() - 1 : index)->fire();
        settle();
    }

    void answer(int index, NotesSearchClient::Result result)
    {
        searches.at(index)->answer = std::move(result);
        searches.at(index)->release.fire();
        settle();
    }

    QStringList titles() const
    {
        QStringList list;
        for (const NoteItem &note : store->notes())
            list.append(note.title);
        return list;
    }

    QStringList ids() const { return f.ids(store->notes()); }

    NotesFixture f;
    std::unique_ptr<NotesStore> store;
    QList<std::shared_ptr<Latch>> delays;
    QList<std::shared_ptr<SearchCall>> searches;
    QList<std::optional<QString>> posted;
    QList<NotesTagSmartFolder> smartFolders;
    int syncRefreshes = 0;
    // Every list the store published, as titles.
    QList<QStringList> published;
};

} // namespace murmela::test
