/*
 * Connects the clipboard and the notes editor to Mind's capture and routing services. Clipboard
 * text becomes a capture request, passes through MindCaptureIngest, and the outcome is translated
 * into the clipboard's own result type. The notebook list reads the host from the installed
 * capture environment on each call, so it has notebooks to offer only after that environment is
 * installed with a host. Routing a note takes two steps joined by the shared MindRoutingPending:
 * an offer is stored there under the note's id, and applying it later looks up the notebook's
 * title from the same place.
 */
#include "app/mind/MindCaptureBridges.h"

#include "base/Error.h"
#include "clipboard/ui/ClipboardMindNotebooks.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/capture/MindCaptureIngest.h"
#include "mind/ingest/MindRoutingService.h"
#include "notes/ui/editor/MindRouting.h"
#include "notes/ui/editor/MindRoutingPending.h"

namespace murmela::MindCaptureBridges {

using uitext::t;

namespace {

inline constexpr const char *kDomain = "MindCaptureBridge";

// A blank notebook id or title leaves its field at the default, so the request never carries an
// empty-looking value: " n1 " is sent as "n1", while "  " sets nothing.
MindCaptureRequest saveRequest(const QString &notebookID, const QString &text, const QString &title)
{
    MindCaptureRequest request;
    request.source = MindCaptureRequest::Source::InApp;
    request.action = MindCaptureRequest::Action::SaveText;
    request.text = text.trimmed();
    if (!notebookID.trimmed().isEmpty())
        request.notebookID = notebookID.trimmed();
    if (!title.trimmed().isEmpty())
        request.sourceTitle = title.trimmed();
    return request;
}

class ServiceNotebooks final : public ClipboardMindNotebooks
{
public:
    bool isAvailable() const override { return MindCaptureIngest::installed().host != nullptr; }
    // An environment installed without a signedIn function counts as signed in as long as it has a
    // host.
    bool isSignedIn() const override
    {
        const auto &signedIn = MindCaptureIngest::installed().signedIn;
        return isAvailable() && (!signedIn || signedIn());
    }
    // Without a host the answer is an empty list, not an error. An exception from the token or the
    // listing request passes on to whoever awaits this task.
    QCoro::Task<QList<Notebook>> listNotebooks() override
    {
        MindHost *host = MindCaptureIngest::installed().host;
        if (!host)
            co_return QList<Notebook> {};
        const QString baseURL = host->apiBaseURL();
        QCoro::Task<QString> asking = host->validAccessToken(baseURL);
        const QString token = co_await std::move(asking);
        QCoro::Task<MindClient::ListResponse> listing = MindClient::listNotebooks(baseURL, token);
        const MindClient::ListResponse listed = co_await std::move(listing);
        QList<Notebook> notebooks;
        for (const MindClient::Notebook &notebook : listed.items)
            notebooks.append({notebook.id, notebook.title});
        co_return notebooks;
    }
};

// The notes editor's road into Mind: the service suggests a notebook for a note (only while the
// user's routing mode is "preview"), and Send asks it to file the note there.
class ServiceNotesRouting final : public MindRouting
{
public:
    QCoro::Task<void> maybeOffer(NoteItem note, QList<NoteTag> tags, QString baseURL, QString token) override
    {
        // Copied first, because the note is moved into the service call and its id is needed again
        // after the wait.
        const QString noteID = note.id;
        // Held in a local: g++ 12 destroys temporaries inside co_await twice.
        QCoro::Task<std::optional<MindRoutingSuggestion>> offering
            = MindRoutingService::maybeOffer(std::move(note), std::move(tags), baseURL, token);
        const std::optional<MindRoutingSuggestion> suggestion = co_await std::move(offering);
        if (suggestion)
            MindRoutingPending::shared().store(noteID, *suggestion);
    }

    QCoro::Task<QString> apply(QString noteID, QString notebookID, QString baseURL, QString token) override
    {
        const std::optional<MindRoutingSuggestion> pending = MindRoutingPending::shared().peek(noteID);
        // The pending title is used only when the suggestion names the notebook being applied;
        // with one pending for "a" and a Send to "b", the message shows the id "b". It is settled
        // before the wait, so a suggestion stored meanwhile cannot change it.
        const QString title = pending && pending->notebookID == notebookID ? pending->notebookTitle : notebookID;
        QCoro::Task<bool> applying = MindRoutingService::apply(noteID, notebookID, baseURL, token);
        const bool filed = co_await std::move(applying);
        // A refusal becomes an exception, so a returned string always means the note was filed.
        if (!filed)
            throw Error(QLatin1String(kDomain), 4, t(u"notes.mindRouteNotSent"));
        co_return AppLanguageStore::fillPlaceholders(t(u"notes.mindRouteSent"), {title});
    }
};

} // namespace

QCoro::Task<ClipboardMindResult> saveClipboardText(QString notebookID, QString text)
{
    QCoro::Task<MindCaptureIngest::SaveResult> saving = MindCaptureIngest::ingest(saveRequest(notebookID, text, {}));
    const MindCaptureIngest::SaveResult result = co_await std::move(saving);
    switch (result.outcome) {
    case MindCaptureIngest::Outcome::Saved:
        co_return ClipboardMindResult {ClipboardMindOutcome::Saved, {}};
    case MindCaptureIngest::Outcome::Queued:
        // One pipeline outcome becomes two here: Held when the kept capture needs the user, Queued
        // otherwise. Both carry the notice.
        co_return ClipboardMindResult {
            result.needsUser ? ClipboardMindOutcome::Held : ClipboardMindOutcome::Queued, result.notice};
    default:
        // Skipped (no text, no application) and refused by the outbox alike: nothing was kept.
        co_return ClipboardMindResult {ClipboardMindOutcome::NotQueued, {}};
    }
}

ClipboardMindNotebooks &clipboardNotebooks()
{
    // Made on the first call and kept until the program ends; callers borrow it and must not
    // delete it.
    static ServiceNotebooks notebooks;
    return notebooks;
}

std::unique_ptr<MindRouting> notesRouting()
{
    return std::make_unique<ServiceNotesRouting>();
}

} // namespace murmela::MindCaptureBridges
