#include "app/mind/MindCaptureBridges.h"

#include "base/Error.h"
#include "clipboard/ui/ClipboardMindNotebooks.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/MindClient.h"
#include "mind/MindHost.h"
#include "mind/capture/MindCaptureIngest.h"
#include "notes/database/NotesDatabase.h"
#include "notes/ui/editor/MindRouting.h"

namespace murmela::MindCaptureBridges {

namespace {

inline constexpr const char *kDomain = "MindCaptureBridge";

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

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
    bool isSignedIn() const override
    {
        const auto &signedIn = MindCaptureIngest::installed().signedIn;
        return isAvailable() && (!signedIn || signedIn());
    }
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

class CaptureNotesRouting final : public MindRouting
{
public:
    explicit CaptureNotesRouting(std::function<NotesDatabase *()> database)
        : m_database(std::move(database))
    {
    }

    QCoro::Task<void> maybeOffer(NoteItem, QList<NoteTag>, QString, QString) override { co_return; }

    QCoro::Task<QString> apply(QString noteID, QString notebookID, QString, QString) override
    {
        // The pipeline finds the address and token itself, and keeps the note's text while the
        // service cannot take it.
        NotesDatabase *database = m_database ? m_database() : nullptr;
        const std::optional<NoteItem> note = database ? database->note(noteID) : std::nullopt;
        if (!note)
            throw Error(QLatin1String(kDomain), 1, t(u"notes.mindRouteUnavailable"));
        if (note->body.trimmed().isEmpty())
            throw Error(QLatin1String(kDomain), 2, t(u"mind.saveToMindEmpty"));
        // Held in a local: g++ 12 destroys temporaries inside co_await twice.
        QCoro::Task<MindCaptureIngest::SaveResult> saving
            = MindCaptureIngest::ingest(saveRequest(notebookID, note->body, note->title));
        const MindCaptureIngest::SaveResult result = co_await std::move(saving);
        switch (result.outcome) {
        case MindCaptureIngest::Outcome::Saved:
            co_return t(u"mind.savedToMind");
        case MindCaptureIngest::Outcome::Queued:
            co_return t(u"mind.saveToMindQueued");
        case MindCaptureIngest::Outcome::NotQueued:
            throw Error(QLatin1String(kDomain), 3, t(u"mind.saveToMindNotQueuedBody"));
        case MindCaptureIngest::Outcome::OpenedMind:
        case MindCaptureIngest::Outcome::Skipped:
            break;
        }
        throw Error(QLatin1String(kDomain), 1, t(u"notes.mindRouteUnavailable"));
    }

private:
    std::function<NotesDatabase *()> m_database;
};

} // namespace

QCoro::Task<ClipboardMindOutcome> saveClipboardText(QString notebookID, QString text)
{
    QCoro::Task<MindCaptureIngest::SaveResult> saving = MindCaptureIngest::ingest(saveRequest(notebookID, text, {}));
    const MindCaptureIngest::SaveResult result = co_await std::move(saving);
    switch (result.outcome) {
    case MindCaptureIngest::Outcome::Saved:
        co_return ClipboardMindOutcome::Saved;
    case MindCaptureIngest::Outcome::Queued:
        co_return ClipboardMindOutcome::Queued;
    default:
        // Skipped (no text, no application) and refused by the outbox alike: nothing was kept.
        co_return ClipboardMindOutcome::NotQueued;
    }
}

ClipboardMindNotebooks &clipboardNotebooks()
{
    static ServiceNotebooks notebooks;
    return notebooks;
}

std::unique_ptr<MindRouting> notesRouting(std::function<NotesDatabase *()> database)
{
    return std::make_unique<CaptureNotesRouting>(std::move(database));
}

} // namespace murmela::MindCaptureBridges
