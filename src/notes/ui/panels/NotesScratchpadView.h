#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "base/RawValues.h"
#include "notes/records/NoteItem.h"

class QButtonGroup;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace murmela {

class NotesDatabase;
class NotesMarkdownPreviewView;

enum class ScratchpadTab { capture, recent, preview };
MURMELA_RAW_VALUES(ScratchpadTab, {ScratchpadTab::capture, "capture"}, {ScratchpadTab::recent, "recent"},
    {ScratchpadTab::preview, "preview"})

// The scratchpad panel's content: a voice note, a quick text note into the Inbox, the most
// recent notes and a rendered preview of one of them. Made afresh at every showing. Main thread.
class NotesScratchpadView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesScratchpadView)

public:
    static constexpr int kRecentLimit = 12;
    static constexpr int kTitleLimit = 60;
    static constexpr const char *kInboxFolderID = "01900000-0000-7000-8000-000000000001";

    // What the panel hands to the application; an empty one does nothing.
    struct App
    {
        std::function<void()> startNoteCapture;
        std::function<void()> openNotesWindow;
        std::function<void(const QString &noteID)> openNote;
    };

    // `database`: the shared notes database when none.
    explicit NotesScratchpadView(App app, NotesDatabase *database = nullptr, QWidget *parent = nullptr);

    // Saves the quick text as a new Inbox note.
    void saveQuickNote();
    // The most recent live notes, pinned first; picks the first as the preview when none is.
    void reload();
    void setQuickText(const QString &text);
    void setTab(ScratchpadTab tab);

    const QList<NoteItem> &notes() const { return m_notes; }
    const QString &quickText() const { return m_quickText; }
    ScratchpadTab tab() const { return m_tab; }
    const std::optional<QString> &previewNoteID() const { return m_previewNoteID; }
    // The note the Preview tab shows; none for its empty state.
    std::optional<NoteItem> previewNote() const;

    // The title of a quick note's body: its first line, cut to 57 characters and "…" past 60.
    static QString quickNoteTitle(const QString &body);

private:
    NotesDatabase &database() const;
    // The quick note written on the database's queue, then taken into the panel.
    QCoro::Task<void> saveQuickNoteAsync(QString body);
    void takeRecent(const QList<NoteItem> &notes);
    // The recent notes read on the database's queue; only the newest read is shown.
    void reloadOffThread();
    QCoro::Task<void> reloadAsync(std::uint64_t read);
    void build();
    QWidget *buildCapture();
    QWidget *buildRecent();
    QWidget *buildPreview();
    void refreshRecent();
    void refreshPreview();
    void onRecentClicked(int row);

    App m_app;
    NotesDatabase *m_database;
    QList<NoteItem> m_notes;
    QString m_quickText;
    ScratchpadTab m_tab = ScratchpadTab::capture;
    std::optional<QString> m_previewNoteID;
    // A quick note on its way to the database: the button does not send the text twice.
    bool m_saving = false;
    // Counts the reads of the recent notes.
    std::uint64_t m_read = 0;

    QButtonGroup *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    QPlainTextEdit *m_quick = nullptr;
    QPushButton *m_save = nullptr;
    QListWidget *m_recent = nullptr;
    QStackedWidget *m_previewPages = nullptr;
    QLabel *m_previewTitle = nullptr;
    NotesMarkdownPreviewView *m_previewBody = nullptr;
};

} // namespace murmela
