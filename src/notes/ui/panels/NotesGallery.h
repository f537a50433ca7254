#pragma once

#include <QWidget>

class QListView;
class QPushButton;

namespace murmela {

class NotesListModel;
class NotesView;

// The loaded notes as a grid of cards, in the list's order: title, four lines of the body and the
// day of the last edit; the open note's card tinted. Cards are laid out and painted only as they
// scroll into view. A click opens the note through the window's guarded selection. Main thread.
class NotesGallery final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesGallery)

public:
    static constexpr int kCardMinWidth = 140;
    static constexpr int kCardMaxWidth = 200;
    static constexpr int kCardHeight = 120;
    static constexpr int kSpacing = 12;

    explicit NotesGallery(NotesView &view, QWidget *parent = nullptr);

    QListView *gridView() const { return m_grid; }
    NotesListModel *model() const { return m_model; }
    QPushButton *loadMoreButton() const { return m_loadMore; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onNotesChanged();
    void fitCards();

    NotesView &m_view;
    // The notes changed while the gallery was hidden.
    bool m_stale = false;
    NotesListModel *m_model = nullptr;
    QListView *m_grid = nullptr;
    QPushButton *m_loadMore = nullptr;
};

} // namespace murmela
