/*
 * Runs the team note editor against a real draft controller and a fake store whose saves wait
 * until a test releases them. Typing in the view reaches the controller, which saves after a short
 * delay through the services the rig supplies, and the state of the draft comes back as the status
 * line. Because a save stays open until its gate is fired, a test can look at the editor while it
 * is under way. Steps that depend on timers or coroutines are awaited with the QTRY macros; a
 * plain QCOMPARE marks what must hold at once.
 */
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "account/TeamNotesDraftController.h"
#include "base/Latch.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "notes/ui/editor/TeamNoteEditorView.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

QString teamUi(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// Passing std::nullopt makes a note without an author, for which the editor hides the author
// label.
TeamNoteItem teamNote(const QString &id, std::optional<QString> author = QStringLiteral("ann@example.com"))
{
    TeamNoteItem note;
    note.id = id;
    note.title = QStringLiteral("Roadmap");
    note.body = QStringLiteral("Q3 goals");
    note.authorEmail = std::move(author);
    return note;
}

// The store's save held at a gate the test opens, answering as the test says.
struct Store
{
    // The arguments are taken by value because the coroutine stays suspended after the caller's
    // strings may be gone. The call is recorded before the wait, so a test sees it while the save
    // is still open. The answer is read after the wait, so the value at the time the gate opens
    // counts.
    QCoro::Task<bool> save(QString noteID, QString title, QString body)
    {
        ids.append(noteID);
        saved.append({title, body});
        // Shared by this coroutine and the list, so the latch outlives the wait whichever lets go
        // of it first.
        auto gate = std::make_shared<Latch>();
        gates.append(gate);
        co_await gate->wait();
        co_return answer;
    }

    bool answer = true;
    // ids, saved and gates grow together: the same index in each belongs to the same call.
    QStringList ids;
    QList<QStringList> saved;
    QList<std::shared_ptr<Latch>> gates;
    int deletes = 0;
};

// A free function with a pointer parameter, which is copied into the coroutine's own frame. A
// lambda that is itself a coroutine would reach its captures through the closure, which may be
// gone by then.
QCoro::Task<void> countDelete(int *deletes)
{
    ++*deletes;
    co_return;
}

struct TeamRig
{
    // 30 ms keeps the autosave far below the five seconds a QTRY macro waits by default.
    TeamRig()
        : drafts(std::chrono::milliseconds(30), registry)
    {
    }

    // The services capture this rig, so it must outlive the view. Each test declares the rig first
    // and the view after it, and locals are destroyed in reverse.
    std::unique_ptr<TeamNoteEditorView> editor(const TeamNoteItem &note)
    {
        TeamNoteEditorView::Services services;
        services.save = [this](QString noteID, QString title, QString body) {
            return store.save(std::move(noteID), std::move(title), std::move(body));
        };
        services.deleteNote = [this] { return countDelete(&store.deletes); };
        auto view = std::make_unique<TeamNoteEditorView>(note, drafts, std::move(services));
        view->show();
        return view;
    }

    static QLabel *status(TeamNoteEditorView &view)
    {
        return view.findChild<QLabel *>(QStringLiteral("notes.teamEditor.status"));
    }

    // Declared before drafts, whose constructor is given the registry; members are built in this
    // order.
    DirtyStateRegistry registry;
    TeamNotesDraftController drafts;
    Store store;
};

} // namespace

