/*
 * Runs captures, spoken and typed, through the notes results handlers over a real but temporary
 * notes database, then compares the stored rows, the notices and the recorded hook calls with what
 * a case expects. A rig builds the store with one earlier note, starts a capture and lets the
 * database queue drain before the tables are read through a separate raw handle. Triggers that
 * make a table's writes fail drive the fallbacks: the note, then the outbox, then a file outside
 * the database. The last tests cover the neighbours: how dictation passes spoken notes and
 * reminders on, and when the life log service is asked.
 */
#include <QtTest>

#include <atomic>
#include <thread>

#include "account/AuthStore.h"
#include "account/AuthTokenStorage.h"
#include "app/AppDelegate.h"
#include "app/dictation/CoordinatorDictation.h"
#include "app/dictation/DictationInstall.h"
#include "app/notes/LifeVoiceCaptureBridge.h"
#include "app/notes/NotesCaptureResults.h"
#include "app/runtime/ShellRuntime.h"
#include "dictation/session/RecordingHUD.h"
#include "dictation/session/DictationDelivery.h"
#include "platform/KeyEventSource.h"
#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/NotifySettingsStore.h"
#include "notes/capture/NotesPendingCaptures.h"
#include "notes/records/NoteVoiceDestination.h"
#include "notes/database/NotesDatabase.h"
#include "notes/reminders/ReminderPreferencesStore.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/StorageTestSupport.h"
#include "notes/ReminderTestSupport.h"
#include "support/FakeDesktop.h"
#include "support/FakeService.h"
#include "support/FakeTokens.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "LaunchSteps.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// The ids are Latin-1 constants of the database class, turned into QString once so that they can
// be joined with row text and compared with query results.
const QString kInboxFolder = QString::fromLatin1(NotesDatabase::kInboxID);
const QString kWorkFolder = QString::fromLatin1(NotesDatabase::kWorkFolderID);
const QString kPersonal = QString::fromLatin1(NotesDatabase::kPersonalFolderID);

// Title and body are joined by a bar, the form shown() gives, so one string checks both parts of a
// notice.
const QString kQueued = QStringLiteral("Note kept for later|The note could not be written just now. It is kept, and "
                                       "written when Murmela starts again or when you retry it in the notes window.");
// The title stands between curly quotes, U+201C and U+201D, not plain ones. The wording is
// English, which the rig's constructor selects before anything is captured.
QString savedNotice(const QString &title)
{
    return QStringLiteral("Note saved|\u201C%1\u201D is in your notes.").arg(title);
}

// Mirrors how RawDb::rows joins the columns of a result, so a case can state folder and body in
// the order of "SELECT folder_id, body".
QString row(const QString &folder, const QString &body)
{
    return folder + u'|' + body;
}

// One value for each handler of the results object that start() can call. The two typed kinds,
// typed and append, take no callback, so their outcome shows only in the database, the notices and
// the hooks.
enum class Capture { voiceNote, typed, append, intentNote, intentReminder };

// The results over a fresh notes store holding one earlier note, with what they start recorded.
struct ResultsRig
{
    // Members are built in declared order and destroyed in reverse, so the temporary home is in
    // place before the database below is made and goes after it.
    TempHome home;
    // replaceShared hands back the store that was shared before. The rig keeps it for its own
    // lifetime and the destructor puts it back.
    std::unique_ptr<NotesDatabase> previous = NotesDatabase::replaceShared(std::make_unique<NotesDatabase>());
    // Shared with the notifier: the notifier posts to it and shown() reads from it.
    std::shared_ptr<RecordingNotificationCenter> center = std::make_shared<RecordingNotificationCenter>();
    int notesShown = 0;
    // Entries have the form "note id|text", so a check covers which note was structured as well as
    // with what words.
    QStringList structured;
    QStringList lifeLogged;
    QStringList changed;
    // Id of the note "Shopping" that the constructor writes. It is the note an append goes to, and
    // newNoteIDs() leaves it out.
    QString earlier;
    // Held by pointer because it can be built only in the constructor's body, after its services
    // are filled in.
    std::unique_ptr<NotesCaptureResults> results;
    // The object the notification centre observes for. Declared last, it is destroyed before the
    // lists that the callback writes to.
    QObject observer;

