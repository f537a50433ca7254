#pragma once

#include <functional>

#include <QFrame>
#include <QList>

#include "foundation/ui/HelpArticleButton.h"
#include "notes/records/NotesSyncPayload.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace murmela {

// The notes window's banner of the cloud versions the sync kept in conflict: how many, one line
// per note, and review, help and dismiss. It shows what the host sets and keeps nothing itself.
// Main thread.
class NotesConflictBanner final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesConflictBanner)

public:
    struct Callbacks
    {
        std::function<void()> onReview;
        std::function<void()> onDismiss;
        // Opens a help article; without one the link does nothing.
        HelpArticleButton::Opener openHelpArticle;
    };

    explicit NotesConflictBanner(Callbacks callbacks, QWidget *parent = nullptr);

    void setConflicts(const QList<NotesSyncPayload::Note> &conflicts);
    QString title() const;
    // The note lines, in list order.
    QStringList lines() const;
    QPushButton *reviewButton() const { return m_review; }
    QPushButton *dismissButton() const { return m_dismiss; }
    HelpArticleButton *helpButton() const { return m_help; }

private:
    void refresh();

    Callbacks m_callbacks;
    QList<NotesSyncPayload::Note> m_conflicts;
    QLabel *m_title = nullptr;
    QLabel *m_body = nullptr;
    QVBoxLayout *m_lines = nullptr;
    QPushButton *m_review = nullptr;
    QPushButton *m_dismiss = nullptr;
    HelpArticleButton *m_help = nullptr;
};

} // namespace murmela
