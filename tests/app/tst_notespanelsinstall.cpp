#include <QtTest>

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "account/TeamNotesDraftController.h"
#include "app/notes/NotesPanelsInstall.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/store/NotesDailyNote.h"
#include "notes/store/NotesDraftController.h"
#include "notes/ui/editor/NoteEditorView.h"
#include "notes/ui/panels/NotesListColumn.h"
#include "notes/ui/panels/NotesListModel.h"
#include "notes/ui/panels/NotesNoteListView.h"
#include "notes/ui/panels/NotesPlainList.h"
#include "notes/ui/window/NotesConflictBanner.h"
#include "notes/ui/window/NotesCommandPalette.h"
#include "notes/ui/sheets/NotesConflictSheet.h"
#include "notes/ui/sheets/NotesVoiceDestinationsView.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/SyncConflictStore.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "../notes/NotesDraftControllerTestAccess.h"
#include "../notes/NotesTestSupport.h"
#include "NotesWindowRig.h"

using namespace murmela;
using namespace murmela::test;

namespace {

NotesCommandPaletteAction command(const QString &id)
{
    return {id, QString(), QString(), {}};
}

NotesSyncPayload::Note cloudCopy(const NoteItem &local)
{
    return cloudConflict(local.id, local.title + QStringLiteral(" (cloud)"), local.body);
}

// The objects of every "murmela.notes.command.voiceSlot" posted while it lives.
struct VoiceSlotSpy
{
    VoiceSlotSpy()
    {
        NotificationCenter::shared().observe(QStringLiteral("murmela.notes.command.voiceSlot"), &context,
            [this](const QVariantMap &userInfo) { slots.append(userInfo.value(QStringLiteral("object"))); });
    }
    QObject context;
    QVariantList slots;
};

} // namespace

class TestNotesPanelsInstall : public QObject
{
    Q_OBJECT

    std::unique_ptr<NotesWindowRig> m_rig;
    NotesFixture *m_notes = nullptr;
    NotesView *m_view = nullptr;

    static void settle() { NotesWindowRig::settle(); }