    ResultsRig()
    {
        // Set before anything else, since the expected notices are spelled out in English.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        MurmelaNotifier::setCenter(center);
        NotesCaptureResults::Services services;
        // The hooks stand in for the application and only write down that they ran. They hold
        // this, so the rig has to stay where it was built.
        services.showNotes = [this] { ++notesShown; };
        services.structure = [this](const QString &noteID, const QString &text) { structured << noteID + u'|' + text; };
        services.lifeLog = [this](const NoteItem &note) { lifeLogged << note.id; };
        results = std::make_unique<NotesCaptureResults>(NotesDatabase::shared(), std::move(services));
        // Written straight to the database and before the observer below is registered, so that
        // `changed` starts empty and holds only what a capture announces.
        earlier = NotesDatabase::shared().appendVoiceCapture(QStringLiteral("Shopping"), kPersonal)->id;
        // The note's id travels under the key "object" of the notification's data.
        NotificationCenter::shared().observe(QStringLiteral("murmela.notesDidChange"), &observer,
            [this](const QVariantMap &userInfo) { changed << userInfo.value(QStringLiteral("object")).toString(); });
    }
    ~ResultsRig()
    {
        // The notifier is static and would otherwise keep this rig's centre for the next case.
        MurmelaNotifier::setCenter(nullptr);
        NotesDatabase::replaceShared(std::move(previous));
    }

    // Title and body of what reached the desktop.
    QStringList shown()
    {
        QStringList texts;
        for (const UserNotificationRequest &request : center->take())
            texts << request.title + u'|' + request.body;
        return texts;
    }
    // Opens the database file anew for each call, apart from the results object and its queue.
    // This is what lets a test read the tables while that queue is held up.
    RawDb raw() { return RawDb(MurmelaSQLiteBackup::databasePath()); }
    QStringList rows(const char *sql) { return raw().rows(QString::fromLatin1(sql)); }
    // The notes after the earlier one.
    QStringList newNoteIDs()
    {
        // Ordered by id, as in the cases' own query, where the earlier note is expected first.
        // With nothing new the list is empty, and callers that take value(0) get an empty string.
        QStringList ids = rows("SELECT id FROM notes ORDER BY id");
        ids.removeAll(earlier);
        return ids;
    }
    // Every write of the table fails from here on.
    void refuse(const QString &table)
    {
        // refuse("notes") makes the triggers refuse_notes_INSERT and refuse_notes_UPDATE.
        // RAISE(ABORT) undoes the statement and gives the writer an error; deletes still pass. It
        // must run after the constructor, which needs to write the earlier note itself. A failed
        // QVERIFY leaves only this function, not the test that called it.
        for (const char *event : {"INSERT", "UPDATE"}) {
            QVERIFY(raw().exec(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, "
                                              "'no'); END;")
                                   .arg(table, QLatin1String(event))));
        }
    }
    // Lets what waits on the database's queue land on the main thread.
    static void settle()
    {
        // The empty job finishes after the jobs queued before it, and processEvents then delivers
        // what they posted to the main thread. What lands there may queue another job, so this is
        // done three times rather than once.
        for (int round = 0; round < 3; ++round) {
            runTask(MurmelaSQLiteGate::awaitSync([] {}));
            QCoreApplication::processEvents();
        }
    }
    // Whether the handler says the words are stored, once the database answered; the typed ones
    // say nothing.
    bool capture(Capture kind, const QString &text, const std::optional<QString> &folder)
    {
        // Empty until the handler answers, which keeps "no answer" apart from the answer false.
        // The callback writes to this local, so settle() has to bring the answer before the
        // function returns.
        std::optional<bool> stored;
        start(kind, text, folder, [&stored](bool answer) {
            // qFatal ends the whole test program, since a failed check inside a callback would not
            // stop the capture that called it.
            if (stored)
                qFatal("a capture answered twice");
            stored = answer;
        });
        settle();
        // A voice capture that gave no answer counts as not stored. The typed kinds have no
        // callback and so give true whatever happened to the text.
        return stored.value_or(kind == Capture::typed || kind == Capture::append);
    }
    // Starts the capture; the voice ones answer `stored` once the database did.
    void start(
        Capture kind, const QString &text, const std::optional<QString> &folder, NotesCaptureResults::Stored stored)
    {
        // A voice note needs a folder, since the optional is dereferenced unchecked. Append and
        // the two spoken intents ignore the folder, and the typed kinds drop `stored` without
        // calling it.
        switch (kind) {
        case Capture::voiceNote:
            results->handleNoteCaptureResult(text, *folder, std::move(stored));
            return;
        case Capture::typed:
            results->handleSaveTextCapture(text, folder);
            return;
        case Capture::append:
            results->handleAppendToLastNote(text);
            return;
        case Capture::intentNote:
            results->ingestVoiceIntentNote(text, std::move(stored));
            return;
        case Capture::intentReminder:
            results->ingestVoiceIntentReminder(text, std::move(stored));
            return;
        }
    }
};

} // namespace

// Lets the enum travel through QVariant as a test column. The macro has to stand outside any
// namespace, so it comes after the anonymous one that holds the enum.
Q_DECLARE_METATYPE(Capture)

