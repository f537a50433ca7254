#pragma once

#include <functional>

#include <QList>
#include <QObject>
#include <QUrl>

#include "app/CaptureRequests.h"
#include "app/DeepLinks.h"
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
    // Asks the user about `action` and calls `proceed` only on a yes; must not block.
    std::function<void(const DeepLinkAction &action, std::function<void()> proceed)> confirm;
};

// Turns murmela:// links into the requests the menus and captures use. Notes links become the
// notes notifications ("murmela.openNotes", "murmela.saveNoteText", "murmela.notesQuickCapture").
class DeepLinkRouter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeepLinkRouter)

public:
    explicit DeepLinkRouter(DeepLinkTargets targets, QObject *parent = nullptr);

    // Each link in order; sign-in opens at once, the rest after this call has returned.
    void open(const QList<QUrl> &urls, LinkOrigin origin);
    // Links given as texts (the command line, a second copy); texts that are no murmela
    // address are left out without a word, as the command line's other arguments.
    void openTexts(const QStringList &texts, LinkOrigin origin);

    // Runs `action` now, without asking.
    void perform(const DeepLinkAction &action);

private:
    void handle(const QUrl &url, LinkOrigin origin);

    DeepLinkTargets m_targets;
};

} // namespace murmela
