#include "notes/ui/editor/NoteEditorSummary.h"

#include <QPointer>

#include "base/Error.h"
#include "base/MurmelaLog.h"

namespace murmela {

NoteEditorSummary::NoteEditorSummary(Host host, Summarize summarize, LoadNote loadNote, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_summarize(std::move(summarize))
    , m_loadNote(std::move(loadNote))
{
}

void NoteEditorSummary::setRunning(bool running)
{
    m_running = running;
    m_host.changed();
}

QCoro::Task<void> NoteEditorSummary::run()
{
    if (m_running)
        co_return;
    QPointer<NoteEditorSummary> self(this);
    const QString noteID = m_host.working().id;
    const Summarize summarize = m_summarize;
    const LoadNote loadNote = m_loadNote;
    setRunning(true);
    // The summary is made of the stored note: the last keystrokes go there first, and are not
    // lost when the stored note comes back as the working copy.
    if (m_host.typedPending()) {
        QCoro::Task<bool> saving = m_host.save();
        co_await std::move(saving);
        if (!self)
            co_return;
    }
    const QString summarizedBody = m_host.working().body;
    try {
        QCoro::Task<void> summarizing = summarize(noteID);
        co_await std::move(summarizing);
    } catch (const std::exception &error) {
        MurmelaLog::error(u"note summary failed: "_qs + describe(error));
    }
    if (!self)
        co_return;
    QCoro::Task<std::optional<NoteItem>> loading = loadNote(noteID);
    const std::optional<NoteItem> stored = co_await std::move(loading);
    if (!self)
        co_return;
    const NoteItem working = m_host.working();
    if (stored && stored->id == working.id) {
        // Typed while the summary was made: kept.
        const bool typedMeanwhile = m_host.typedPending();
        m_host.show(typedMeanwhile ? keepingTyped(*stored, working, summarizedBody) : *stored, typedMeanwhile);
    }
    setRunning(false);
}

NoteItem NoteEditorSummary::keepingTyped(const NoteItem &stored, const NoteItem &working, const QString &summarizedBody)
{
    NoteItem shown = stored;
    shown.title = working.title;
    shown.body = working.body;
    // Below the summary when the stored body is the summarised one with the summary in front.
    if (stored.body != summarizedBody && stored.body.endsWith(summarizedBody)) {
        QString summary = stored.body.chopped(summarizedBody.size());
        if (summarizedBody.isEmpty())
            summary += u"\n\n"_qs;
        shown.body = summary + working.body;
    }
    return shown;
}

} // namespace murmela

#include "moc_NoteEditorSummary.cpp"