class TestNotesCaptureResults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What each capture becomes, what is announced and told, and what runs after it.
    void captureResults_data()
    {
        // The column names and types must match the QFETCH lines of captureResults() exactly, and
        // a row streams its values in this same order.
        QTest::addColumn<Capture>("capture");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("folder");
        QTest::addColumn<bool>("autoFromVoice");
        // The table whose writes fail: "notes", "note_reminders" or none.
        QTest::addColumn<QString>("refused");
        // Folder and body of every note, the earlier one first.
        QTest::addColumn<QStringList>("notes");
        // Columns kind, text and folder of the outbox, joined by bars; a folder that is null reads
        // "<null>", as in "appendToLast|eggs|<null>".
        QTest::addColumn<QStringList>("outbox");
        QTest::addColumn<QStringList>("reminders");
        // Notices in the order they were posted, as "title|body". An empty list means that nothing
        // may be shown.
        QTest::addColumn<QStringList>("shown");
        // Text of the structuring started; "-" for none.
        QTest::addColumn<QString>("structured");
        // How often the hook that brings up the notes window ran, which is 1 for typed text that
        // is not blank and 0 for speech.
        QTest::addColumn<int>("notesShown");
        QTest::addColumn<bool>("lifeLogged");
        // True expects the last edited note to be the one written, false expects none to be
        // recorded.
        QTest::addColumn<bool>("lastEdited");

        const QString earlier = kPersonal + QStringLiteral("|Shopping");
        // The rows deduce a column's type from the value streamed, so an empty folder has to be a
        // std::optional<QString>; a bare std::nullopt would not match the column.
        const std::optional<QString> none;
        // With reminders on, "on friday at 5pm" is taken as the time and "call mom" is left as the
        // text of both note and reminder.
        const QString calls = QStringLiteral("call mom on friday at 5pm");
        using C = Capture;

        // Of the captures in this table, only a voice note that was written and did not become a
        // reminder reaches the life log. Spoken notes and typed text do not.
        QTest::newRow("voice note into its slot's folder")
            << C::voiceNote << QStringLiteral("Idea for the garden") << std::optional(kWorkFolder) << true << QString()
            << QStringList {earlier, row(kWorkFolder, QStringLiteral("Idea for the garden"))} << QStringList()
            << QStringList() << QStringList {savedNotice(QStringLiteral("Idea for the garden"))}
            << QStringLiteral("Idea for the garden") << 0 << true << true;
        // "Take a note: buy seeds." loses the phrase, the colon and the closing full stop. The
        // body, the notice and the structuring then all use "buy seeds".
        QTest::newRow("voice note of a note phrase keeps the words after it")
            << C::voiceNote << QStringLiteral("Take a note: buy seeds.") << std::optional(kWorkFolder) << true
            << QString() << QStringList {earlier, row(kWorkFolder, QStringLiteral("buy seeds"))} << QStringList()
            << QStringList() << QStringList {savedNotice(QStringLiteral("buy seeds"))} << QStringLiteral("buy seeds")
            << 0 << true << true;
        // Cutting the phrase from "New note" would leave nothing to store, so the text stays
        // whole.
        QTest::newRow("voice note of a note phrase alone keeps the whole text")
            << C::voiceNote << QStringLiteral("New note") << std::optional(kWorkFolder) << true << QString()
            << QStringList {earlier, row(kWorkFolder, QStringLiteral("New note"))} << QStringList() << QStringList()
            << QStringList {savedNotice(QStringLiteral("New note"))} << QStringLiteral("New note") << 0 << true << true;
        // The phrase turns a voice note into a reminder: the slot's Work folder gives way to the
        // Inbox, and "Reminder created" takes the place of "Note saved". The note is still
        // structured, but it is neither life logged nor recorded as last edited.
        QTest::newRow("voice note of a reminder phrase: Inbox and a reminder")
            << C::voiceNote << QStringLiteral("Remind me to ") + calls << std::optional(kWorkFolder) << true
            << QString() << QStringList {earlier, row(kInboxFolder, QStringLiteral("call mom"))} << QStringList()
            << QStringList {QStringLiteral("call mom")} << QStringList {QStringLiteral("Reminder created|call mom")}
            << QStringLiteral("call mom") << 0 << false << false;
        // The note itself says no reminder was set, since the notice may pass unseen.
        const QString unset = QStringLiteral("buy bread\n\nNo reminder was set: no time was recognised.");
        // The spaces around " buy bread " are trimmed before the remark is added after a blank
        // line. The notice's title is the first line alone, while the structuring gets the remark
        // too. Two notices are expected, the saved one first.
        QTest::newRow("spoken reminder without a time: a note that says so, and a hint")
            << C::intentReminder << QStringLiteral(" buy bread ") << none << true << QString()
            << QStringList {earlier, row(kInboxFolder, unset)} << QStringList() << QStringList()
            << QStringList {savedNotice(QStringLiteral("buy bread")),
                   QStringLiteral("Add a reminder|No time was recognised. Open the note and add the reminder by "
                                  "hand, for example \u201Ctomorrow at 9\u201D.")}
            << unset << 0 << false << true;
        // With the preference off the time is not cut out: the body stays "call mom on friday at
        // 5pm", and no remark about a missing reminder is added.
        QTest::newRow("spoken reminder with reminders from voice off: a note")
            << C::intentReminder << calls << none << false << QString()
            << QStringList {earlier, row(kInboxFolder, calls)} << QStringList() << QStringList()
            << QStringList {savedNotice(calls)} << calls << 0 << false << true;
        // A spoken note has no slot and so no folder of its own. Line breaks at the ends are
        // trimmed like spaces.
        QTest::newRow("spoken note goes to the Inbox")
            << C::intentNote << QStringLiteral("\nplan the trip ") << none << true << QString()
            << QStringList {earlier, row(kInboxFolder, QStringLiteral("plan the trip"))} << QStringList()
            << QStringList() << QStringList {savedNotice(QStringLiteral("plan the trip"))}
            << QStringLiteral("plan the trip") << 0 << false << true;
        // The notes window comes up and shows the result, so a notice would say the same twice.
        // Blanks and line breaks around the text are trimmed.
        QTest::newRow("typed capture with no folder: Inbox, notes shown, not told")
            << C::typed << QStringLiteral("  Buy milk\n") << none << true << QString()
            << QStringList {earlier, row(kInboxFolder, QStringLiteral("Buy milk"))} << QStringList() << QStringList()
            << QStringList() << QStringLiteral("Buy milk") << 1 << false << true;
        // The new text follows the old after a blank line, within the same row, so the list holds
        // one note. No structuring is started for an append.
        QTest::newRow("append: the last note takes it, notes shown, not told")
            << C::append << QStringLiteral("eggs") << none << true << QString()
            << QStringList {row(kPersonal, QStringLiteral("Shopping\n\neggs"))} << QStringList() << QStringList()
            << QStringList() << QStringLiteral("-") << 1 << false << true;

        // The outbox is another table and still takes the entry, along with the slot's folder, so
        // that a later write can file the note where it was meant to go. Without a note there is
        // no id to structure, log or record as edited.
        QTest::newRow("refused voice note: queued and told")
            << C::voiceNote << QStringLiteral("Idea") << std::optional(kWorkFolder) << true << QStringLiteral("notes")
            << QStringList {earlier} << QStringList {QStringLiteral("voiceCapture|Idea|") + kWorkFolder}
            << QStringList() << QStringList {kQueued} << QStringLiteral("-") << 0 << false << false;
        // The window is shown on failure too, and here a notice is added, since the text would not
        // be found among the notes.
        QTest::newRow("refused typed capture: queued, told, notes shown")
            << C::typed << QStringLiteral("Typed") << std::optional(kWorkFolder) << true << QStringLiteral("notes")
            << QStringList {earlier} << QStringList {QStringLiteral("saveText|Typed|") + kWorkFolder} << QStringList()
            << QStringList {kQueued} << QStringLiteral("-") << 1 << false << false;
        // The entry has no folder, as its place is whichever note is the last one. The earlier
        // note must keep its body unchanged.
        QTest::newRow("refused append: queued, told, notes shown")
            << C::append << QStringLiteral("eggs") << none << true << QStringLiteral("notes") << QStringList {earlier}
            << QStringList {QStringLiteral("appendToLast|eggs|<null>")} << QStringList() << QStringList {kQueued}
            << QStringLiteral("-") << 1 << false << false;
        // The entry carries "call mom", already without the time, and the Inbox as its folder. The
        // kind is that of a voice capture, and one row shows that note and reminder did not queue
        // separately.
        QTest::newRow("refused spoken reminder: queued once, told, no reminder")
            << C::intentReminder << calls << none << true << QStringLiteral("notes") << QStringList {earlier}
            << QStringList {QStringLiteral("voiceCapture|call mom|") + kInboxFolder} << QStringList()
            << QStringList {kQueued} << QStringLiteral("-") << 0 << false << false;

        // Here the note's own write succeeds and the reminder's fails, so the note has to stay and
        // nothing goes to the outbox. The one notice says both things, in place of "Note saved".
        QTest::newRow("spoken reminder whose reminder is refused: the note, and told to add it")
            << C::intentReminder << calls << none << true << QStringLiteral("note_reminders")
            << QStringList {earlier, row(kInboxFolder, QStringLiteral("call mom"))} << QStringList() << QStringList()
            << QStringList {QStringLiteral("Add a reminder|The note is saved, but its reminder could not be stored. "
                                           "Open the note and add the reminder again.")}
            << QStringLiteral("call mom") << 0 << false << false;

        // Blank text must leave no trace, not even a shown window. The folder is given for all
        // five kinds because the voice note handler dereferences it. The number in the row's name
        // is the enum's value, so "capture 0" is the voice note.
        for (const Capture each : {C::voiceNote, C::typed, C::append, C::intentNote, C::intentReminder}) {
            QTest::addRow("blank text, capture %d", int(each))
                << each << QStringLiteral(" \n\t") << std::optional(kWorkFolder) << true << QString()
                << QStringList {earlier} << QStringList() << QStringList() << QStringList() << QStringLiteral("-") << 0
                << false << false;
        }
    }

    void captureResults()
    {
        QFETCH(Capture, capture);
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, folder);
        QFETCH(bool, autoFromVoice);
        QFETCH(QString, refused);
        QFETCH(QStringList, notes);
        QFETCH(QStringList, outbox);
        QFETCH(QStringList, reminders);
        QFETCH(QStringList, shown);
        QFETCH(QString, structured);
        QFETCH(int, notesShown);
        QFETCH(bool, lifeLogged);
        QFETCH(bool, lastEdited);

        ResultsRig rig;
        UserDefaults::shared().setValue(QString::fromLatin1(ReminderPreferencesStore::autoFromVoiceKey), autoFromVoice);
        // Done only now because the rig's constructor has to write the earlier note into the same
        // table first.
        if (!refused.isEmpty())
            rig.refuse(refused);
        rig.capture(capture, text, folder);

        QCOMPARE(rig.rows("SELECT folder_id, body FROM notes ORDER BY id"), notes);
        QCOMPARE(rig.rows("SELECT kind, text, folder_id FROM notes_outbox ORDER BY rowid"), outbox);
        QCOMPARE(rig.rows("SELECT remind_text FROM note_reminders"), reminders);
        QCOMPARE(rig.shown(), shown);
        QCOMPARE(rig.notesShown, notesShown);

        const QStringList created = rig.newNoteIDs();
        // With no new note this is an empty string. That does no harm, since the comparisons below
        // then expect empty lists.
        const QString target = capture == Capture::append ? rig.earlier : created.value(0);
        // A refused reminder still counts as written, because its note was stored. The note must
        // then be announced exactly once.
        const bool written = refused != u"notes" && !text.trimmed().isEmpty();
        QCOMPARE(rig.changed, written ? QStringList {target} : QStringList());
        // "-" stands for no structuring at all, which an empty text could not tell from
        // structuring an empty note.
        QCOMPARE(rig.structured, structured == u"-" ? QStringList() : QStringList {target + u'|' + structured});
        QCOMPARE(rig.lifeLogged, lifeLogged ? QStringList {target} : QStringList());
        QCOMPARE(NotesLastEditedStore::noteID(), lastEdited ? std::optional(target) : std::nullopt);
        if (!reminders.isEmpty()) {
            const QStringList ids = rig.rows("SELECT id, note_id FROM note_reminders");
            // The id must be an upper-case UUID: 8 digits, three groups of 4, then 12, 36
            // characters with the hyphens, followed by the bar before note_id. Lower-case hex
            // digits fail the match.
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\|"))
                         .match(ids.value(0))
                         .hasMatch(),
                qPrintable(ids.value(0)));
            // The second column has to be the id of the note just written, which ties the reminder
            // to it.
            QVERIFY(ids.value(0).endsWith(target));
        }
    }

    // Every capture returns while the database is busy; the note is written, announced, told and
    // shown, and a voice capture answered stored, once the database answers, and not before.
    void capturesWaitOnTheQueueNotTheCaller_data()
    {
        QTest::addColumn<Capture>("capture");
        QTest::addColumn<QString>("text");
        // The body written, in the new note or the earlier one.
        QTest::addColumn<QString>("body");
        // The two counts mirror each other: typed text brings up the window and gives no notice,
        // speech gives a notice and leaves the window alone.
        QTest::addColumn<int>("notesShown");
        QTest::addColumn<int>("told");
        QTest::newRow("typed") << Capture::typed << QStringLiteral("Buy milk") << QStringLiteral("Buy milk") << 1 << 0;
        QTest::newRow("append") << Capture::append << QStringLiteral("eggs") << QStringLiteral("Shopping\n\neggs") << 1
                                << 0;
        QTest::newRow("voice note") << Capture::voiceNote << QStringLiteral("Buy milk") << QStringLiteral("Buy milk")
                                    << 0 << 1;
        QTest::newRow("spoken note") << Capture::intentNote << QStringLiteral("Buy milk") << QStringLiteral("Buy milk")
                                     << 0 << 1;
        QTest::newRow("spoken reminder") << Capture::intentReminder << QStringLiteral("call mom on friday at 5pm")
                                         << QStringLiteral("call mom") << 0 << 1;
    }
    // A job that waits on a semaphore holds up the database queue while the capture starts. A
    // second thread watches for the main thread blocking on that queue and opens it if so, which
    // turns a deadlock into a failed check.
    void capturesWaitOnTheQueueNotTheCaller()
    {
        QFETCH(Capture, capture);
        QFETCH(QString, text);
        QFETCH(QString, body);
        QFETCH(int, notesShown);
        QFETCH(int, told);
        ResultsRig rig;
        UserDefaults::shared().setValue(QString::fromLatin1(ReminderPreferencesStore::autoFromVoiceKey), true);
        const bool voice = capture != Capture::typed && capture != Capture::append;
        std::optional<bool> stored;
        // Shared with the job, which waits on it from the queue and keeps its own reference. It
        // starts at 0, so acquire() blocks until a release.
        auto gate = std::make_shared<QSemaphore>(0);
        // The task is kept so that it can be run to its end after the release.
        QCoro::Task<void> holding = MurmelaSQLiteGate::awaitSync([gate] { gate->acquire(); });
        // Three places may open the gate: the guard, the watcher and the line after the checks.
        // This flag makes sure that it is released once. The watcher writes it too, so the main
        // thread touches it only after the join.
        bool released = false;
        // A failed check leaves the queue open for the next case.
        auto opened = qScopeGuard([&] {
            if (!std::exchange(released, true))
                gate->release();
        });
        // Set by the main thread once the capture has returned, and read by the watcher; `waited`
        // goes the other way. Both are atomic because the threads run at the same time.
        std::atomic<bool> done {false};
        std::atomic<bool> waited {false};
        std::thread watch([&] {
            // Spins until the capture has returned or some caller is found waiting on the gate.
            // `done` is read again after the loop to tell the two apart.
            while (!done.load() && !MurmelaSQLiteGate::isAwaited())
                std::this_thread::yield();
            if (!done.load()) {
                waited.store(true);
                released = true;
                gate->release();
            }
        });
        // Must return with the queue still held. The answer may come only later, so it goes into a
        // variable that outlives the call.
        rig.start(capture, text, kWorkFolder, [&stored](bool answer) { stored = answer; });
        done.store(true);
        // Joined before the first check, because a failed check returns from the function and a
        // thread still joinable would end the program.
        watch.join();
        QVERIFY(!waited.load());
        // The queue is still blocked here, so any sign of the note at this point would mean it was
        // announced before it was stored.
        QCOMPARE(rig.notesShown, 0);
        QVERIFY(rig.changed.isEmpty());
        QVERIFY(rig.shown().isEmpty());
        QCOMPARE(stored, std::nullopt);
        QCOMPARE(rig.rows("SELECT count(*) FROM note_reminders"), QStringList {QStringLiteral("0")});

        // Skipped when the watcher has opened the gate already.
        if (!std::exchange(released, true))
            gate->release();
        // The holding job has to finish first; settle() then drains the capture's own jobs behind
        // it.
        runTask(std::move(holding));
        ResultsRig::settle();
        const QString target = capture == Capture::append ? rig.earlier : rig.newNoteIDs().value(0);
        QVERIFY(!target.isEmpty());
        QCOMPARE(rig.notesShown, notesShown);
        QCOMPARE(rig.changed.first(), target);
        QCOMPARE(rig.shown().size(), told);
        // A voice capture must have answered true by now. The typed kinds were given the callback
        // but drop it, so the variable stays empty.
        QCOMPARE(stored, voice ? std::optional(true) : std::nullopt);
        QVERIFY(rig.rows("SELECT body FROM notes ORDER BY id").contains(body));
        QCOMPARE(rig.rows("SELECT count(*) FROM note_reminders"),
            QStringList {capture == Capture::intentReminder ? QStringLiteral("1") : QStringLiteral("0")});
    }

    // A voice note's handler says whether its words are stored, for the recording's recovery copy
    // to go: a note or an outbox entry that read back is; neither is not.
    void aVoiceNoteSaysWhetherItsWordsAreStored_data()
    {
        QTest::addColumn<Capture>("capture");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<bool>("stored");
        using C = Capture;
        // The refusals remove one place after another: the notes, then the outbox, then the
        // pending file. For a voice note the answers are true with none, one or two of them gone,
        // and false once all three are.
        const QStringList notes {QStringLiteral("notes")};
        const QStringList both {QStringLiteral("notes"), QStringLiteral("notes_outbox")};
        QTest::newRow("voice note saved") << C::voiceNote << QStringList() << true;
        QTest::newRow("voice note queued") << C::voiceNote << notes << true;
        // Neither table: the pending file outside the database keeps the words.
        const QStringList all = both + QStringList {QStringLiteral("pending file")};
        QTest::newRow("voice note kept outside the database") << C::voiceNote << both << true;
        QTest::newRow("voice note neither") << C::voiceNote << all << false;
        QTest::newRow("spoken note neither") << C::intentNote << all << false;
        QTest::newRow("spoken reminder queued") << C::intentReminder << notes << true;
        QTest::newRow("spoken reminder neither") << C::intentReminder << all << false;
    }
    void aVoiceNoteSaysWhetherItsWordsAreStored()
    {
        QFETCH(Capture, capture);
        QFETCH(QStringList, refused);
        QFETCH(bool, stored);
        // The rig is built first, so that its earlier note is written before any table is refused.
        ResultsRig rig;
        UserDefaults::shared().setValue(QString::fromLatin1(ReminderPreferencesStore::autoFromVoiceKey), true);
        for (const QString &table : refused) {
            // A folder where the file would be: no file can be renamed over it.
            if (table == QLatin1String("pending file"))
                QVERIFY(QDir().mkpath(NotesPendingCaptures::path()));
            else
                rig.refuse(table);
        }
        // The reminder text holds a time, so that the case takes the reminder path and not that of
        // a note without a time.
        const QString text = capture == Capture::intentReminder ? QStringLiteral("call mom on friday at 5pm")
                                                                : QStringLiteral("Idea for the garden");
        // capture() returns the handler's own answer here, which is what decides whether the
        // recovery copy may go.
        QCOMPARE(rig.capture(capture, text, kWorkFolder), stored);
    }

    // Notifications of the notes category follow its switch, the quiet hours and the pressure;
    // the note is announced to the application all the same.
    void theNotesCategoryRuleHoldsBackOnlyTheNotification_data()
    {
        // Names what holds the notification back; empty means nothing does, and then exactly one
        // notice is expected.
        QTest::addColumn<QString>("held");
        QTest::newRow("nothing holds it") << QString();
        QTest::newRow("notes switched off") << QStringLiteral("category");
        QTest::newRow("quiet hours") << QStringLiteral("quiet hours");
        QTest::newRow("quiet pressure") << QStringLiteral("pressure");
    }
    void theNotesCategoryRuleHoldsBackOnlyTheNotification()
    {
        QFETCH(QString, held);
        ResultsRig rig;
        if (held == u"category") {
            // Switches off the notes category alone and leaves the other preferences at their
            // defaults.
            MurmelaNotifier::setPreferencesProvider([] {
                NotificationPreferences preferences;
                preferences.notes = false;
                return preferences;
            });
        } else if (held == u"quiet hours") {
            // The range runs from an hour ago to an hour ahead, so that the current time lies
            // inside it. QTime wraps at midnight: at 23:30 the range is 22:30 to 00:30, with its
            // end before its start.
            const QTime now = QTime::currentTime();
            NotifySettingsStore::setQuietStart(now.addSecs(-3600).toString(QStringLiteral("HH:mm")));
            NotifySettingsStore::setQuietEnd(now.addSecs(3600).toString(QStringLiteral("HH:mm")));
        } else if (held == u"pressure") {
            NotifySettingsStore::setPressure(NotifyPressure::Quiet);
        }
        rig.capture(Capture::voiceNote, QStringLiteral("Idea for the garden"), kWorkFolder);
        // The provider is static, so it is cleared before the checks, which return early when they
        // fail.
        MurmelaNotifier::setPreferencesProvider({});

        // The note must be stored and announced whatever holds back its notice, so both lists name
        // the same single id.
        QCOMPARE(rig.changed, rig.newNoteIDs());
        QCOMPARE(rig.changed.size(), 1);
        QCOMPARE(rig.shown().size(), held.isEmpty() ? 1 : 0);
    }

    // The dictation hands its spoken notes and reminders to the hooks the notes store set; with
    // none set, the delivery keeps none and the words are inserted as dictated.
    void theDictationHandsSpokenIntentsToTheNotes()
    {
        TempHome home;
        // Borrowed from the coordinator that the factory hands over; the application owns it. It
        // stays null if the factory is not called, which the check after the first install
        // catches.
        CoordinatorDictation *dictation = nullptr;
        AppServices services;
        services.makeCoordinator = [&dictation](ConfigStore &config, AuthStore &auth) {
            // Fakes take the place of the desktop's accessibility, workspace and pasteboard, so
            // nothing is inserted into a real application.
            InsertionPlatform platform {std::make_unique<FakeAccessibility>(), std::make_unique<FakeWorkspace>(),
                nullptr, std::make_unique<FakePasteboard>()};
            auto made
                = std::make_unique<CoordinatorDictation>(config, auth, nullptr, std::move(platform), nullptr, nullptr);
            dictation = made.get();
            return made;
        };
        AppDelegate app(std::move(services));
        // The first install runs with no hooks set, and the delivery's two members must stay empty
        // instead of holding a call that leads nowhere.
        installDictation(app);
        QVERIFY(dictation);
        QVERIFY(!dictation->delivery().ingestVoiceIntentNote && !dictation->delivery().ingestVoiceIntentReminder);

        QStringList handed;
        // The prefixes tell the two hooks apart, so a crossed connection would show in the list.
        app.shellHooks().ingestVoiceIntentNote = [&handed](const QString &body) { handed << u"note:"_qs + body; };
        app.shellHooks().ingestVoiceIntentReminder
            = [&handed](const QString &body) { handed << u"reminder:"_qs + body; };
        // Installed again after the hooks are set, so that they are passed on to the delivery.
        installDictation(app);
        dictation->delivery().ingestVoiceIntentNote(QStringLiteral("plan the trip"));
        dictation->delivery().ingestVoiceIntentReminder(QStringLiteral("call mom at 5pm"));
        QCOMPARE(handed, QStringList({u"note:plan the trip"_qs, u"reminder:call mom at 5pm"_qs}));
    }

    // A voice note goes to the life log only where it could: notes in the cloud and signed in.
    // There the service's life status is read; with the life log off nothing else is asked and
    // nothing is logged, and the note's words never reach the log.
    void theLifeLogIsAskedOnlyWhereItCould_data()
    {
        // Of the three rows, only the one with both conditions true reads the status. The other
        // two each lack one of them.
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("statusRead");
        QTest::newRow("notes kept locally") << false << true << false;
        QTest::newRow("signed out") << true << false << false;
        QTest::newRow("notes in the cloud, signed in") << true << true << true;
    }
    void theLifeLogIsAskedOnlyWhereItCould()
    {
        QFETCH(bool, cloud);
        QFETCH(bool, signedIn);
        QFETCH(bool, statusRead);
        TempHome home;
        FakeService service;
        QVERIFY(service.start());
        // The answer has the life log off while its other switches are on, so nothing but
        // "enabled" can be what stops the note.
        service.addRoute("GET", QStringLiteral("/v1/self/life"),
            FakeResponse::raw(200,
                R"({"enabled":false,"sync_notes":true,"sync_history":true,"cloud_sync":true,"source_count":0})",
                "application/json"));
        // Saved before the delegate is made, so that the session can be restored from the file.
        if (signedIn)
            AuthTokenStorage::saveToFile({fakeAccessToken(3600), u"refresh"_qs, u"a@example.com"_qs});
        AppDelegate app({});
        // The bridge is handed a note and no delegate, so this application is made the shared one
        // before the call.
        QVERIFY(launchOnly(app, {QStringLiteral("shared delegate")}));
        QCOMPARE(AppDelegate::shared(), &app);
        app.configStore().config().notesStorage = cloud ? NotesStorage::CloudSync : NotesStorage::LocalOnly;
        // Points the client at the fake service, whose request count the checks below rely on.
        app.configStore().config().apiBaseURL = service.baseUrl(QStringLiteral("/v1")).toString();
        // The sign-in state is known only once the restore has finished, so it is awaited before
        // being compared.
        runTask(app.authStore().restored());
        QCOMPARE(app.authStore().isLoggedIn(), signedIn);

        NoteItem note;
        note.id = QStringLiteral("0192aaaa-0000-7000-8000-00000000000a");
        // A body that is easy to recognise, for the search of the log at the end.
        note.body = QStringLiteral("private words");
        LifeVoiceCaptureBridge::ingestAfterVoiceHotkey(note);
        // The request goes out after the call has returned, so the count is polled until it
        // arrives or the wait runs out.
        if (statusRead)
            QTRY_COMPARE(service.count("GET", QStringLiteral("/v1/self/life")), 1);
        // Counts requests to any route. A total of 1 shows that nothing followed the status
        // request, and 0 that the service was left alone.
        QCOMPARE(service.requests().size(), statusRead ? 1 : 0);
        const QString logged = loggedText();
        QVERIFY(!logged.contains(u"Life voice capture"_qs));
        QVERIFY(!logged.contains(note.body));
    }
};

MURMELA_TEST_MAIN(TestNotesCaptureResults)
#include "tst_notescaptureresults.moc"
