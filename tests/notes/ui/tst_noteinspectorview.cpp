/*
 * Checks the inspector column beside the note editor: linked notes, backlinks, calendar links,
 * templates and events made from a note. An InspectorRig opens the whole editor over a real notes
 * database and a fake calendar, so text typed in the body reaches the inspector as it does in use.
 * Links come from the body and the window's list of notes; backlinks and calendar links are read
 * from the database off the main thread. The shown() helper therefore waits for those reads before
 * it looks at widgets, and tests go through it or poll. Notices posted by name tell the inspector
 * to read again.
 */
#include <QtTest>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>

#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "notes/services/NotesAgendaStore.h"
#include "notes/store/NotesDraftController.h"
#include "notes/ui/editor/NoteEditorView.h"
#include "notes/ui/editor/NoteInspectorView.h"
#include "notes/ui/sheets/NotesEventCreateSheet.h"
#include "support/FakeCalendarEventSource.h"
#include "support/TestMain.h"
#include "../NotesTestSupport.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// A fixed local time handed to the inspector as its clock. Templates applied by a test with the
// same value give the same result as the inspector's.
const QDateTime kInspectorNow(QDate(2026, 3, 4), QTime(9, 30));

QString text(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// Stands for an entry in the window's list of notes and has no row in the database; the links
// section needs no more than id and title.
NoteItem listed(const QString &id, const QString &title)
{
    NoteItem item;
    item.id = id;
    item.title = title;
    return item;
}

// The widgets named `name` that the inspector shows: rows built into a visible column show once
// control is back in the event loop, and the rows they replace linger hidden until deleted.
template <typename T, typename Name> QList<T *> shown(const QWidget &root, const Name &name)
{
    // The stored lists are read off the main thread.
    settleNotesGate();
    // Collected after the wait, since rows built by a read that has just ended would be missed
    // otherwise. isHidden() asks about the widget itself: a row counts even if something around it
    // is not on screen, while a replaced row waiting for deletion does not.
    QList<T *> result;
    for (T *widget : root.findChildren<T *>(name))
        if (!widget->isHidden())
            result.append(widget);
    return result;
}

// The texts of the note buttons a section shows, top to bottom.
QStringList buttonTexts(const NoteInspectorView &inspector, const QString &section)
{
    // The section has to exist, as the pointer is used unchecked. A null name matches all the tool
    // buttons in it, and the prefix then keeps those that stand for notes. The texts come in the
    // order in which the buttons were added.
    QStringList texts;
    const auto *box = inspector.findChild<QGroupBox *>(section);
    for (QToolButton *button : shown<QToolButton>(*box, QString()))
        if (button->objectName().startsWith(u"notes.link."))
            texts.append(button->text());
    return texts;
}

// The editor with its inspector over a fresh notes database whose wiki index follows each write;
// the calendar answers with no events, and the drafts save only when asked.
struct InspectorRig
{
    // With a delay of one hour no autosave can fire during a test, so what reaches the database
    // got there through flush() or leave().
    InspectorRig()
        : f(NotesDatabase::withWikiLinks())
        , drafts(std::chrono::hours(1), registry)
    {
    }

    // A note has to be in the database already for its saves to succeed. The list of all notes is
    // what link titles and ids are matched against, so a note left out of it gets no button even
    // if the database has it.
    void open(const NoteItem &item, QList<NoteItem> allNotes = {})
    {
        NoteEditorView::Callbacks callbacks;
        callbacks.onSave = [this](const NoteItem &saved) {
            // Only a save that went through is announced, and it is announced from inside the
            // callback, so listeners run before the editor learns the result.
            const bool stored = f.db->updateNote(saved);
            // Announced as the window's store announces a save.
            if (stored && announceSaves)
                NotificationCenter::shared().post(u"murmela.notesDidChange"_qs, {{u"object"_qs, saved.id}});
            return stored;
        };
        callbacks.onOpenNote = [this](const QString &id) { opened.append(id); };
        NoteEditorView::Inputs inputs;
        inputs.allNotes = std::move(allNotes);
        NoteEditorView::Services services;
        services.loadNote = [this](const QString &id) { return f.db->note(id); };
        services.inspector.database = f.db.get();
        services.inspector.now = [] { return kInspectorNow; };
        // Handed over when the editor opens, so a test fills in the writer's functions before it
        // calls open().
        services.eventWriter = writer;
        // Each store made here gets a source of its own over the same shared state. A test can
        // therefore add events through `calendar` after the editor has opened, and the next read
        // finds them.
        services.inspector.agendaStore = [calendar = calendar] {
            NotesAgendaStore::Dependencies dependencies;
            dependencies.source = std::make_unique<FakeCalendarEventSource>(calendar);
            return std::make_unique<NotesAgendaStore>(std::move(dependencies));
        };
        editor = std::make_unique<NoteEditorView>(item, inputs, callbacks, drafts, services);
        editor->resize(1000, 700);
        editor->show();
        QApplication::processEvents();
    }

    // Dereferences the editor, so it is only for use after open().
    NoteInspectorView &inspector() const { return *editor->inspector(); }
    QPlainTextEdit *body() const { return editor->findChild<QPlainTextEdit *>(u"notes.editor.body"_qs); }
    QToolButton *button(const QString &name) const { return inspector().findChild<QToolButton *>(name); }

    NotesFixture f;
    DirtyStateRegistry registry;
    NotesDraftController drafts;
    std::shared_ptr<FakeCalendarEventSource::State> calendar = std::make_shared<FakeCalendarEventSource::State>();
    NotesEventCreateWriter writer;
    // Off by default, so that the only change notices are those a test posts itself.
    bool announceSaves = false;
    // Declared after the database, the registry and the drafts, and so destroyed before them.
    std::unique_ptr<NoteEditorView> editor;
    QStringList opened;
};

// Counts the children added to the widgets it watches.
class ChildAddedCounter final : public QObject
{
public:
    explicit ChildAddedCounter(int *count)
        : m_count(count)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded)
            ++*m_count;
        // Letting the event through keeps the watched widgets working as usual.
        return false;
    }

