#pragma once

#include <functional>
#include <memory>

#include <QCoreApplication>

#include "account/TeamNotesDraftController.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "notes/store/NotesDraftController.h"
#include "notes/ui/window/NotesView.h"
#include "storage/MurmelaSQLiteGate.h"
#include "support/TestCoro.h"
#include "../notes/NotesTestSupport.h"

namespace murmela::test {

// The notes window over a fresh notes database, its drafts and no cloud, shown at 1200 x 700.
struct NotesWindowRig
{
    std::unique_ptr<NotesFixture> notes = std::make_unique<NotesFixture>();
    std::unique_ptr<DirtyStateRegistry> registry = std::make_unique<DirtyStateRegistry>();
    std::unique_ptr<NotesDraftController> drafts
        = std::make_unique<NotesDraftController>(std::chrono::hours(1), *registry);
    std::unique_ptr<TeamNotesDraftController> teamDrafts
        = std::make_unique<TeamNotesDraftController>(std::chrono::hours(1), *registry);
    std::unique_ptr<NotesView> view;

    // `prepare` may add to the environment before the window is made.
    explicit NotesWindowRig(const std::function<void(NotesView::Environment &)> &prepare = {})
    {
        NotesView::Environment env;
        env.db = notes->db.get();
        env.drafts = drafts.get();
        env.teamDrafts = teamDrafts.get();
        env.storeServices.baseURL = [] { return std::optional<QString>(); };
        env.storeServices.tagSmartFolders = [] { return QList<NotesTagSmartFolder>(); };
        env.storeServices.refreshSyncStatus = [] {};
        env.storeServices.searchDelay = []() -> QCoro::Task<void> { co_return; };
        if (prepare)
            prepare(env);
        view = std::make_unique<NotesView>(std::move(env));
        view->resize(1200, 700);
        view->show();
        settle();
    }

    ~NotesWindowRig()
    {
        view.reset();
        // The gate runs its work in order: what the view queued ends before its database goes.
        settle();
    }

    static void settle()
    {
        for (int round = 0; round < 6; ++round) {
            runTask(MurmelaSQLiteGate::awaitSync([] {}));
            QCoreApplication::processEvents();
        }
    }
};

} // namespace murmela::test
