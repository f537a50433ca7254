#pragma once

#include <functional>
#include <optional>

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Coro.h"
#include "notes/records/NoteItem.h"
#include "notes/store/NotesTagSmartFolderStore.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace murmela {

class NotesSavedSearchStore;
class NotesStore;

// The frame of the notes window's small sheets: a window-modal dialog of fixed width with its
// title, the content, a line for an error and the buttons at the trailing edge. A sheet closes on
// success or on Dismiss; a refused input keeps it open with the reason shown and the text kept.
// Each is made by the window when it is to be shown (`open()`), and deletes itself when closed.
class NotesSheetFrame : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesSheetFrame)

public:
    // The error shown, empty when none.
    QString errorText() const;
    // Closed by its Dismiss button, rather than by Escape or the window's close button.
    bool dismissedByButton() const { return m_dismissedByButton; }

protected:
    NotesSheetFrame(const QString &titleKey, int width, QWidget *parent);

    QVBoxLayout *content() const { return m_content; }
    // Adds "common.dismiss" (rejects) and, with a key, the confirm button bound to Return.
    QPushButton *addButtons(const QString &confirmKey);
    void showError(const QString &text);
    void clearError();
    // Starts `write` (the database's queue answers it) and runs `then` with its answer, unless the
    // sheet has gone by then. A press while a write is on its way starts nothing.
    template <typename T> void writeThen(std::function<QCoro::Task<T>()> write, std::function<void(const T &)> then)
    {
        if (m_writing)
            return;
        m_writing = true;
        detach(takeAnswer<T>(QPointer<NotesSheetFrame>(this), write(), std::move(then)),
            QStringLiteral("notes sheet write"));
    }

private:
    template <typename T>
    static QCoro::Task<void> takeAnswer(
        QPointer<NotesSheetFrame> self, QCoro::Task<T> write, std::function<void(const T &)> then)
    {
        const T answer = co_await std::move(write);
        if (!self)
            co_return;
        self->m_writing = false;
        then(answer);
    }

    bool m_writing = false;
    QVBoxLayout *m_content = nullptr;
    QLabel *m_error = nullptr;
    bool m_dismissedByButton = false;
};

// A new folder inside the store's selected folder, or a new team folder while the team space is
// shown (the team service answers after the sheet closed).
class NotesNewFolderSheet final : public NotesSheetFrame
{
    Q_OBJECT

public:
    explicit NotesNewFolderSheet(NotesStore &store, QWidget *parent = nullptr);
    QLineEdit *nameField() const { return m_name; }

private:
    void confirm();

    NotesStore &m_store;
    QLineEdit *m_name = nullptr;
};

// A new tag anchored to the selected folder.
class NotesNewTagSheet final : public NotesSheetFrame
{
    Q_OBJECT

public:
    explicit NotesNewTagSheet(NotesStore &store, QWidget *parent = nullptr);
    QLineEdit *slugField() const { return m_slug; }

private:
    void confirm();

    NotesStore &m_store;
    QLineEdit *m_slug = nullptr;
};

// Keeps the store's search text under a name; the name field starts with `initialName`.
class NotesSaveSearchSheet final : public NotesSheetFrame
{
    Q_OBJECT

public:
    NotesSaveSearchSheet(
        NotesStore &store, NotesSavedSearchStore &savedSearches, const QString &initialName, QWidget *parent = nullptr);
    QLineEdit *nameField() const { return m_name; }

Q_SIGNALS:
    // The name as it stands when the sheet closes, either way (the window keeps it).
    void nameKept(const QString &name);

private:
    void confirm();

    NotesStore &m_store;
    NotesSavedSearchStore &m_savedSearches;
    QLineEdit *m_name = nullptr;
};

// Moves the picked notes into the folder pressed.
class NotesBulkMoveSheet final : public NotesSheetFrame
{
    Q_OBJECT

public:
    explicit NotesBulkMoveSheet(NotesStore &store, QWidget *parent = nullptr);
    QListWidget *folderList() const { return m_folders; }

private:
    void move(const QString &folderID);

    NotesStore &m_store;
    QListWidget *m_folders = nullptr;
};

// Tags the picked notes.
class NotesBulkTagSheet final : public NotesSheetFrame
{
    Q_OBJECT

public:
    explicit NotesBulkTagSheet(NotesStore &store, QWidget *parent = nullptr);
    QLineEdit *slugField() const { return m_slug; }

private:
    void confirm();

    NotesStore &m_store;
    QLineEdit *m_slug = nullptr;
};

// Carries the open checklist lines of the loaded notes from before `day` into today's daily note.
class NotesCarryForwardSheet final : public NotesSheetFrame
{
    Q_OBJECT

public:
    struct Services
    {
        // The current time (now).
        std::function<QDateTime()> now;
    };

    NotesCarryForwardSheet(NotesStore &store, const QDate &day, Services services = {}, QWidget *parent = nullptr);
    const QList<NotesJournalCarryOver::PreviewItem> &items() const { return m_items; }

private:
    void confirm();
    // The lines written into the day's note on the database's queue; the sheet closes once the
    // note is saved, and stays with the error when it is not.
    QCoro::Task<void> carryForward();

    NotesStore &m_store;
    Services m_services;
    QList<NotesJournalCarryOver::PreviewItem> m_items;
    QPushButton *m_confirm = nullptr;
    // A save is on its way: a second press sends nothing.
    bool m_saving = false;
};

} // namespace murmela