class TestTeamNoteEditorView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    void statusTexts()
    {
        // A clean draft has no label at all, not an empty one.
        QVERIFY(!TeamNoteEditorView::draftStatusLabel(DirtyState::clean()));
        QCOMPARE(
            TeamNoteEditorView::draftStatusLabel(DirtyState::dirty()), std::optional(teamUi(u"notes.draft.unsaved")));
        QCOMPARE(
            TeamNoteEditorView::draftStatusLabel(DirtyState::saving()), std::optional(teamUi(u"notes.draft.saving")));
        QCOMPARE(TeamNoteEditorView::draftStatusLabel(DirtyState::offlinePending()),
            std::optional(teamUi(u"notes.draft.offline")));
        // A failure carries its own text, which is shown as it is and not looked up as a key.
        QCOMPARE(TeamNoteEditorView::draftStatusLabel(DirtyState::saveFailed(QStringLiteral("Nope"))),
            std::optional(QStringLiteral("Nope")));
    }

    // Shown: no request and no status. A keystroke: unsaved at once, saving once the autosave
    // starts, nothing once the service took it.
    void statusLineFollowsTheDraft()
    {
        TeamRig rig;
        auto view = rig.editor(teamNote(QStringLiteral("t-1")));
        // The controller may take the note up only after the event loop has run, so the test waits
        // for its id before typing.
        QTRY_COMPARE(rig.drafts.noteID(), std::optional<QString>(QStringLiteral("t-1")));
        QVERIFY(!TeamRig::status(*view)->isVisible());
        QVERIFY(rig.store.saved.isEmpty());
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("notes.teamEditor.author"))->text(),
            AppLanguageStore::fillPlaceholders(teamUi(u"notes.teamAuthor"), {QStringLiteral("ann@example.com")}));

        view->findChild<QLineEdit *>(QStringLiteral("notes.teamEditor.title"))->setText(QStringLiteral("Roadmap!"));
        // No waiting here: the status has to change within setText itself.
        QVERIFY(TeamRig::status(*view)->isVisible());
        QCOMPARE(TeamRig::status(*view)->text(), teamUi(u"notes.draft.unsaved"));
        // A gate appears once save has been called and is being held, so the saving text below
        // cannot pass by unseen.
        QTRY_COMPARE(rig.store.gates.size(), 1);
        QCOMPARE(TeamRig::status(*view)->text(), teamUi(u"notes.draft.saving"));
        // Title and body are sent together, even though only the title was edited.
        QCOMPARE(rig.store.saved.first(), (QStringList {QStringLiteral("Roadmap!"), QStringLiteral("Q3 goals")}));
        rig.store.gates.first()->fire();
        QTRY_VERIFY(!TeamRig::status(*view)->isVisible());
    }

    // An author's address from the service is shown as it is, not as markup.
    void theAuthorIsPlainText()
    {
        TeamRig rig;
        auto view = rig.editor(teamNote(QStringLiteral("t-1"), QStringLiteral("<b>ann</b>@example.com")));
        auto *author = view->findChild<QLabel *>(QStringLiteral("notes.teamEditor.author"));
        // A QLabel guesses the format by default and would show the tags as bold text.
        QCOMPARE(author->textFormat(), Qt::PlainText);
        QVERIFY(author->text().contains(QStringLiteral("<b>ann</b>@example.com")));
        QCOMPARE(TeamRig::status(*view)->textFormat(), Qt::PlainText);
    }

    // A refused save shows the failure text and keeps what was typed.
    void failedSaveKeepsTheText()
    {
        TeamRig rig;
        rig.store.answer = false;
        auto view = rig.editor(teamNote(QStringLiteral("t-1"), std::nullopt));
        QVERIFY(!view->findChild<QLabel *>(QStringLiteral("notes.teamEditor.author"))->isVisible());
        QTRY_VERIFY(rig.drafts.noteID());
        view->findChild<QPlainTextEdit *>(QStringLiteral("notes.teamEditor.body"))->setPlainText(QStringLiteral("new"));
        QTRY_COMPARE(rig.store.gates.size(), 1);
        rig.store.gates.first()->fire();
        // The store only answers false; the message comes from the editor's side.
        QTRY_COMPARE(TeamRig::status(*view)->text(), teamUi(u"notes.saveFailed"));
        QCOMPARE(view->bodyText(), QStringLiteral("new"));
    }

    // A newer copy of the same note keeps the text being edited; another note loads afresh with
    // a clean state. Delete goes to the store without asking.
    void newCopiesAndOtherNotes()
    {
        TeamRig rig;
        auto view = rig.editor(teamNote(QStringLiteral("t-1")));
        QTRY_VERIFY(rig.drafts.noteID());
        view->findChild<QLineEdit *>(QStringLiteral("notes.teamEditor.title"))->setText(QStringLiteral("Typing"));
        TeamNoteItem newer = teamNote(QStringLiteral("t-1"));
        newer.title = QStringLiteral("Server copy");
        view->setNote(newer);
        QCOMPARE(view->title(), QStringLiteral("Typing"));
        // Typing and taking it back before the autosave: clean again, nothing saved.
        view->findChild<QLineEdit *>(QStringLiteral("notes.teamEditor.title"))->setText(QStringLiteral("Roadmap"));
        // The text is compared with what was first loaded, "Roadmap", and not with the newer
        // "Server copy". No events run between the two edits, so the 30 ms timer cannot fire in
        // between.
        QVERIFY(!TeamRig::status(*view)->isVisible());

        TeamNoteItem other = teamNote(QStringLiteral("t-2"));
        other.title.clear();
        view->setNote(other);
        QTRY_COMPARE(rig.drafts.noteID(), std::optional<QString>(QStringLiteral("t-2")));
        // The untitled text is only a placeholder. The title itself stays empty, so the
        // placeholder is not taken for a title.
        QVERIFY(view->title().isEmpty());
        QCOMPARE(view->findChild<QLineEdit *>(QStringLiteral("notes.teamEditor.title"))->placeholderText(),
            teamUi(u"notes.untitled"));
        QVERIFY(!TeamRig::status(*view)->isVisible());
        QVERIFY(rig.store.saved.isEmpty());

        view->findChild<QPushButton *>(QStringLiteral("notes.teamEditor.delete"))->click();
        QTRY_COMPARE(rig.store.deletes, 1);
    }

    // Another note handed in while the first one's edit waits: that edit is saved into the first
    // note, and what is typed into the second while that save runs becomes the second's draft.
    void eachDraftIsSavedIntoItsOwnNote()
    {
        TeamRig rig;
        auto view = rig.editor(teamNote(QStringLiteral("t-1")));
        QTRY_VERIFY(rig.drafts.noteID());
        auto *body = view->findChild<QPlainTextEdit *>(QStringLiteral("notes.teamEditor.body"));
        body->setPlainText(QStringLiteral("for one"));
        view->setNote(teamNote(QStringLiteral("t-2")));
        // setNote starts the save of the waiting edit at once, without the autosave delay: the id
        // is there with no event loop turn in between.
        QCOMPARE(rig.store.ids, QStringList {QStringLiteral("t-1")});
        QCOMPARE(rig.store.saved.first().at(1), QStringLiteral("for one"));
        QCOMPARE(view->bodyText(), QStringLiteral("Q3 goals"));
        body->setPlainText(QStringLiteral("for two"));
        // The view already shows t-2, but the controller still holds the draft of t-1 until its
        // save ends. The new text lives only in the view for now.
        QCOMPARE(rig.drafts.draftBody(), QStringLiteral("for one"));

        rig.store.gates.first()->fire();
        // The end of the first save lets the controller move on to t-2 and pick up the text typed
        // meanwhile, which leads to a second save.
        QTRY_COMPARE(rig.store.gates.size(), 2);
        QCOMPARE(rig.store.ids, (QStringList {QStringLiteral("t-1"), QStringLiteral("t-2")}));
        QCOMPARE(rig.store.saved.last().at(1), QStringLiteral("for two"));
        rig.store.gates.last()->fire();
        QTRY_VERIFY(rig.drafts.dirtyState().isClean());
    }
};

MURMELA_TEST_MAIN(TestTeamNoteEditorView)
#include "tst_teamnoteeditorview.moc"
