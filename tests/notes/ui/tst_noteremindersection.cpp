/*
 * Drives the reminders section of a note through its calls, its child widgets and posted commands,
 * and checks the rows, the draft and the sync passes that result. The rig supplies the clock, and
 * its schedule and snooze lambdas record each request before writing it to a real database. It
 * also installs the environment whose cloud, login and token answers decide whether a push may
 * start. Completing and deleting run on the database queue, so the tests settle the notes gate
 * before reading their effect. Child widgets are looked up by object name, which makes those names
 * part of what is fixed here.
 */
#include <QtTest>

#include <QAccessible>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "base/Dates.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/services/NotesAssistEnvironment.h"
#include "notes/database/NotesSyncRunner.h"
#include "notes/reminders/ReminderLocationCapture.h"
#include "notes/ui/editor/NoteRemindersSection.h"
#include "../NotesStoreRig.h"
#include "../NotesTestSupport.h"
#include "support/QueueHold.h"
#include "support/TestMain.h"
#include "NotesUiTestSupport.h"

using namespace murmela;
using murmela::test::FakePlaces;
using murmela::test::labelFormatsShowing;
using murmela::test::NotesFixture;

namespace {

// Shared by the rig's section and by the tests that write rows straight into the database, so both
// sides talk about the same note.
const QString kReminderNoteID = QStringLiteral("n-reminders");

// Counts the passes it was asked for.
class CountingSync final : public NotesSyncRunner
{
public:
    // The body has no co_await, so once started it records its arguments and completes in one go,
    // without touching a network.
    QCoro::Task<void> syncNotes(QString baseURL, QString token) override
    {
        calls.append({baseURL, token});
        // Makes the function a coroutine; without it the body would have to return a task object
        // itself.
        co_return;
    }
    // Base URL first, token second, in call order.
    QList<std::pair<QString, QString>> calls;
};

// A fixed "now" in local time, the store in a temporary home, the scheduling written as the
// reminder service writes it.
struct ReminderRig
{
    // The defaults are the one combination in which pushes are expected. A test that needs a
    // refusal switches off a flag here, because the environment is installed before a section
    // exists.
    explicit ReminderRig(bool cloud = true, bool loggedIn = true, bool token = true)
        : sync(std::make_shared<CountingSync>())
    {
        NotesAssistEnvironment environment;
        environment.apiBaseURL = [] { return QStringLiteral("https://api.example"); };
        // The flags are captured by value because the closures outlive the constructor's
        // parameters; a reference would dangle as soon as the constructor returned.
        environment.notesInCloud = [cloud] { return cloud; };
        environment.isLoggedIn = [loggedIn] { return loggedIn; };
        // The return type has to be written out: one branch returns nullopt and the other a
        // QString, so none could be deduced.
        environment.storedAccessToken = [token]() -> std::optional<QString> {
            if (!token)
                return std::nullopt;
            return QStringLiteral("tok-1");
        };
        // Ownership is shared, so the rig can still read the recorded calls while the environment
        // holds the same runner.
        environment.syncRunner = sync;
        NotesAssistEnvironment::install(std::move(environment));
    }
    // Installs an empty environment in place of this rig's, so its flags and runner do not carry
    // over into the next test.
    ~ReminderRig() { NotesAssistEnvironment::install({}); }

    // The section borrows the database pointer and its lambdas capture the rig, so it must be
    // destroyed before the rig. Declaring the rig first and the section after it, as the tests do,
    // gives that order at the end of the scope. Without an argument the section gets a null place
    // capture.
    std::unique_ptr<NoteRemindersSection> section(ReminderLocationCapture *places = nullptr)
    {
        NoteRemindersSection::Services services;
        services.database = notes.db.get();
        services.placeCapture = places;
        // Reads the member at each call, so a test moves the section's clock by assigning to it.
        services.now = [this] { return now; };
        // The draft is recorded before the write, so a test can check what the section asked for
        // apart from what the database then holds.
        services.schedule = [this](const QString &noteID, const QString &id, const ReminderDraft &draft) {
            scheduled.append(draft);
            notes.db->scheduleReminderV2(noteID, id, draft, Dates::toIso8601(draft.date), QStringLiteral("manual"));
        };
        // The new time counts from the rig's clock, not from the old due time: at 14:30 a snooze
        // moves the reminder to 15:30.
        services.snooze = [this](const QString &id, const QString &) {
            snoozed.append(id);
            notes.db->snoozeReminder(id, now.addSecs(3600));
        };
        return std::make_unique<NoteRemindersSection>(kReminderNoteID, std::move(services));
    }