    // Types " edited" at the end of the open note, an edit that cannot be saved: the database
    // refuses every write of a note from here on.
    bool typeWhatCannotBeSaved()
    {
        auto *body = m_view->editor() ? m_view->editor()->findChild<QPlainTextEdit *>() : nullptr;
        if (!body)
            return false;
        body->moveCursor(QTextCursor::End);
        QTest::keyClicks(body, QStringLiteral(" edited"));
        return m_notes->raw().exec(QStringLiteral(
            "CREATE TRIGGER refuse_update BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    }

private Q_SLOTS:
    void init()
    {
        m_rig = std::make_unique<NotesWindowRig>([](NotesView::Environment &env) { installNotesPanels(env); });
        m_notes = m_rig->notes.get();
        m_view = m_rig->view.get();
    }

    void cleanup()
    {
        m_view = nullptr;
        m_notes = nullptr;
        m_rig.reset();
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
        // A sheet of the window, titled by what it holds.
        const auto *voice = qobject_cast<QDialog *>(m_view->findChild<NotesVoiceDestinationsView *>()->parentWidget());
        QCOMPARE(voice->windowTitle(), AppLanguageStore::shared().t(u"notes.voiceDestinations"));
        QCOMPARE(voice->windowModality(), Qt::WindowModal);
        QVERIFY(!(voice->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        m_view->setShowSheet(NotesSheet::voiceDestinations, false);
        // The closed sheet goes once control is back in the event loop.
        QTRY_VERIFY(!m_view->findChild<NotesVoiceDestinationsView *>());

        runNotesPaletteAction(*m_view, actions[11]);
        QVERIFY(m_view->showsSheet(NotesSheet::conflicts));
        QVERIFY(m_view->findChild<NotesConflictSheet *>());
        QCOMPARE(m_view->findChild<NotesConflictSheet *>()->parentWidget()->windowTitle(),
            AppLanguageStore::shared().t(u"notes.conflicts.sheetTitle"));
    }

    // The commands that speak to the open editor post their notification (only the object tells
    // the reminder from find and replace); the others change the window; an unknown id does nothing.
    void eachCommandReachesItsTarget_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("posted");
        QTest::addColumn<int>("sheet");
        QTest::newRow("inspector") << QStringLiteral("inspector")
                                   << QStringList {QStringLiteral("murmela.notes.command.inspector:")} << -1;
        QTest::newRow("reminder") << QStringLiteral("reminder")
                                  << QStringList {QStringLiteral("murmela.notes.command.findReplace:reminder")} << -1;
        QTest::newRow("findReplace") << QStringLiteral("findReplace")
                                     << QStringList {QStringLiteral("murmela.notes.command.findReplace:")} << -1;
        QTest::newRow("move") << QStringLiteral("move") << QStringList() << int(NotesSheet::bulkMove);
        QTest::newRow("tag") << QStringLiteral("tag") << QStringList() << int(NotesSheet::bulkTag);
        QTest::newRow("case counts") << QStringLiteral("Inspector") << QStringList() << -1;
        QTest::newRow("unknown") << QStringLiteral("archive") << QStringList() << -1;
    }
    void eachCommandReachesItsTarget()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, posted);
        QFETCH(int, sheet);
        QObject context;
        QStringList seen;
        for (const char *name : {"murmela.notes.command.inspector", "murmela.notes.command.findReplace"}) {
            const QString observed = QLatin1String(name);
            NotificationCenter::shared().observe(observed, &context, [&seen, observed](const QVariantMap &userInfo) {
                seen.append(observed + QLatin1Char(':') + userInfo.value(QStringLiteral("object")).toString());
            });
        }
        runNotesPaletteAction(*m_view, command(id));
        QCOMPARE(seen, posted);
        for (const NotesSheet each : {NotesSheet::bulkMove, NotesSheet::bulkTag, NotesSheet::voiceDestinations})
            QCOMPARE(m_view->showsSheet(each), int(each) == sheet);
        QCOMPARE(m_view->store().listMode(), NotesListMode::list);
    }

    // The daily note command shows today in the journal and opens today's note, also when it
    // exists already; a new note opens empty.
    void theDailyAndNewCommandsOpenTheirNote()
    {
        const std::optional<NoteItem> today
            = runTask(NotesDailyNoteService::open(QDateTime::currentDateTime(), m_view->store(), m_view->database()));
        QVERIFY(today);
        m_view->store().setSelectedNoteID(std::nullopt);
        m_view->setSelectedJournalDate(QDateTime::currentDateTime().addDays(-7));
        runNotesPaletteAction(*m_view, command(QStringLiteral("dailyNote")));
        settle();
        QCOMPARE(m_view->store().listMode(), NotesListMode::journal);
        QCOMPARE(m_view->selectedJournalDate().date(), QDate::currentDate());
        QCOMPARE(m_view->store().selectedNoteID(), std::optional(today->id));

        runNotesPaletteAction(*m_view, command(QStringLiteral("new")));
        settle();
        const std::optional<QString> created = m_view->store().selectedNoteID();
        QVERIFY(created && *created != today->id);
        QCOMPARE(m_view->database().note(*created)->body, QString());
    }

    // A voice-slot id posts the number of its last dash-separated piece, then opens the sheet;
    // one whose last piece is no decimal number does neither.
    void aVoiceSlotIdPostsItsNumber_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("slot");
        QTest::newRow("voice-3") << QStringLiteral("voice-3") << 3;
        QTest::newRow("empty pieces dropped") << QStringLiteral("voice--8-") << 8;
        QTest::newRow("the last piece counts") << QStringLiteral("voice-1-2") << 2;
        QTest::newRow("no number") << QStringLiteral("voice-") << 0;
        QTest::newRow("a letter") << QStringLiteral("voice-x") << 0;
        QTest::newRow("digits then a letter") << QStringLiteral("voice-3a") << 0;
        QTest::newRow("a blank before the digit") << QStringLiteral("voice- 3") << 0;
    }
    void aVoiceSlotIdPostsItsNumber()
    {
        QFETCH(QString, id);
        QFETCH(int, slot);
        VoiceSlotSpy posted;
        runNotesPaletteAction(*m_view, command(id));
        QCOMPARE(posted.slots, slot ? QVariantList {slot} : QVariantList {});
        QCOMPARE(m_view->showsSheet(NotesSheet::voiceDestinations), slot != 0);
    }

    // Pin toggles the open note as listed, else as stored; a note in the trash that is not listed,
    // or no open note, changes nothing.
    void pinTogglesTheOpenNote_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("pinned");
        QTest::newRow("listed") << QStringLiteral("inbox") << true;
        QTest::newRow("not on the listed page") << QStringLiteral("work") << true;
        QTest::newRow("deleted, not listed") << QStringLiteral("deleted") << false;
        QTest::newRow("no open note") << QString() << false;
    }
    void pinTogglesTheOpenNote()
    {
        QFETCH(QString, where);
        QFETCH(bool, pinned);
        const QString folder
            = QString::fromLatin1(where == u"work" ? NotesDatabase::kWorkFolderID : NotesDatabase::kInboxID);
        const NoteItem note = m_notes->note(QStringLiteral("Open"), QStringLiteral("body"), folder);
        if (where == u"deleted")
            m_notes->setColumn(note.id, QStringLiteral("deleted_at"), QStringLiteral("2026-01-01T00:00:00Z"));
        m_view->store().reload();
        settle();
        if (!where.isEmpty())
            m_view->store().setSelectedNoteID(note.id);
        runNotesPaletteAction(*m_view, command(QStringLiteral("pin")));
        settle();
        const QString stored
            = m_notes->raw().column(QStringLiteral("SELECT pinned FROM notes WHERE id = '%1'").arg(note.id)).value(0);
        QCOMPARE(stored, pinned ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // A note row opens its note and leaves the list; a calendar row also shows the journal, even
    // when an unsaved draft keeps the open note; the Mind's hint and a row without a note do nothing.
    void aSearchHitOpensItsNote_data()
    {
        QTest::addColumn<NotesSearchScope>("scope");
        QTest::addColumn<bool>("withNote");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("journal");
        QTest::newRow("note") << NotesSearchScope::notes << true << false << true << false;
        QTest::newRow("calendar") << NotesSearchScope::calendar << true << false << true << true;
        QTest::newRow("calendar, refused") << NotesSearchScope::calendar << true << true << false << true;
        QTest::newRow("calendar, no note") << NotesSearchScope::calendar << false << false << false << false;
        QTest::newRow("mind") << NotesSearchScope::mind << true << false << false << false;
    }
    void aSearchHitOpensItsNote()
    {
        QFETCH(NotesSearchScope, scope);
        QFETCH(bool, withNote);
        QFETCH(bool, refused);
        QFETCH(bool, opens);
        QFETCH(bool, journal);
        const NoteItem first = m_notes->note(QStringLiteral("First"), QStringLiteral("body"));
        const NoteItem target = m_notes->note(QStringLiteral("Target"), QStringLiteral("body"));
        m_view->store().reload();
        settle();
        QVERIFY(m_view->applyNoteSelection(first.id));
        settle();
        if (refused)
            QVERIFY(typeWhatCannotBeSaved());
        NotesHybridSearchHit hit;
        hit.id = QStringLiteral("row");
        hit.scope = scope;
        if (withNote)
            hit.noteID = target.id;
        openNotesPaletteHit(*m_view, hit);
        // The refusal lands from the database's queue, however slow the machine: the note comes back.
        if (refused)
            QVERIFY(NotesDraftControllerTestAccess::waitForRefusal(*m_rig->drafts));
        settle();
        QCOMPARE(m_view->store().selectedNoteID(), std::optional(opens ? target.id : first.id));
        QCOMPARE(m_view->store().listMode(), journal ? NotesListMode::journal : NotesListMode::list);
    }

    void aRefusedNoteComesBackWhicheverWayItWasLeft_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("a click in the list") << QStringLiteral("click");
        QTest::newRow("a key in the list") << QStringLiteral("key");
        QTest::newRow("a search hit") << QStringLiteral("hit");
        QTest::newRow("a calendar hit") << QStringLiteral("calendar");
        QTest::newRow("the daily note") << QStringLiteral("daily");
        QTest::newRow("a new note") << QStringLiteral("new");
        QTest::newRow("two notes on within the wait") << QStringLiteral("twice");
        QTest::newRow("typed before the note was read") << QStringLiteral("unread");
        QTest::newRow("the window closed") << QStringLiteral("close");
    }

    // Text typed into a note that is left at once (within the autosave's wait) goes to the
    // database's queue, and the database refuses it. Whichever way the note was left, the note
    // comes back once the refusal lands, showing that text and the failure; a window closed
    // meanwhile shows it on its next opening.
    void aRefusedNoteComesBackWhicheverWayItWasLeft()
    {
        QFETCH(QString, way);
        const NoteItem first = m_notes->note(QStringLiteral("First"), QStringLiteral("body"));
        const NoteItem target = m_notes->note(QStringLiteral("Target"), QStringLiteral("body"));
        const NoteItem third = m_notes->note(QStringLiteral("Third"), QStringLiteral("body"));
        m_view->store().reload();
        settle();
        QVERIFY(m_view->applyNoteSelection(first.id));
        // Unread, the note holds the keys until its read lands; only then are they its text.
        if (way != u"unread")
            settle();
        QVERIFY(typeWhatCannotBeSaved());

        NotesHybridSearchHit hit;
        hit.id = QStringLiteral("row");
        hit.noteID = target.id;
        NotesPlainList *plain = m_view->listColumn()->plainList();
        NotesNoteListView *list = plain->listView();
        if (way == u"click") {
            list->setCurrentIndex(plain->model()->index(plain->model()->rowOf(target.id)));
        } else if (way == u"key") {
            QCOMPARE(plain->model()->rowOf(first.id), plain->model()->rowOf(target.id) + 1);
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Up);
        } else if (way == u"hit" || way == u"calendar") {
            hit.scope = way == u"hit" ? NotesSearchScope::notes : NotesSearchScope::calendar;
            openNotesPaletteHit(*m_view, hit);
        } else if (way == u"daily") {
            runNotesPaletteAction(*m_view, command(QStringLiteral("dailyNote")));
        } else if (way == u"new") {
            runNotesPaletteAction(*m_view, command(QStringLiteral("new")));
        } else if (way == u"twice") {
            QVERIFY(m_view->applyNoteSelection(target.id));
            QVERIFY(m_view->applyNoteSelection(third.id));
        } else if (way == u"unread") {
            QVERIFY(m_view->applyNoteSelection(target.id));
        } else {
            m_view->hide();
        }
        // Left at once; the daily note and a new note open once the database has found or made them.
        QVERIFY(m_view->store().selectedNoteID() != std::optional(first.id) || way == u"close" || way == u"daily"
            || way == u"new");

        QVERIFY(NotesDraftControllerTestAccess::waitForRefusal(*m_rig->drafts));
        if (way == u"close") {
            // Kept for the note, the failure told; the window opened again shows it.
            QCOMPARE(m_rig->drafts->unsavedDrafts().size(), 1);
            QCOMPARE(m_rig->drafts->unsavedDrafts().first().body, QStringLiteral("body edited"));
            m_view->show();
        }
        settle();
        QCOMPARE(m_view->store().selectedNoteID(), std::optional(first.id));
        QVERIFY(m_view->editor());
        QCOMPARE(m_view->editor()->note().id, first.id);
        QCOMPARE(m_view->editor()->findChild<QPlainTextEdit *>()->toPlainText(), QStringLiteral("body edited"));
        QCOMPARE(m_rig->drafts->dirtyState().kind(), DirtyState::Kind::SaveFailed);
        QCOMPARE(m_notes->db->note(first.id)->body, QStringLiteral("body"));
    }

