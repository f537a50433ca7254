#pragma once

#include <QList>
#include <QPair>

#include "dictation/history/NotesWriter.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela::test {

// Records every note asked for and makes it, or refuses when told to fail.
class RecordingNotesWriter final : public NotesWriter
{
public:
    bool fail = false;
    bool keep = false; // a refused capture waits in the outbox
    bool queued = false; // the capture answers from the database's queue, as the real one does
    QList<QPair<QString, QString>> captures; // text, folder
    QList<QPair<QString, QString>> snippets; // trigger, expansion

    QCoro::Task<Capture> appendVoiceCapture(QString text, QString folderID) override
    {
        if (queued) {
            auto waiting = MurmelaSQLiteGate::awaitSync([] {});
            co_await std::move(waiting);
        }
        captures.append({text, folderID});
        co_return Capture {.id = answer(captures.size()), .keptForLater = fail && keep};
    }
    QCoro::Task<std::optional<QString>> createNoteFromSnippet(QString trigger, QString expansion) override
    {
        snippets.append({trigger, expansion});
        co_return answer(snippets.size());
    }

private:
    std::optional<QString> answer(qsizetype n) const
    {
        return fail ? std::nullopt : std::optional(QStringLiteral("note-%1").arg(n));
    }
};

} // namespace murmela::test
