#pragma once

#include <deque>
#include <functional>
#include <utility>

#include <QList>
#include <QObject>
#include <QUrl>

#include "app/capture/CaptureRequests.h"
#include "app/links/DeepLinks.h"
#include "foundation/navigation/NavigationSection.h"

namespace murmela {

// Where a link came from: links of Murmela's own windows act at once, others that record or
// send are confirmed by the user first.
enum class LinkOrigin { Outside, OwnWindow };

// What links lead to. Every entry may be empty: the link is then logged and dropped (never
// reported as done). Main thread.
struct DeepLinkTargets
{
    std::function<void()> showLogin;
    std::function<void()> showGraph;
    std::function<void(NavigationSection)> navigate;
    // The Self and Mind capture pipelines; an empty one still opens its section through the
    // "murmela.openSelf" / "murmela.openMind" notifications.
    std::function<void(const SelfCaptureRequest &)> dispatchSelf;
    std::function<void(const MindCaptureRequest &)> dispatchMind;
    // Asks the user about `action` and calls `answered` once with the answer (false when the
    // question closes unanswered); must not block.
    std::function<void(const DeepLinkAction &action, std::function<void(bool allowed)> answered)> confirm;
    // Tells the user (a notice) that Self or Mind is not open yet (their pipelines come with the
    // stores); a link whose pipeline is empty says so instead of asking first.
    std::function<void(DeepLinkAction::Kind)> tellUnavailable;
};

// Turns murmela:// links into the requests the menus and captures use. Notes links become the
// notes notifications ("murmela.openNotes", "murmela.saveNoteText", "murmela.notesQuickCapture").
class DeepLinkRouter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeepLinkRouter)

public:
    // Links waiting to be handled; more arriving at once are dropped with one log line.
    static constexpr qsizetype kMaxWaitingLinks = 64;
    // Links handled in one turn of the event loop.
    static constexpr int kLinksPerTurn = 8;
    // Questions waiting behind the one on screen; more are dropped with one log line.
    static constexpr qsizetype kMaxWaitingQuestions = 20;

    explicit DeepLinkRouter(DeepLinkTargets targets, QObject *parent = nullptr);

    // Each link in order; a sign-in among the first few opens at once, the rest after this call
    // has returned. The user is asked one question at a time.
    void open(const QList<QUrl> &urls, LinkOrigin origin);
    // Links given as texts (the command line, a second copy); texts that are no murmela
    // address are left out without a word, as the command line's other arguments.
    void openTexts(const QStringList &texts, LinkOrigin origin);

    // Runs `action` now, without asking.
    void perform(const DeepLinkAction &action);

private:
    void handleSome();
    void handle(const QUrl &url, LinkOrigin origin);
    void ask(const DeepLinkAction &action);
    // False for asking Self or saving into Mind while their pipeline is missing.
    bool canPerform(const DeepLinkAction &action) const;
    void askNext();

    DeepLinkTargets m_targets;
    std::deque<std::pair<QUrl, LinkOrigin>> m_links;
    bool m_turnScheduled = false;
    std::deque<DeepLinkAction> m_questions;
    bool m_asking = false;
    bool m_droppingQuestions = false;
};

} // namespace murmela
