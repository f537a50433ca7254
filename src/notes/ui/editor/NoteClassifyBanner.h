#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QWidget>

#include "notes/records/NoteFolder.h"
#include "notes/records/NoteItem.h"
#include "notes/records/NoteTag.h"
#include "notes/services/NotesClassifyPending.h"

class QHBoxLayout;
class QLabel;

namespace murmela {

class NotesDatabase;

// The folder and tag proposal waiting for the open note, with Apply and Dismiss. It shows what
// Apply will do: a folder named by its id is the existing one the note goes to, even when the
// proposal also names a folder to create. Visible while it holds a proposal. Main thread.
class NoteClassifyBanner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteClassifyBanner)

public:
    using Suggestion = NotesClassifyPending::Suggestion;

    struct Host
    {
        QString noteID;
        std::function<QList<NoteFolder>()> folders;
        std::function<QList<NoteTag>()> tags;
        // The stored note after Apply: the editor's working copy becomes it and is saved.
        std::function<void(const NoteItem &)> takeNote;
        // The shared notes database when none.
        NotesDatabase *database = nullptr;
    };

    // What the banner says Apply does.
    struct Outcome
    {
        // Something is created (a folder, or a tag not known yet).
        bool creates = false;
        // The folder text; empty for none.
        QString folderLabel;
        QStringList chips;
    };

    explicit NoteClassifyBanner(Host host, QWidget *parent = nullptr);

    // Takes the pending proposal of the note again (none hides the banner).
    void reloadPending();
    // Shows the proposal of another note, as a new banner would.
    void showNote(const QString &noteID);
    const std::optional<Suggestion> &suggestion() const { return m_suggestion; }
    // Applies the shown proposal to the stored note, then closes.
    void apply();
    // Drops the proposal.
    void dismiss();

    static Outcome outcome(const Suggestion &suggestion, const QList<NoteFolder> &folders, const QList<NoteTag> &tags);

private:
    void close();
    void refresh();

    Host m_host;
    std::optional<Suggestion> m_suggestion;
    QLabel *m_heading = nullptr;
    QLabel *m_folder = nullptr;
    QHBoxLayout *m_chips = nullptr;
};

} // namespace murmela