    NotesFixture notes;
    std::shared_ptr<CountingSync> sync;
    // With this clock a new reminder defaults to 15:30 the same day, and "tomorrow" means 3 March
    // 2026.
    QDateTime now {QDate(2026, 3, 2), QTime(14, 30)};
    QList<ReminderDraft> scheduled;
    QStringList snoozed;
};

// Counts from the rig's clock rather than the system's, so it agrees with what the section works
// out: hour 9 gives 3 March 2026, 09:00.
QDateTime tomorrowAt(const ReminderRig &rig, int hour)
{
    return QDateTime(rig.now.date().addDays(1), QTime(hour, 0));
}

} // namespace

class TestNoteRemindersSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fixes the UI language before the first test, so the results do not depend on the machine's
    // settings.
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    // A time in the words moves the picker at once; taking the words away leaves the picker
    // where it went, and the draft follows the picker again.
    void typedTimeMovesThePicker()
    {
        ReminderRig rig;
        auto section = rig.section();
        QCOMPARE(section->newReminderDate(), rig.now.addSecs(3600));
        auto *add = section->findChild<QPushButton *>(QStringLiteral("notes.reminders.add"));
        QVERIFY(!add->isEnabled());
        section->setReminderText(QStringLiteral("call Ann tomorrow at 9"));
        QVERIFY(add->isEnabled());
        QCOMPARE(section->newReminderDate(), tomorrowAt(rig, 9));
        QCOMPARE(section->newReminderDraft().date, tomorrowAt(rig, 9));
        // The expected words come from the parser, given the same text and clock. This checks that
        // the section takes over the parser's result, without fixing the parser's wording here.
        QCOMPARE(section->newReminderDraft().text,
            ReminderNLParser().parse(QStringLiteral("call Ann tomorrow at 9"), rig.now)->text);
        section->setReminderText(QStringLiteral("call Ann"));
        // The text no longer names a time, yet the picker stays at 09:00 instead of falling back
        // to the default of 15:30.
        QCOMPARE(section->newReminderDate(), tomorrowAt(rig, 9));
        QCOMPARE(section->newReminderDraft().text, QStringLiteral("call Ann"));
        section->setReminderDate(tomorrowAt(rig, 11));
        QCOMPARE(section->newReminderDraft().date, tomorrowAt(rig, 11));
        // Spaces alone count as no text, so the button must go back to disabled.
        section->setReminderText(QStringLiteral("   "));
        QVERIFY(!add->isEnabled());
    }

    // Text without a time is scheduled trimmed at the picked time; the entry, picker and
    // repetition are back to their defaults after the add, and the new row shows.
    void addSchedulesAndResets()
    {
        ReminderRig rig;
        auto section = rig.section();
        auto *repeat = section->findChild<QComboBox *>(QStringLiteral("reminders.recurrence"));
        QVERIFY(repeat);
        // The kinds in their declared order.
        const int weekly = int(ReminderRecurrenceKind::weekly);
        // Setting the index from code does not emit activated(), which Qt keeps for a choice made
        // by the user; the signal is therefore emitted by hand right after.
        repeat->setCurrentIndex(weekly);
        Q_EMIT repeat->activated(weekly);
        QCOMPARE(section->newReminderDraft().recurrence, ReminderRecurrenceKind::weekly);
        section->setReminderDate(tomorrowAt(rig, 9));
        section->setReminderText(QStringLiteral("  Buy milk  "));
        // The clock moves on a minute between filling the form and adding. The date after the
        // reset must then be 15:31, which shows that the default is worked out anew at the add and
        // not kept from the start.
        rig.now = rig.now.addSecs(60);
        section->addManualReminder();

        QCOMPARE(rig.scheduled.size(), 1);
        QCOMPARE(rig.scheduled.first().text, QStringLiteral("Buy milk"));
        QCOMPARE(rig.scheduled.first().date, tomorrowAt(rig, 9));
        QCOMPARE(rig.scheduled.first().recurrence, ReminderRecurrenceKind::weekly);
        QVERIFY(section->newReminderText().isEmpty());
        QCOMPARE(section->newReminderDate(), rig.now.addSecs(3600));
        QCOMPARE(section->newReminderDraft(), NoteRemindersSection::defaultDraft(rig.now));
        QCOMPARE(section->noteReminders().size(), 1);
        auto *text = section->findChild<QLabel *>(QStringLiteral("notes.reminders.text"));
        QCOMPARE(text->text(), QStringLiteral("Buy milk"));
        QVERIFY(section->findChild<QLabel *>(QStringLiteral("notes.reminders.due")));

        // A time in the text wins over the picker.
        section->setReminderText(QStringLiteral("water plants tomorrow at 7"));
        // The picker is moved after the text was entered, so this is not a case of the last change
        // winning: the reminder must still be due at 07:00, not 20:00.
        section->setReminderDate(tomorrowAt(rig, 20));
        section->addManualReminder();
        QCOMPARE(rig.scheduled.last().date, tomorrowAt(rig, 7));
    }

    // Words set through accessibility, as a screen reader sets them, are the reminder's.
    void anEntrySetThroughAccessibilityIsAdded()
    {
        ReminderRig rig;
        auto section = rig.section();
        section->setReminderDate(tomorrowAt(rig, 9));
        // Bypasses setReminderText(), so the section has to notice the change in the line edit
        // itself. Text set this way does not count as typing, and a listener for typed edits alone
        // would miss it.
        QAccessible::queryAccessibleInterface(section->findChild<QLineEdit *>(QStringLiteral("notes.reminders.entry")))
            ->setText(QAccessible::Value, QStringLiteral("Call the plumber"));
        QCOMPARE(section->newReminderText(), QStringLiteral("Call the plumber"));
        // click() does nothing on a disabled button, so this also shows that the words enabled it.
        section->findChild<QPushButton *>(QStringLiteral("notes.reminders.add"))->click();
        QCOMPARE(rig.scheduled.size(), 1);
        QCOMPARE(rig.scheduled.first().text, QStringLiteral("Call the plumber"));
    }

    // Each refusing row turns off exactly one flag, so every condition is tested on its own. The 3
    // in the first row is one push each for the add, the completion and the deletion.
    void pushOnlyInTheCloudWithAToken_data()
    {
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("token");
        QTest::addColumn<int>("pushes");
        QTest::newRow("cloud, signed in with token") << true << true << true << 3;
        QTest::newRow("local only") << false << true << true << 0;
        QTest::newRow("signed out") << true << false << true << 0;
        QTest::newRow("no token") << true << true << false << 0;
    }

    // Add, complete and delete push when allowed; a snooze never does.
    void pushOnlyInTheCloudWithAToken()
    {
        QFETCH(bool, cloud);
        QFETCH(bool, loggedIn);
        QFETCH(bool, token);
        QFETCH(int, pushes);
        ReminderRig rig(cloud, loggedIn, token);
        auto section = rig.section();
        section->setReminderText(QStringLiteral("stretch"));
        section->addManualReminder();
        QCOMPARE(section->noteReminders().size(), 1);
        // Placed among the pushing steps on purpose: a snooze that pushed would raise the total
        // from 3 to 4.
        section->snoozeReminder(section->noteReminders().first());
        QCOMPARE(rig.snoozed.size(), 1);
        // The row is read again before each step, because rows are values and an earlier copy
        // would not show the snooze.
        section->toggleCompleted(section->noteReminders().first());
        test::settleNotesGate();
        QVERIFY(section->noteReminders().first().completedAt);
        section->deleteReminder(section->noteReminders().first());
        test::settleNotesGate();
        QVERIFY(section->noteReminders().isEmpty());
        // Checked without waiting, which matters for the rows that expect 0: the waiting
        // comparison below is satisfied at once by an empty list and could not notice a push that
        // was merely late.
        QCOMPARE(section->pushesStarted(), pushes);
        QTRY_COMPARE(int(rig.sync->calls.size()), pushes);
        if (pushes > 0)
            QCOMPARE(rig.sync->calls.first(),
                std::make_pair(QStringLiteral("https://api.example"), QStringLiteral("tok-1")));
    }

    // Completing strikes the text through; completing again reopens it. A due text in another
    // form shows no date line.
    void completionAndDueLine()
    {
        ReminderRig rig;
        // Stored before the section is built, so it arrives with the section's first load. The
        // milliseconds and the trailing Z are what make this due text differ in form.
        QVERIFY(rig.notes.db->scheduleReminder(
            kReminderNoteID, QStringLiteral("odd"), QStringLiteral("2026-03-03T09:00:00.500Z")));
        auto section = rig.section();
        QCOMPARE(section->noteReminders().size(), 1);
        QVERIFY(!section->findChild<QLabel *>(QStringLiteral("notes.reminders.due")));
        section->toggleCompleted(section->noteReminders().first());
        test::settleNotesGate();
        // Labels of a replaced row remain children until their deferred delete is delivered.
        // Without this step findChild() could return the old label, which is not struck through.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *text = section->findChild<QLabel *>(QStringLiteral("notes.reminders.text"));
        QVERIFY(text && text->font().strikeOut());
        QVERIFY(section->noteReminders().first().completedAt);
        section->toggleCompleted(section->noteReminders().first());
        test::settleNotesGate();
        QVERIFY(!section->noteReminders().first().completedAt);
    }

    void aReminderClickWaitsOnTheQueueNotTheWindow_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("completed") << false;
        QTest::newRow("removed") << true;
    }

    // Completing or removing a reminder returns while the database is busy; the row changes once
    // the database has the change, not before.
    void aReminderClickWaitsOnTheQueueNotTheWindow()
    {
        QFETCH(bool, remove);
        ReminderRig rig;
        QVERIFY(rig.notes.db->scheduleReminder(
            kReminderNoteID, QStringLiteral("odd"), QStringLiteral("2026-03-03T09:00:00.500Z")));
        auto section = rig.section();
        // A copy of the row as it was before the click; it is both the argument of the click and
        // the state the section must still show while the queue is held.
        const NoteReminderRow row = section->noteReminders().first();

        // Taken after the section has loaded its row, so that the click is what meets the busy
        // queue and not the load.
        auto hold = std::make_unique<murmela::test::QueueHold>();
        QVERIFY(hold->returnsWithoutWaiting([&] {
            if (remove)
                section->deleteReminder(row);
            else
                section->toggleCompleted(row);
        }));
        // The section may not run ahead of the database: while the queue is held, the old row is
        // still the whole list.
        QCOMPARE(section->noteReminders(), QList {row});
        // The queued change can run from here on, so settling comes after the release.
        hold->release();
        hold.reset();
        test::settleNotesGate();

        // The database is the reference: the section must match it exactly, and the stored rows
        // must carry the change.
        const QList<NoteReminderRow> stored = rig.notes.db->reminders(kReminderNoteID);
        QCOMPARE(section->noteReminders(), stored);
        if (remove)
            QVERIFY(stored.isEmpty());
        else
            QVERIFY(stored.first().completedAt);
    }

    // The palette's reminder command empties the entry.
    void reminderCommandClearsTheEntry()
    {
        ReminderRig rig;
        auto section = rig.section();
        section->setReminderText(QStringLiteral("something"));
        // Posted by name instead of calling the section, so its own observer is tested. The check
        // follows with no event loop turn in between and so relies on delivery within the post.
        NotificationCenter::shared().post(QStringLiteral("murmela.notes.command.findReplace"),
            {{QStringLiteral("object"), QStringLiteral("reminder")}});
        QVERIFY(section->newReminderText().isEmpty());
    }

    // The form of a new reminder is folded until its toggle or the palette's reminder command
    // opens it; a reminder's text is shown as the words it is, markup and all.
    void theFormFoldsAndRowsShowTheirText()
    {
        ReminderRig rig;
        auto section = rig.section();
        // isVisible() is false while an ancestor is hidden, so without showing the section the
        // form would look folded in either state.
        section->show();
        auto *form = section->findChild<QWidget *>(QStringLiteral("notes.reminders.form"));
        QVERIFY(form && !form->isVisible());
        section->findChild<QToolButton *>(QStringLiteral("notes.reminders.formToggle"))->click();
        QVERIFY(form->isVisible());
        // Folds the form again, so the command below has something to open.
        section->setFormShown(false);
        QVERIFY(!form->isVisible());
        NotificationCenter::shared().post(QStringLiteral("murmela.notes.command.findReplace"),
            {{QStringLiteral("object"), QStringLiteral("reminder")}});
        QVERIFY(form->isVisible());

        // Read as rich text this would appear as a bold "Ann" with the comment gone, so a label
        // that interprets markup is easy to tell apart.
        const QString text = QStringLiteral("<!-- ask --> <b>Ann</b>");
        section->setReminderText(text);
        section->addManualReminder();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A list of one entry: the text appears in a single label, and that label is set to plain
        // text.
        QCOMPARE(labelFormatsShowing(section.get(), text), QList<Qt::TextFormat>({Qt::PlainText}));
    }
    // Filled with another note, the section shows that note's rows and an empty, folded form; the
    // place asked for the note left, answered late, never lands in the next note's draft, while
    // that note's own place does.
    void anotherNoteTakesAFreshForm()
    {
        ReminderRig rig;
        auto source = std::make_unique<FakePlaces>();
        // The capture takes ownership of the source, so this plain pointer is kept to send
        // positions later. It stays valid because the capture lives to the end of the test, beyond
        // the section declared after it.
        FakePlaces *places = source.get();
        ReminderLocationCapture capture(std::move(source));
        auto section = rig.section(&capture);
        section->show();
        section->setFormShown(true);
        section->setReminderText(QStringLiteral("call Ann"));
        auto *location = section->findChild<QCheckBox *>(QStringLiteral("reminders.location.enable"));
        location->click();
        // The request is now open and unanswered, which is the state the change of note has to
        // cope with.
        QCOMPARE(places->starts, 1);
        const QString other = QStringLiteral("n-reminders-other");
        ReminderDraft due = NoteRemindersSection::defaultDraft(rig.now);
        due.text = QStringLiteral("Water the plants");
        // Written straight to the database, so the other note already has a row when the section
        // turns to it.
        rig.notes.db->scheduleReminderV2(
            other, QStringLiteral("r-1"), due, Dates::toIso8601(due.date), QStringLiteral("manual"));

        section->showNote(other);
        // The rows are read off the main thread.
        test::settleNotesGate();
        QCOMPARE(section->noteReminders().size(), 1);
        QCOMPARE(section->noteReminders().first().text, QStringLiteral("Water the plants"));
        QVERIFY(!section->isFormShown());
        QVERIFY(section->newReminderText().isEmpty());
        // Answers the request made for the first note, after the switch. It differs from the
        // position sent later, so the two cannot be confused in the draft.
        Q_EMIT places->positionChanged({55.75580, 37.61730, 20});
        QVERIFY(!section->newReminderDraft().locationLat);
        // The form has to be open again for the check on the busy indicator to mean anything;
        // inside a folded form it would be invisible anyway.
        section->setFormShown(true);
        QVERIFY(!location->isChecked());
        QVERIFY(!section->findChild<QWidget *>(QStringLiteral("reminders.location.busy"))->isVisible());

        // A fresh request, made for the note now shown; its answer has to be accepted, so the
        // switch must not leave the capture deaf.
        location->click();
        Q_EMIT places->positionChanged({48.85660, 2.35220, 20});
        QCOMPARE(section->newReminderDraft().locationLat, std::optional(48.85660));
        QVERIFY(location->isChecked());
    }
};

MURMELA_TEST_MAIN(TestNoteRemindersSection)
#include "tst_noteremindersection.moc"
