#pragma once

#include <functional>

#include <QList>
#include <QWidget>

#include "notes/records/NoteFolder.h"
#include "notes/records/NoteVoiceDestination.h"

class QVBoxLayout;

namespace murmela {

class NotesDatabase;

// The sheet naming the eight voice slots and the folder each slot's spoken notes go to. Every edit
// writes its slot to the notes database at once, so closing loses nothing; a refused save (a
// blank label) stores nothing and the field keeps what was typed until the next reload.
class NotesVoiceDestinationsView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSlots = 8;

    explicit NotesVoiceDestinationsView(
        std::function<void()> onDismiss = {}, NotesDatabase *database = nullptr, QWidget *parent = nullptr);

    // Fills the slots and folders from the database; a slot it does not hold shows "Slot <n>" in
    // the Inbox. Runs each time the view is shown and when the UI language changes.
    void reload();
    const QList<NoteVoiceDestination> &destinations() const { return m_destinations; }
    const QList<NoteFolder> &folders() const { return m_folders; }

    // The bindings of one slot's row.
    QString label(int slot) const;
    void setLabel(int slot, const QString &label);
    QString folderID(int slot) const;
    void setFolderID(int slot, const QString &folderID);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void save(int index);
    void rebuildRows();
    int indexOf(int slot) const;
    NotesDatabase *database() const;

    std::function<void()> m_onDismiss;
    NotesDatabase *m_database = nullptr;
    QList<NoteVoiceDestination> m_destinations;
    QList<NoteFolder> m_folders;
    QVBoxLayout *m_rows = nullptr;
};

} // namespace murmela
