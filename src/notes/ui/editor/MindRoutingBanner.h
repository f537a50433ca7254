#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include <QCoro/QCoroTask>

#include "notes/ui/editor/MindRoutingPending.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace murmela {

class MindRouting;
class NotesRetryRow;

// The notebook the knowledge base proposes for the open note: how it matched, the confidence, a
// preview of the body, and Send, Dismiss and Open Mind. The proposal goes only once the routing
// took the note; a refusal keeps it and shows the error with a retry. Main thread.
class MindRoutingBanner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MindRoutingBanner)

public:
    using Suggestion = MindRoutingPending::Suggestion;

    struct Host
    {
        QString noteID;
        // The working copy's body, shown as the preview.
        std::function<QString()> body;
        // The routing in use (MindRouting::shared) when none.
        MindRouting *routing = nullptr;
        // Opens the knowledge base's window (the navigation to the Mind section when none).
        std::function<void()> openMind;
    };

    explicit MindRoutingBanner(Host host, QWidget *parent = nullptr);

    // Takes the pending proposal of the note again (none hides the banner).
    void reloadPending();
    // Shows the proposal of another note, as a new banner would: a send still out for the note
    // before ends without a word here.
    void showNote(const QString &noteID);
    quint64 noteGeneration() const { return m_generation; }
    // The body changed: the preview follows.
    void refreshPreview();
    const std::optional<Suggestion> &suggestion() const { return m_suggestion; }
    const std::optional<QString> &applyError() const { return m_error; }
    // What the routing said of the last note it took; empty while a proposal shows.
    const QString &doneText() const { return m_doneText; }

    // Sends the note into the proposed notebook; closes only when the routing took it.
    QCoro::Task<void> apply();
    void dismiss();
    void openMind();

    // 0 to 100: the confidence limited to 0..1, rounded half away from zero.
    static int percent(double confidence);
    // The trimmed body, cut after 240 characters with "…".
    static QString preview(const QString &body);
    // The text of the match chip; empty for none.
    static QString matchedLabel(const QString &matchedBy);

private:
    void refresh();

    Host m_host;
    std::optional<Suggestion> m_suggestion;
    std::optional<QString> m_error;
    QString m_doneText;
    quint64 m_generation = 0;

    QLabel *m_title = nullptr;
    QLabel *m_selfLife = nullptr;
    QLabel *m_matched = nullptr;
    QLabel *m_percent = nullptr;
    QLabel *m_previewHeading = nullptr;
    QLabel *m_preview = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_alreadyIngested = nullptr;
    NotesRetryRow *m_errorRow = nullptr;
    QPushButton *m_apply = nullptr;
    QWidget *m_card = nullptr;
    QLabel *m_done = nullptr;
};

} // namespace murmela
