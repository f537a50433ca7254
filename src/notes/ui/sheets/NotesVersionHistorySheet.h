#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include "notes/records/NoteItem.h"
#include "notes/database/NotesVersionHistory.h"

class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;

namespace murmela {

// Where the history sheet reads and restores revisions; each empty function stands for the
// notes history over the shared notes database.
struct NotesVersionHistoryServices
{
    std::function<QList<NotesVersionHistory::Revision>(const QString &noteID, int limit)> list;
    // The note as stored after the restore; none when the revision or its live note is gone or the
    // save failed.
    std::function<std::optional<NoteItem>(const QString &revisionID)> restore;
    // The clock of the rows' save times.
    std::function<QDateTime()> now;
};

// The saved revisions of one note, newest first, the selected one previewed (title, body, tasks,
// canvas), and a restore that puts the note back to it. Reloads each time it is shown. Main thread.
class NotesVersionHistorySheet final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesVersionHistorySheet)

public:
    using Services = NotesVersionHistoryServices;
    using Revision = NotesVersionHistory::Revision;

    NotesVersionHistorySheet(QString noteID, std::function<void(const NoteItem &)> onRestore,
        std::function<void()> dismiss, Services services = {}, QWidget *parent = nullptr);
    ~NotesVersionHistorySheet() override;

    const QList<Revision> &revisions() const { return m_revisions; }
    const std::optional<QString> &selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QString> &revisionID);
    bool isRestoring() const { return m_restoring; }

    // Reads the newest revisions again and selects the first.
    void reload();
    // Puts the selected revision back; on success hands the stored note to onRestore and closes.
    void restore();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void fillList();
    void refreshAges();
    void refreshSelection();
    void refreshButtons();
    QWidget *revisionPreview(const Revision &revision);

    QString m_noteID;
    std::function<void(const NoteItem &)> m_onRestore;
    std::function<void()> m_dismiss;
    Services m_services;
    QList<Revision> m_revisions;
    std::optional<QString> m_selectedID;
    bool m_restoring = false;
    bool m_filling = false;

    QStackedWidget *m_content = nullptr;
    QListWidget *m_list = nullptr;
    QStackedWidget *m_detail = nullptr;
    QScrollArea *m_previewScroll = nullptr;
    QPushButton *m_restore = nullptr;
    QTimer *m_ageTimer = nullptr;
};

} // namespace murmela