private:
    // Not owned; the number has to live longer than the counter.
    int *m_count;
};

} // namespace

class TestNoteInspectorView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    void aNoteWithoutLinksShowsTheThreeEmptyTexts()
    {
        InspectorRig rig;
        rig.open(rig.f.note(u"Alone"_qs, u"Nothing to see"_qs));
        // Each key serves twice, as the label's object name and as the key of its text.
        for (const QString &key :
            {u"notes.links.empty"_qs, u"notes.backlinks.empty"_qs, u"notes.calendarLinks.empty"_qs}) {
            const QList<QLabel *> labels = shown<QLabel>(rig.inspector(), key);
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels.first()->text(), text(key));
            // Without this the comparison above would also pass for a missing translation, with
            // both sides giving the same empty text or the bare key.
            QVERIFY(!text(key).isEmpty() && text(key) != key);
        }
        QVERIFY(rig.inspector().findChildren<QToolButton *>(QRegularExpression(u"^notes\\.link\\."_qs)).isEmpty());
    }

    // `titles` are the window's notes in list order, with the ids "id0", "id1"...
    void linkedNotesShowInListOrder_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("buttons");
        QStringList ten;
        QString allTen;
        for (int index = 0; index < 10; ++index) {
            ten.append(u"Note %1"_qs.arg(index));
            // Put in front each time, so the body names the notes from 9 down to 0. The expected
            // buttons are "Note 0" to "Note 7": the list decides the order, and only then are the
            // first eight taken. Taking eight in body order would leave out 0 and 1.
            allTen.prepend(u"[[Note %1]] "_qs.arg(index));
        }
        QTest::newRow("first eight of ten, in list order") << ten << allTen << ten.mid(0, 8);
        QTest::newRow("title without regard to case")
            << QStringList {u"Groceries"_qs, u"Other"_qs} << u"buy [[gROCERIES]]"_qs << QStringList {u"Groceries"_qs};
        QTest::newRow("a padded title is not the link's")
            << QStringList {u" Plan "_qs, u"Plan"_qs} << u"[[Plan]]"_qs << QStringList {u"Plan"_qs};
        // The note "Second" has the id "id1", so the body names it three times, twice by id and
        // once by title in another case. It still gets a single button.
        QTest::newRow("by id, each note once")
            << QStringList {u"First"_qs, u"Second"_qs} << u"murmela://notes/id1 [[second]] murmela://notes/id1"_qs
            << QStringList {u"Second"_qs};
        QTest::newRow("untitled") << QStringList {QString()} << u"see murmela://notes/id0"_qs
                                  << QStringList {text(u"notes.untitled")};
        QTest::newRow("a title no note bears") << QStringList {u"Here"_qs} << u"[[Elsewhere]]"_qs << QStringList {};
    }

    void linkedNotesShowInListOrder()
    {
        QFETCH(QStringList, titles);
        QFETCH(QString, body);
        QFETCH(QStringList, buttons);
        QList<NoteItem> allNotes;
        for (int index = 0; index < titles.size(); ++index)
            allNotes.append(listed(u"id%1"_qs.arg(index), titles.at(index)));
        InspectorRig rig;
        rig.open(rig.f.note(u"Hub"_qs, body), allNotes);
        QCOMPARE(buttonTexts(rig.inspector(), u"notes.inspector.links"_qs), buttons);
        // The empty text and the buttons exclude each other.
        QCOMPARE(shown<QLabel>(rig.inspector(), u"notes.links.empty"_qs).size(), buttons.isEmpty() ? 1 : 0);
    }

    // The index holds the note's link to itself; the backlinks leave it out.
    void aSelfLinkIsALinkButNoBacklink()
    {
        // Both notes write the title in brackets, one as "[[self]]" and one as "[[Self]]", and
        // case plays no part. The links section keeps the note's link to itself, while the
        // backlinks show "Other" alone.
        InspectorRig rig;
        const NoteItem self = rig.f.note(u"Self"_qs, u"I am [[self]]"_qs);
        const NoteItem other = rig.f.note(u"Other"_qs, u"About [[Self]]"_qs);
        rig.open(self, {other, self});
        QCOMPARE(buttonTexts(rig.inspector(), u"notes.inspector.links"_qs), QStringList {u"Self"_qs});
        QCOMPARE(buttonTexts(rig.inspector(), u"notes.inspector.backlinks"_qs), QStringList {u"Other"_qs});
    }

    // Walking notes that have no backlinks keeps the rows shown (they are read off the main thread
    // for each note); a note that has one shows it.
    void theSameStoredListsAreNotBuiltAgain()
    {
        InspectorRig rig;
        const NoteItem first = rig.f.note(u"First"_qs, QString());
        const NoteItem second = rig.f.note(u"Second"_qs, QString());
        const NoteItem target = rig.f.note(u"Target"_qs, QString());
        rig.f.note(u"Pointer"_qs, u"to [[Target]]"_qs);
        rig.open(first, {first, second, target});
        // A QPointer turns null when its label is deleted, so it tells the same label from a new
        // one with the same text.
        const QPointer<QLabel> empty = shown<QLabel>(rig.inspector(), u"notes.backlinks.empty"_qs).value(0);
        QVERIFY(empty);
        rig.inspector().setNote(second);
        QCOMPARE(shown<QLabel>(rig.inspector(), u"notes.backlinks.empty"_qs).size(), 1);
        // Replaced widgets are deleted later, and this carries out such deletions now. Without it
        // a label already given up would still exist and the next check would prove nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(empty);
        QVERIFY(!empty->isHidden());
        rig.inspector().setNote(target);
        QCOMPARE(buttonTexts(rig.inspector(), u"notes.inspector.backlinks"_qs), QStringList {u"Pointer"_qs});
    }

    // The body's links are matched again as they change; the stored lists are read again only
    // when "murmela.notesDidChange" names this note or no note.
    void theListsFollowTheirSources()
    {
        InspectorRig rig;
        const NoteItem target = rig.f.note(u"Target"_qs, QString());
        const NoteItem two = rig.f.note(u"Two"_qs, QString());
        rig.open(target, {target, two});
        rig.body()->setFocus();
        // An unclosed "[[Tw" is no link. The two brackets that close "[[Two]]" bring the button at
        // once, with no save in between.
        QTest::keyClicks(rig.body(), u"see [[Tw"_qs);
        QCOMPARE(buttonTexts(rig.inspector(), u"notes.inspector.links"_qs), QStringList());
        QTest::keyClicks(rig.body(), u"o]]"_qs);
        QCOMPARE(buttonTexts(rig.inspector(), u"notes.inspector.links"_qs), QStringList {u"Two"_qs});

        // Written straight to the database, so nothing tells the inspector yet. The notice for the
        // other note leaves the old empty list in place; the one for this note brings the pointer
        // in.
        rig.f.note(u"Pointer"_qs, u"to [[target]]"_qs);
        NotificationCenter::shared().post(u"murmela.notesDidChange"_qs, {{u"object"_qs, two.id}});
        QCOMPARE(buttonTexts(rig.inspector(), u"notes.inspector.backlinks"_qs), QStringList());
        NotificationCenter::shared().post(u"murmela.notesDidChange"_qs, {{u"object"_qs, target.id}});
        QCOMPARE(buttonTexts(rig.inspector(), u"notes.inspector.backlinks"_qs), QStringList {u"Pointer"_qs});
        rig.f.note(u"Second pointer"_qs, u"murmela://notes/"_qs + target.id);
        // A notice without a note may concern any of them, so the stored lists are read again. The
        // second pointer links by id rather than by title and counts just as well.
        NotificationCenter::shared().post(u"murmela.notesDidChange"_qs);
        QCOMPARE(buttonTexts(rig.inspector(), u"notes.inspector.backlinks"_qs).size(), 2);
    }

    // A line feed is added whenever there is a body, without looking at how the body ends:
    // "Text\n" becomes "Text\n\n[[]]", with an empty line in between. Only an empty body gets the
    // brackets alone.
    void insertingALinkAppendsEmptyBrackets_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty body") << QString() << u"[[]]"_qs;
        QTest::newRow("text") << u"Text"_qs << u"Text\n[[]]"_qs;
        QTest::newRow("text ending in a line feed") << u"Text\n"_qs << u"Text\n\n[[]]"_qs;
    }

    void insertingALinkAppendsEmptyBrackets()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        InspectorRig rig;
        rig.open(rig.f.note(u"Note"_qs, body));
        QTest::mouseClick(rig.inspector().findChild<QPushButton *>(u"notes.links.insert"_qs), Qt::LeftButton);
        QCOMPARE(rig.body()->toPlainText(), expected);
        QCOMPARE(rig.editor->note().body, expected);
        QCOMPARE(rig.drafts.draft()->body, expected);
        // Saves now what would otherwise wait an hour; true means that the draft was written, so
        // the row can be read right after.
        QVERIFY(rig.drafts.flush());
        QCOMPARE(rig.f.db->note(rig.editor->note().id)->body, expected);
    }

    // An empty answer means that no dialog is expected. The blank template is applied without
    // asking and leaves this note as it was, which is why its row says that nothing is replaced.
    void templatesAskBeforeTheyReplace_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("blank, at once") << u"blank"_qs << QString() << false;
        QTest::newRow("daily, cancelled") << u"daily"_qs << u"cancel"_qs << false;
        QTest::newRow("daily, dismissed") << u"daily"_qs << u"dismiss"_qs << false;
        QTest::newRow("daily, confirmed") << u"daily"_qs << u"apply"_qs << true;
    }

    void templatesAskBeforeTheyReplace()
    {
        QFETCH(QString, raw);
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        InspectorRig rig;
        const NoteItem start = rig.f.note(u"Old title"_qs, u"Old body"_qs);
        rig.open(start);
        // The template's button carries the template's title key as its object name, so one value
        // gives both the button to press and the choice to expect.
        const NoteTemplate chosen = *fromRaw<NoteTemplate>(raw);
        QTest::mouseClick(rig.button(NoteTemplates::titleKey(chosen)), Qt::LeftButton);
        // The click returns while the dialog is still open, so the dialog does not run a loop of
        // its own inside the click. The choice is held as pending until it is answered.
        QMessageBox *dialog = rig.inspector().templateDialog();
        QCOMPARE(dialog != nullptr, !answer.isEmpty());
        if (dialog) {
            QCOMPARE(rig.inspector().pendingTemplate(), std::optional(chosen));
            QCOMPARE(dialog->text(), text(u"notes.template.confirmTitle"));
            QCOMPARE(dialog->informativeText(), text(u"notes.template.confirmBody"));
            if (answer == u"dismiss") {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else {
                const QString button = answer == u"apply" ? u"notes.template.confirmApply"_qs : u"common.cancel"_qs;
                QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
            }
        }
        // Whatever the answer, neither the pending choice nor the dialog may remain; a leftover
        // choice could be applied by a later answer.
        QCOMPARE(rig.inspector().pendingTemplate(), std::nullopt);
        QVERIFY(!rig.inspector().templateDialog());
        const NoteItem expected = replaced ? NoteTemplates::applying(chosen, start, kInspectorNow) : start;
        QCOMPARE(rig.editor->note().title, expected.title);
        QCOMPARE(rig.editor->note().body, expected.body);
        QCOMPARE(rig.editor->findChild<QLineEdit *>(u"notes.editor.title"_qs)->text(), expected.title);
        QCOMPARE(rig.body()->toPlainText(), expected.body);
        // Only a template that was applied leaves something to save. Cancelling and dismissing
        // must not mark the note as changed.
        QCOMPARE(rig.drafts.dirtyState().isClean(), !replaced);
        // Spelled out because the expected note comes from the same function the inspector is
        // compared with; a change in the template's own text would go unnoticed otherwise.
        if (replaced)
            QCOMPARE(expected.body, u"## Highlights\n\n## Notes\n\n## Next"_qs);
    }

    void calendarLinksShowTheirItems()
    {
        InspectorRig rig;
        const NoteItem item = rig.f.note(u"Planning"_qs, QString());
        NoteCalendarLink later;
        later.id = u"link-later"_qs;
        later.noteID = item.id;
        later.provider = QString::fromLatin1(NoteCalendarLink::kEvolutionProvider);
        later.providerItemID = u"cal-1/uid-later"_qs;
        later.titleSnapshot = u"Review"_qs;
        later.startAt = u"2026-03-04T15:00:00Z"_qs;
        later.createdAt = later.updatedAt = u"2026-03-01T09:00:00Z"_qs;
        // A copy of the first link, so both belong to the same note and differ only in what is set
        // below. With its snapshot cleared it has no title of its own, and the row falls back to
        // the item id "cal-1/uid-gone".
        NoteCalendarLink orphan = later;
        orphan.id = u"link-orphan"_qs;
        orphan.providerItemID = u"cal-1/uid-gone"_qs;
        orphan.titleSnapshot.clear();
        orphan.startAt = u"2026-03-04T08:00:00Z"_qs;
        orphan.orphaned = true;
        // Stored with the later link first. The rows are expected the other way round, 08:00
        // before 15:00, so the order comes from the start times and not from the order of writing.
        QVERIFY(rig.f.db->upsertCalendarLink(later));
        QVERIFY(rig.f.db->upsertCalendarLink(orphan));
        rig.open(item);

        // Row names end in the link's id, and both ids here begin with "link-", which keeps labels
        // such as "notes.calendarLink.title" out of the match.
        const QList<QWidget *> rows
            = shown<QWidget>(rig.inspector(), QRegularExpression(u"^notes\\.calendarLink\\.link-"_qs));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0)->objectName(), u"notes.calendarLink.link-orphan"_qs);
        const QWidget *gone = rows.at(0);
        QCOMPARE(gone->findChild<QLabel *>(u"notes.calendarLink.title"_qs)->text(), orphan.providerItemID);
        // No event of the shown day names its calendar: the row says only that it is one.
        QCOMPARE(gone->findChild<QLabel *>(u"notes.calendarLink.provider"_qs)->text(),
            text(u"notes.calendarLinks.calendar"));
        QCOMPARE(
            gone->findChild<QLabel *>(u"notes.calendarLinks.orphan"_qs)->text(), text(u"notes.calendarLinks.orphan"));
        const QWidget *kept = rows.at(1);
        QCOMPARE(kept->findChild<QLabel *>(u"notes.calendarLink.title"_qs)->text(), u"Review"_qs);
        // An event's title is the user's text, never markup.
        QCOMPARE(kept->findChild<QLabel *>(u"notes.calendarLink.title"_qs)->textFormat(), Qt::PlainText);
        // The orphan label is not built at all for a link that still has its item, rather than
        // built and hidden.
        QVERIFY(!kept->findChild<QLabel *>(u"notes.calendarLinks.orphan"_qs));
        QStringList symbols;
        for (const QWidget *row : rows)
            for (const QLabel *label : row->findChildren<QLabel *>())
                if (label->property("symbol").isValid())
                    symbols.append(label->property("symbol").toString());
        // One symbol to a row, in row order: the warning one belongs to the orphan.
        QCOMPARE(symbols, (QStringList {u"calendar.badge.exclamationmark"_qs, u"calendar"_qs}));
    }

    // The editor leaving with its window saves the last keystrokes; the store's news of that save
    // reaches no part of the editor, which is about to go.
    void theEditorsLastSaveReachesNoneOfItsParts()
    {
        InspectorRig rig;
        rig.announceSaves = true;
        const NoteItem item = rig.f.note(u"Planning"_qs, u"agenda"_qs);
        rig.open(item);
        rig.body()->moveCursor(QTextCursor::End);
        QTest::keyClicks(rig.body(), u" more"_qs);
        QVERIFY(rig.drafts.isAutosavePending());
        // The watching starts before leave(), because the save and its announcement both happen
        // inside that call. The text is read back from the database to prove that the save took
        // place; a count of zero would mean little without it.
        int rebuilt = 0;
        auto *box = rig.inspector().findChild<QGroupBox *>(u"notes.inspector.backlinks"_qs);
        QVERIFY(box);
        ChildAddedCounter counter(&rebuilt);
        for (QWidget *widget : box->findChildren<QWidget *>())
            widget->installEventFilter(&counter);
        box->installEventFilter(&counter);
        rig.editor->leave();
        QCOMPARE(rig.f.db->note(item.id)->body, u"agenda more"_qs);
        QCOMPARE(rebuilt, 0);
        rig.editor.reset();
    }

    // An event made from the note shows at once in its calendar section and in the agenda, the
    // row named by the event's calendar.
    void anEventMadeFromTheNoteShowsAtOnce()
    {
        InspectorRig rig;
        const NoteItem item = rig.f.note(u"Planning"_qs, u"agenda"_qs);
        rig.writer.writableCalendars = []() -> QCoro::Task<QList<SystemCalendarInfo>> {
            co_return QList<SystemCalendarInfo> {{u"cal-1"_qs, u"Work"_qs}};
        };
        // Plays the calendar's part: it adds the event to the shared state, stores the link to it
        // and returns its identifier. The captures live in the lambda and not in the coroutine's
        // frame, so the lambda has to outlive the task it starts.
        rig.writer.createConfirmed = [&rig, item](NotesEventCreateDraft draft) -> QCoro::Task<QString> {
            CalendarEvent event;
            event.identifier = u"cal-1/uid-new"_qs;
            event.title = draft.title;
            // Starts at the note's own update time and lasts 1800 seconds, half an hour. For the
            // agenda's empty text to go away, that time has to fall on the day the agenda shows.
            event.start = item.updatedAt.toLocalTime();
            event.end = event.start.addSecs(1800);
            event.calendarTitle = u"Work"_qs;
            rig.calendar->events.append(event);
            NoteCalendarLink link;
            link.id = u"link-new"_qs;
            link.noteID = item.id;
            link.provider = QString::fromLatin1(NoteCalendarLink::kEvolutionProvider);
            // The link and the event share this identifier, which is how the row can be matched
            // with its event and named by the event's calendar.
            link.providerItemID = event.identifier;
            link.titleSnapshot = draft.title;
            link.createdAt = link.updatedAt = u"2026-03-04T09:00:00Z"_qs;
            rig.f.db->upsertCalendarLink(link);
            co_return event.identifier;
        };
        rig.open(item);
        // Waits until the agenda has loaded and is empty, so that the text's later absence can
        // only come from the new event.
        QTRY_COMPARE(shown<QLabel>(rig.inspector(), u"notes.agenda.empty"_qs).size(), 1);

        rig.editor->setShowEventCreate(true);
        NotesEventCreateSheet *sheet = rig.editor->eventCreateSheet();
        // The sheet fetches its calendars asynchronously and cannot be confirmed until they are
        // there.
        QTRY_VERIFY(sheet->calendarsLoaded() && sheet->canConfirm());
        detach(sheet->confirm(), u"test event"_qs);
        QTRY_COMPARE(shown<QWidget>(rig.inspector(), u"notes.calendarLink.link-new"_qs).size(), 1);
        QTRY_COMPARE(shown<QLabel>(rig.inspector(), u"notes.agenda.empty"_qs).size(), 0);
        // Looked up afresh on each try, since a rebuilt section has new widgets. The name is now
        // "Work", where a link without an event on the shown day gets only the general word for a
        // calendar. The row was waited for above because first() needs a list that is not empty.
        QTRY_COMPARE(shown<QWidget>(rig.inspector(), u"notes.calendarLink.link-new"_qs)
                         .first()
                         ->findChild<QLabel *>(u"notes.calendarLink.provider"_qs)
                         ->text(),
            u"Work"_qs);
    }

    // The button's note opens through the editor's callback once the click is over: opening it
    // replaces the editor, the button with it.
    void aNoteButtonOpensItsNote()
    {
        InspectorRig rig;
        const NoteItem other = rig.f.note(u"Other"_qs, QString());
        // "Other" has to be in the list passed here, or the body's link would get no button to
        // press.
        rig.open(rig.f.note(u"Here"_qs, u"[[Other]]"_qs), {other});
        QTest::mouseClick(rig.button(u"notes.link."_qs + other.id), Qt::LeftButton);
        // Polled, because the callback runs only after the click has returned to the event loop.
        QTRY_COMPARE(rig.opened, QStringList {other.id});
    }

    // The trash is read-only: the inspector offers no edit.
    void aNoteInTheTrashTakesNoEdits()
    {
        InspectorRig rig;
        const NoteItem item = rig.f.note(u"Gone"_qs, u"Body"_qs);
        rig.open(item);
        NoteEditorView::Inputs trash;
        trash.isTrash = true;
        // The editor is already open on a live note and is switched over by its inputs, so the
        // inspector has to take up the change without being built anew.
        rig.editor->setInputs(trash);
        QVERIFY(!rig.inspector().findChild<QPushButton *>(u"notes.links.insert"_qs)->isEnabled());
        QVERIFY(!rig.button(u"notes.template.daily"_qs)->isEnabled());
        // Called directly, since a disabled button passes on no clicks: the methods themselves
        // have to refuse. No dialog may open and the body stays "Body".
        rig.inspector().insertLink();
        rig.inspector().chooseTemplate(NoteTemplate::daily);
        QVERIFY(!rig.inspector().templateDialog());
        QCOMPARE(rig.editor->note().body, u"Body"_qs);
    }
};

MURMELA_TEST_MAIN(TestNoteInspectorView)
#include "tst_noteinspectorview.moc"
