/*
 * Runs one long scenario through a note editor: an image pasted from the clipboard becomes an
 * attachment and a saved image block, and an explicit save then brings up a notebook suggestion.
 * Uploads go to a local fake service whose address and token are installed in a process-wide
 * environment before the editor is built. The suggestion travels through shared pending state
 * keyed by note id, so the test clears both shared places at its end.
 */
#include <QtTest>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "notes/services/NotesAssistEnvironment.h"
#include "notes/records/NotesBlocksCodec.h"
#include "notes/store/NotesDraftController.h"
#include "notes/ui/editor/MindRouting.h"
#include "notes/ui/editor/MindRoutingBanner.h"
#include "notes/ui/editor/NoteAttachmentsSection.h"
#include "notes/ui/editor/NoteEditorView.h"
#include "support/FakeNotesAttachments.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

const QString kExtrasNoteID = QStringLiteral("01900000-0000-7000-8000-0000000000bb");

// Offers one notebook for every saved note.
class OfferingRouting final : public MindRouting
{
public:
    // The offer is not returned: it is left in the shared pending store under the note's id, from
    // where the editor's banner picks it up. The token is recorded so the test can check which one
    // was passed and how often.
    QCoro::Task<void> maybeOffer(NoteItem note, QList<NoteTag>, QString, QString token) override
    {
        offers.append(token);
        MindRoutingPending::shared().store(note.id,
            {QStringLiteral("nb-1"), QStringLiteral("Research"), note.id, 0.5, QStringLiteral("ai"), false, false});
        co_return;
    }
    QCoro::Task<QString> apply(QString, QString, QString, QString) override { co_return QString(); }
    QStringList offers;
};

} // namespace

// The editor hosts the images, reminders and banners: a pasted picture becomes an attachment
// and an image block that is saved, and Save asks the routing for a notebook.
class TestNoteEditorExtras : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    void pasteAttachesAndSaveOffersANotebook()
    {
        test::TempHome home;
        test::FakeService service;
        QVERIFY(service.start());
        // Uses the same path prefix as the base address given to the environment below, so the
        // editor's requests meet this fake.
        test::FakeNotesAttachments attachments(service, QStringLiteral("/v1"));
        NotesAssistEnvironment environment;
        // Held by value in the callback, because the installed environment is not tied to this
        // variable's scope.
        const QString base = service.baseUrl(QStringLiteral("/v1")).toString();
        environment.apiBaseURL = [base] { return base; };
        environment.storedAccessToken = [] { return std::optional<QString>(QStringLiteral("tok")); };
        NotesAssistEnvironment::install(std::move(environment));

        NoteItem note;
        note.id = kExtrasNoteID;
        note.folderID = QStringLiteral("inbox");
        note.title = QStringLiteral("Trip");
        note.body = QStringLiteral("Pictures");
        QList<NoteItem> saves;
        NoteEditorView::Callbacks callbacks;
        // Saves are kept in order and the loader below returns the latest one, so a reload never
        // falls back to the note from before the paste. The list is declared ahead of the editor
        // and outlives it.
        callbacks.onSave = [&](const NoteItem &saved) {
            saves.append(saved);
            return true;
        };
        NoteEditorView::Services services;
        services.loadNote
            = [&](const QString &) { return std::optional<NoteItem>(saves.isEmpty() ? note : saves.last()); };
        services.attachments.thumbnails.emplace(home.filePath(QStringLiteral("thumbs")));
        OfferingRouting routing;
        // Passed as a plain pointer, so the routing must live longer than the editor; declaring it
        // first ensures that.
        services.routing = &routing;
        DirtyStateRegistry registry;
        NotesDraftController drafts(NotesDraftController::kAutosaveDelay, registry);
        NoteEditorView editor(note, {}, callbacks, drafts, services);
        editor.show();

        QImage image(QSize(4, 4), QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels, so it is filled before use.
        image.fill(Qt::magenta);
        auto *data = new QMimeData;
        data->setImageData(image);
        // The clipboard takes ownership of the data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
        auto *body = editor.findChild<QPlainTextEdit *>(QStringLiteral("notes.editor.body"));
        body->paste();
        // Polled because the attachment appears only after an exchange with the service.
        QTRY_COMPARE(editor.attachmentsSection()->attachments().size(), 1);
        const QString id = editor.attachmentsSection()->attachments().first().id;
        // The same id must turn up in the attachment list, the editor's blocks and the last saved
        // note, while the body text stays unchanged: the picture lives in a block, not in the
        // text.
        QCOMPARE(NotesBlocksCodec::imageAttachmentIDs(editor.note().blocksJSON), QStringList {id});
        QVERIFY(!saves.isEmpty());
        QCOMPARE(NotesBlocksCodec::imageAttachmentIDs(saves.last().blocksJSON), QStringList {id});
        QCOMPARE(body->toPlainText(), QStringLiteral("Pictures"));

        // The paste has already caused a save by now, yet no suggestion is showing; it takes the
        // explicit save below.
        QVERIFY(!editor.routingBanner()->suggestion());
        editor.save();
        QTRY_VERIFY(editor.routingBanner()->suggestion());
        // Exactly one offer, carrying the token from the installed environment.
        QCOMPARE(routing.offers, QStringList {QStringLiteral("tok")});
        // Both places outlive this test's objects, so the leftover offer and the environment
        // pointing at the local service are removed.
        MindRoutingPending::shared().remove(kExtrasNoteID);
        NotesAssistEnvironment::install({});
    }
};

// As the class is declared in a .cpp, its generated moc code is included right after this.
MURMELA_TEST_MAIN(TestNoteEditorExtras)
#include "tst_noteeditorextras.moc"
