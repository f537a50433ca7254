#pragma once

#include <optional>

#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace murmela {

class NotesView;

// A centred title and hint in place of a list or a detail.
QWidget *makeNotesEmptyState(const QString &title, const QString &hint, QWidget *parent);

// The team notes of the chosen team folder: a header with refresh, then a spinner while the first
// fetch runs, the store's error, the list, or the empty state. Choosing a row asks only the team
// draft controller; a refused switch leaves the open note selected. Main thread.
class NotesTeamList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesTeamList)

public:
    enum class Body { loading, error, list, empty };

    explicit NotesTeamList(NotesView &view, QWidget *parent = nullptr);

    Body body() const;
    QPushButton *refreshButton() const { return m_refresh; }
    QListWidget *listWidget() const { return m_list; }
    QLabel *errorLabel() const { return m_error; }
    // Writes the selection through the team draft controller; false when it refused.
    bool chooseTeamNote(const std::optional<QString> &noteID);

private:
    void refresh();
    void showSelection();

    NotesView &m_view;
    QPushButton *m_refresh = nullptr;
    QStackedWidget *m_body = nullptr;
    QProgressBar *m_spinner = nullptr;
    QLabel *m_error = nullptr;
    QListWidget *m_list = nullptr;
    QWidget *m_empty = nullptr;
    bool m_syncing = false;
};

} // namespace murmela
