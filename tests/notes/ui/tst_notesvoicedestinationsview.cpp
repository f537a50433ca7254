/*
 * Drives the voice destinations sheet through its real child widgets, found by object name, and
 * compares what they show with the rows in note_voice_destinations. Each test begins with a new
 * fixture and that table emptied; tests that need existing rows add them before building the view.
 * Edits made in the sheet are written on the database's queue, so a test calls
 * test::settleNotesGate() between the input and reading the store.
 */
#include <QtTest>

#include <QComboBox>
#include <QLineEdit>

#include "notes/ui/sheets/NotesVoiceDestinationsView.h"
#include "support/QueueHold.h"
#include "support/TestMain.h"
#include "NotesUiTestSupport.h"
#include "../NotesStoreRig.h"
#include "../NotesTestSupport.h"

using namespace murmela;
using test::NotesFixture;

namespace {

const QString kVoiceInbox = QString::fromLatin1(NotesDatabase::kInboxID);

// A reload's old rows are deleted once control returns to the event loop, and the new ones shown.
QWidget *row(QWidget &view, int slot)
{
    QCoreApplication::sendPostedEvents();
    // Deferred deletes need this explicit call, as the plain one above leaves them pending when no
    // event loop is running. Without it findChild could return an old row with the same object
    // name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return view.findChild<QWidget *>(QStringLiteral("notes.voiceDestinations.slot.%1").arg(slot));
}

QLineEdit *labelField(QWidget &view, int slot)
{
    // Label fields share one object name across slots, so the search starts from the slot's own
    // row. The slot must be one the view shows, because the row is used unchecked.
    return row(view, slot)->findChild<QLineEdit *>(u"notes.voiceDestinations.label"_qs);
}

QComboBox *folderPicker(QWidget &view, int slot)
{
    return row(view, slot)->findChild<QComboBox *>(u"notes.voiceDestinations.folder"_qs);
}

std::optional<NoteVoiceDestination> stored(NotesDatabase &db, int slot)
{
    for (const NoteVoiceDestination &destination : db.voiceDestinations())
        if (destination.slot == slot)
            return destination;
    // No row for the slot is a normal result: a slot can show defaults without being stored.
    return std::nullopt;
}

} // namespace

class TestNotesVoiceDestinationsView : public QObject
{
    Q_OBJECT

    std::unique_ptr<NotesFixture> m_notes;

private Q_SLOTS:
    void init()
    {
        m_notes = std::make_unique<NotesFixture>();
        QVERIFY(m_notes->raw().exec("DELETE FROM note_voice_destinations;"));
    }

    // Views are locals of the tests, so they are gone before the database they point to.
    void cleanup() { m_notes.reset(); }

    void anEmptyTableShowsEightDefaultSlotsAndWritesNothing()
    {
        NotesVoiceDestinationsView view({}, m_notes->db.get());
        view.show();
        QCOMPARE(view.destinations().size(), 8);
        for (int slot = 1; slot <= 8; ++slot) {
            QCOMPARE(labelField(view, slot)->text(), QStringLiteral("Slot %1").arg(slot));
            QCOMPARE(view.folderID(slot), kVoiceInbox);
            // The slot's chord in Linux names.
            QVERIFY(!test::labelFormatsShowing(row(view, slot), QStringLiteral("Ctrl+Alt+%1").arg(slot)).isEmpty());
        }
        // The defaults come from the view alone; showing them must not create rows.
        QVERIFY(m_notes->db->voiceDestinations().isEmpty());
    }

    // Every keystroke is stored; closing the sheet at once loses nothing.
    void eachKeystrokeIsSavedTrimmed()
    {
        auto view = std::make_unique<NotesVoiceDestinationsView>(std::function<void()> {}, m_notes->db.get());
        view->show();
        QLineEdit *field = labelField(*view, 2);
        field->clear();
        QTest::keyClicks(field, u"Ideas "_qs);
        // Written on the database's queue, each keystroke in turn.
        test::settleNotesGate();
        QCOMPARE(stored(*m_notes->db, 2)->label, u"Ideas"_qs);
        // Only the stored text is trimmed. Were the field trimmed too, the next key would give
        // "Ideasx" instead of "Ideas x".
        QCOMPARE(field->text(), u"Ideas "_qs);
        QTest::keyClicks(field, u"x"_qs);
        // Destroying the view before settling checks that the last keystroke's write does not
        // depend on the view being alive.
        view.reset();
        test::settleNotesGate();
        QCOMPARE(stored(*m_notes->db, 2)->label, u"Ideas x"_qs);
        QCOMPARE(stored(*m_notes->db, 2)->folderID, kVoiceInbox);
    }

    // Typing a label returns while the database is busy; the label is stored once it is free.
    void aLabelTypedWaitsOnTheQueueNotTheSheet()
    {
        NotesVoiceDestinationsView view({}, m_notes->db.get());
        view.show();
        QLineEdit *field = labelField(view, 2);
        field->clear();
        // Lets earlier writes finish, so that only the typing below meets the held queue.
        test::settleNotesGate();
        murmela::test::QueueHold hold;
        QVERIFY(hold.returnsWithoutWaiting([field] { QTest::keyClicks(field, u"Ideas"_qs); }));
        hold.release();
        test::settleNotesGate();
        QCOMPARE(stored(*m_notes->db, 2)->label, u"Ideas"_qs);
    }

    void aClearedLabelStoresNothing()
    {
        QVERIFY(m_notes->db->setVoiceDestination(3, u"Work log"_qs, kVoiceInbox));
        NotesVoiceDestinationsView view({}, m_notes->db.get());
        view.show();
        QLineEdit *field = labelField(view, 3);
        QCOMPARE(field->text(), u"Work log"_qs);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        test::settleNotesGate();
        QCOMPARE(field->text(), QString());
        QCOMPARE(stored(*m_notes->db, 3)->label, u"Work log"_qs);
        // Reloading replaces the rows, so the label field is looked up again afterwards instead of
        // reusing the old pointer.
        view.reload();
        QCOMPARE(labelField(view, 3)->text(), u"Work log"_qs);
    }

    void choosingAFolderStoresTheSlotWithItsLabel()
    {
        const auto work = m_notes->db->createFolder(u"Projects"_qs, std::nullopt);
        QVERIFY(work);
        QVERIFY(m_notes->db->setVoiceDestination(5, u"Old"_qs, u"gone-folder"_qs));
        NotesVoiceDestinationsView view({}, m_notes->db.get());
        view.show();
        // The stored folder ID matches no entry, so nothing is selected.
        QCOMPARE(folderPicker(view, 5)->currentIndex(), -1);

        QComboBox *picker = folderPicker(view, 4);
        const int index = picker->findData(work->id);
        QVERIFY(index >= 0);
        picker->setCurrentIndex(index);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
        // emits it itself.
        Q_EMIT picker->activated(index);
        test::settleNotesGate();
        QCOMPARE(stored(*m_notes->db, 4), (NoteVoiceDestination {4, u"Slot 4"_qs, work->id}));

        picker = folderPicker(view, 5);
        // This picker's current index is still -1, so the folder has to come from the signal's
        // argument. Reusing the index found in slot 4's picker relies on both listing the folders
        // in the same order.
        Q_EMIT picker->activated(index);
        test::settleNotesGate();
        QCOMPARE(stored(*m_notes->db, 5), (NoteVoiceDestination {5, u"Old"_qs, work->id}));
    }
};

MURMELA_TEST_MAIN(TestNotesVoiceDestinationsView)
#include "tst_notesvoicedestinationsview.moc"
