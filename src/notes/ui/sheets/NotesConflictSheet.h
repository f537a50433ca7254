#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include <QCoro/QCoroTask>

#include "notes/records/NoteItem.h"
#include "notes/records/NotesSyncPayload.h"

class QVBoxLayout;

namespace murmela {

class NotesDatabase;

// What the conflict sheet writes to and pushes with.
struct NotesConflictSheetDependencies
{
    // The shared notes database when none.
    NotesDatabase *database = nullptr;
    // One notes push when the notes are kept in the cloud; its outcome is not shown. Without one,
    // the installed sync pass when cloud sync is on and someone is signed in.
    std::function<QCoro::Task<bool>()> push;
};

// The sheet that settles the notes whose push the cloud refused: one card per stored cloud copy,
// set against the local note field by field, with per-field and whole-note resolutions. Each
// resolution writes the notes database on its queue and then pushes; an entry goes only once the
// local write that settles it succeeded. Reads the stored list afresh at every redraw, the cards'
// notes on the database's queue. Main thread.
class NotesConflictSheet final : public QWidget
{
    Q_OBJECT

public:
    using Dependencies = NotesConflictSheetDependencies;
    using Push = std::function<QCoro::Task<bool>()>;
    enum class Field { title, body };

    NotesConflictSheet(std::function<void()> onChanged, std::function<void()> onDismiss, Dependencies dependencies = {},
        QWidget *parent = nullptr);
    ~NotesConflictSheet() override;

    // Between a resolution's start and the end of its push; disables the cards' note-wide buttons.
    bool isBusy() const { return m_busy; }

    // The resolutions, as the card buttons run them.
    void keepMine(const NotesSyncPayload::Note &entry);
    void useCloud(const NotesSyncPayload::Note &entry);
    void merge(const NotesSyncPayload::Note &entry, const std::optional<NoteItem> &local);
    void keepFieldMine(const NotesSyncPayload::Note &entry, const NoteItem &local, Field field);
    void useFieldCloud(const NotesSyncPayload::Note &entry, const NoteItem &local, Field field);

    // Draws the stored list again once the cards' notes are read on the database's queue; the
    // cards on show stay until then (blank before the first draw).
    void rebuild();

private:
    // Runs on the database's queue; gives what follows on the main thread, or none when refused.
    using Stored = std::function<std::function<void()>(NotesDatabase &)>;
    void resolve(Stored store);
    QCoro::Task<void> settleThenPush(Stored store);
    void saveField(const NotesSyncPayload::Note &entry, NoteItem note);
    // Reads the cards' notes on the queue, then draws unless a newer redraw began meanwhile.
    QCoro::Task<void> redraw();
    QWidget *card(const NotesSyncPayload::Note &entry, const std::optional<NoteItem> &local);
    QWidget *fieldCompare(QWidget *parent, const QString &label, const QString &mine, const QString &cloud,
        const std::function<void()> &onKeepMine, const std::function<void()> &onUseCloud, const QString &name);
    NotesDatabase *database() const;

    std::function<void()> m_onChanged;
    std::function<void()> m_onDismiss;
    NotesDatabase *m_database = nullptr;
    Push m_push;
    bool m_busy = false;
    // Counts the redraws begun: only the newest draws.
    quint64 m_redraws = 0;
    QVBoxLayout *m_cards = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace murmela
