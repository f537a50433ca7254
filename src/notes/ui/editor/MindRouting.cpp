/*
 * Keeps the one routing object in use behind a function-local static, starting with the
 * unavailable fallback. Callers reach it through shared(), and install() swaps it while keeping
 * the slot filled, so shared() can dereference it without a check.
 */
#include "notes/ui/editor/MindRouting.h"

#include "base/Error.h"
#include "notes/ui/editor/MindRoutingPending.h"
#include "notes/ui/NotesUiText.h"

namespace murmela {

namespace {

std::unique_ptr<MindRouting> &installed()
{
    static std::unique_ptr<MindRouting> routing = std::make_unique<MindRoutingUnavailable>();
    return routing;
}

} // namespace

MindRoutingPending &MindRoutingPending::shared()
{
    static MindRoutingPending pending;
    return pending;
}

MindRouting &MindRouting::shared()
{
    return *installed();
}

std::unique_ptr<MindRouting> MindRouting::install(std::unique_ptr<MindRouting> routing)
{
    if (!routing)
        routing = std::make_unique<MindRoutingUnavailable>();
    // A reference taken from shared() earlier lives only as long as the caller keeps the returned
    // object.
    return std::exchange(installed(), std::move(routing));
}

QCoro::Task<void> MindRoutingUnavailable::maybeOffer(NoteItem note, QList<NoteTag> tags, QString baseURL, QString token)
{
    Q_UNUSED(note)
    Q_UNUSED(tags)
    Q_UNUSED(baseURL)
    Q_UNUSED(token)
    co_return;
}

QCoro::Task<QString> MindRoutingUnavailable::apply(QString noteID, QString notebookID, QString baseURL, QString token)
{
    Q_UNUSED(noteID)
    Q_UNUSED(notebookID)
    Q_UNUSED(baseURL)
    Q_UNUSED(token)
    throw Error(QLatin1String(kDomain), int(Code::unavailable), notesUiText(u"notes.mindRouteUnavailable"));
    // The co_return makes this a coroutine, so the throw above reaches the caller at its co_await.
    co_return QString();
}

} // namespace murmela
