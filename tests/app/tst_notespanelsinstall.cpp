#include <QtTest>

#include <QDialog>
#include <QLineEdit>

#include "account/TeamNotesDraftController.h"
#include "app/notes/NotesPanelsInstall.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "notes/NotesDraftController.h"
#include "notes/ui/NotesCommandPalette.h"
#include "notes/ui/NotesConflictSheet.h"
#include "notes/ui/NotesVoiceDestinationsView.h"
#include "storage/MurmelaSQLiteGate.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "../notes/NotesTestSupport.h"

using namespace murmela;
using namespace murmela::test;

class TestNotesPanelsInstall : public QObject
{
    Q_OBJECT

    std::unique_ptr<NotesFixture> m_notes;
    std::unique_ptr<DirtyStateRegistry> m_registry;
    std::unique_ptr<NotesDraftController> m_drafts;
    std::unique_ptr<TeamNotesDraftController> m_teamDrafts;
    std::unique_ptr<NotesView> m_view;

    void settle()
    {
        for (int round = 0; round < 6; ++round) {
            runTask(MurmelaSQLiteGate::awaitSync([] {}));
            QCoreApplication::processEvents();
        }
    }

private Q_SLOTS:
    void init()
    {
        m_notes = std::make_unique<NotesFixture>();
        m_registry = std::make_unique<DirtyStateRegistry>();
        m_drafts = std::make_unique<NotesDraftController>(std::chrono::hours(1), *m_registry);
        m_teamDrafts = std::make_unique<TeamNotesDraftController>(std::chrono::hours(1), *m_registry);
        NotesView::Environment env;
        env.db = m_notes->db.get();
        env.drafts = m_drafts.get();
        env.teamDrafts = m_teamDrafts.get();
        env.storeServices.baseURL = [] { return std::optional<QString>(); };
        env.storeServices.tagSmartFolders = [] { return QList<NotesTagSmartFolder>(); };
        env.storeServices.refreshSyncStatus = [] {};
        env.storeServices.searchDelay = []() -> QCoro::Task<void> { co_return; };
        installNotesPanels(env);
        m_view = std::make_unique<NotesView>(std::move(env));
        m_view->resize(1200, 700);
        m_view->show();
        settle();
    }

    void cleanup()
    {
        m_view.reset();
        m_teamDrafts.reset();
        m_drafts.reset();
        m_registry.reset();
        m_notes.reset();
    }

    // Return in the palette runs the first command in the window, and the palette goes.
    void thePaletteRunsItsCommandInTheWindow()
    {
        m_view->setShowCommandPalette(true);
        auto *palette = m_view->findChild<NotesCommandPalette *>();
        QVERIFY(palette);
        palette->setQuery(QStringLiteral("zen"));
        QTest::keyClick(palette->searchField(), Qt::Key_Return);
        QTRY_VERIFY(m_view->notesFocusMode());
        QTRY_VERIFY(!m_view->showCommandPalette());
        QTRY_VERIFY(!m_view->findChild<NotesCommandPalette *>());
    }

    void theVoiceAndConflictCommandsOpenTheirSheets()
    {
        const auto actions = NotesCommandPaletteAction::all();
        runNotesPaletteAction(*m_view, actions[12]);
        QVERIFY(m_view->showsSheet(NotesSheet::voiceDestinations));
        QVERIFY(m_view->findChild<NotesVoiceDestinationsView *>());
        m_view->setShowSheet(NotesSheet::voiceDestinations, false);
        // The closed sheet goes once control is back in the event loop.
        QTRY_VERIFY(!m_view->findChild<NotesVoiceDestinationsView *>());

        runNotesPaletteAction(*m_view, actions[11]);
        QVERIFY(m_view->showsSheet(NotesSheet::conflicts));
        QVERIFY(m_view->findChild<NotesConflictSheet *>());
    }
};

MURMELA_TEST_MAIN(TestNotesPanelsInstall)
#include "tst_notespanelsinstall.moc"
