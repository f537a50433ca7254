#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include "base/Coro.h"
#include "notes/records/NoteItem.h"

namespace murmela {

// Summarising the note open in the editor, one run at a time: what was typed goes to the store
// first, the stored note is summarised, then it comes back as the working copy with what was
// typed meanwhile kept below the summary. Main thread.
class NoteEditorSummary final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteEditorSummary)

public:
    // The editor the summary runs for.
    struct Host
    {
        std::function<NoteItem()> working;
        // Typed edits the store has not got yet.
        std::function<bool()> typedPending;
        // Hands them to the store now; resolves once the store has answered (true: saved).
        std::function<QCoro::Task<bool>()> save;
        // The note to show after the summary; `typedMeanwhile` when it holds unsaved typing.
        std::function<void(const NoteItem &shown, bool typedMeanwhile)> show;
        // The run began or ended.
        std::function<void()> changed;
    };
    // Writes a summary at the top of the stored note.
    using Summarize = std::function<QCoro::Task<void>(QString noteID)>;
    // Reads the stored note, on the database's queue.
    using LoadNote = std::function<QCoro::Task<std::optional<NoteItem>>(QString id)>;

    NoteEditorSummary(Host host, Summarize summarize, LoadNote loadNote, QObject *parent);

    bool running() const { return m_running; }
    QCoro::Task<void> run();

    // `working`'s title and body over the stored note; the summary the stored body gained in
    // front of `summarizedBody` is put before the working body.
    static NoteItem keepingTyped(const NoteItem &stored, const NoteItem &working, const QString &summarizedBody);

private:
    void setRunning(bool running);

    Host m_host;
    Summarize m_summarize;
    LoadNote m_loadNote;
    bool m_running = false;
};

} // namespace murmela
