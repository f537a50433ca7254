#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QFrame>
#include <QList>
#include <QWidget>

#include "notes/records/NoteItem.h"
#include "notes/database/NotesDatabase.h"

#include <QCoro/QCoroTask>

class QDateEdit;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace murmela {

class NotesListModel;
class NotesNoteListView;
class NotesView;

// The journal: a strip of seven days around the chosen day with a date picker, the today and
// yesterday jumps, the open checklist lines of earlier notes, and the notes last changed on the
// chosen day under its heading. The day's notes come from a query of that day in the current
// folder or filter, paged like the list, so a day beyond the loaded pages is still shown. Main
// thread.
class NotesJournalList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesJournalList)

public:
    static constexpr int kStripRadius = 3;

    explicit NotesJournalList(NotesView &view, QWidget *parent = nullptr);
    ~NotesJournalList() override;

    // The notes of the chosen day as shown, latest first.
    const QList<NoteItem> &dayNotes() const { return m_dayNotes; }
    QList<QToolButton *> stripButtons() const { return m_strip; }
    QPushButton *loadMoreButton() const { return m_loadMore; }
    QLabel *sectionTitle() const { return m_sectionTitle; }
    QWidget *emptyState() const { return m_empty; }
    QWidget *carryOverBox() const { return m_carryOver; }
    NotesNoteListView *listView() const { return m_list; }
    // Whether the day's read is still under way.
    bool isLoading() const { return m_loading; }

Q_SIGNALS:
    // The day's notes were read (or read further).
    void dayLoaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildStrip(QVBoxLayout *layout);
    void buildQuickJump(QVBoxLayout *layout);
    void refreshStrip();
    void refreshCarryOver();
    // (Re)reads the chosen day's first page.
    void reloadDay();
    void loadMoreOfDay();
    QCoro::Task<void> readDay(std::uint64_t generation, NotesDatabase::NotesListQuery query, bool append);
    void showDay();

    NotesView &m_view;
    // The notes changed while the journal was hidden.
    bool m_stale = false;
    QList<QToolButton *> m_strip;
    QDateEdit *m_picker = nullptr;
    QFrame *m_carryOver = nullptr;
    QVBoxLayout *m_carryOverLines = nullptr;
    QLabel *m_sectionTitle = nullptr;
    NotesListModel *m_model = nullptr;
    NotesNoteListView *m_list = nullptr;
    QPushButton *m_loadMore = nullptr;
    QWidget *m_empty = nullptr;

    QList<NoteItem> m_dayNotes;
    bool m_dayHasMore = false;
    std::optional<NotesDatabase::PageCursor> m_cursor;
    std::optional<NotesDatabase::NotesListQuery> m_query;
    std::uint64_t m_generation = 0;
    bool m_loading = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace murmela
