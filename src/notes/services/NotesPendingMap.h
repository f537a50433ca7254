#pragma once

#include <mutex>
#include <optional>

#include <QHash>
#include <QString>

namespace murmela {

// Proposals for notes that wait for the user in the note editor, at most one per note, kept in
// memory for the life of the process. Safe from any thread: proposals come from background work
// while the editor reads them on the main thread.
template <typename Proposal> class NotesPendingMap
{
public:
    std::optional<Proposal> peek(const QString &noteID) const
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_byNoteID.constFind(noteID);
        if (found == m_byNoteID.constEnd())
            return std::nullopt;
        return *found;
    }
    // Replaces an earlier proposal for the note.
    void store(const QString &noteID, const Proposal &proposal)
    {
        std::lock_guard lock(m_mutex);
        m_byNoteID.insert(noteID, proposal);
    }
    void remove(const QString &noteID)
    {
        std::lock_guard lock(m_mutex);
        m_byNoteID.remove(noteID);
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_byNoteID.clear();
    }

private:
    mutable std::mutex m_mutex;
    QHash<QString, Proposal> m_byNoteID;
};

} // namespace murmela