    // Each settled conflict brings the window's list and banner up to date; the sheet closes once
    // none is left.
    void theConflictSheetKeepsTheWindowInStep()
    {
        const NoteItem a = m_notes->note(QStringLiteral("A"), QStringLiteral("mine"));
        const NoteItem b = m_notes->note(QStringLiteral("B"), QStringLiteral("mine"));
        SyncConflictStore::save(QLatin1String(SyncConflictStore::kNotesKey), QList {cloudCopy(a), cloudCopy(b)});
        QCOMPARE(m_view->notesConflicts().size(), 2);
        m_view->setShowSheet(NotesSheet::conflicts, true);
        auto *sheet = m_view->findChild<NotesConflictSheet *>();
        QVERIFY(sheet);

        sheet->keepMine(cloudCopy(a));
        QTRY_COMPARE(m_view->notesConflicts().size(), 1);
        QCOMPARE(m_view->conflictBanner()->lines(), QStringList {QStringLiteral("\u2022 B (cloud)")});
        settle();
        QVERIFY(m_view->showsSheet(NotesSheet::conflicts));
        sheet->keepMine(cloudCopy(b));
        QTRY_VERIFY(m_view->notesConflicts().isEmpty());
        QTRY_VERIFY(!m_view->showsSheet(NotesSheet::conflicts));
        QVERIFY(m_view->conflictBanner()->isHidden());
    }
};

MURMELA_TEST_MAIN(TestNotesPanelsInstall)
#include "tst_notespanelsinstall.moc"
