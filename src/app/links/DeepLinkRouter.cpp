/*
 * Queues links, parses them and carries out what they ask, with a question to the user first where
 * one is needed. Links wait in m_links and are handled a few per event-loop turn; each action
 * except sign-in is then queued once more before it runs. Actions that need consent wait in
 * m_questions, and m_asking keeps a single question open at a time. perform() finally calls the
 * target for the action or, for some kinds, posts a notice instead. The queues and flags have no
 * lock, so all calls belong on one thread.
 */
#include "app/links/DeepLinkRouter.h"

#include <QPointer>

#include "app/capture/NotesCapturePipeline.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"

namespace murmela {

namespace {

using Kind = DeepLinkAction::Kind;

void postNotice(const QString &name, const QVariantMap &userInfo = {})
{
    NotificationCenter::shared().post(name, userInfo);
}

// Names for the log. There is no default case, so a compiler can point out a kind that was added
// without a name.
QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::ShowLogin:
        return QStringLiteral("sign-in");
    case Kind::ShowGraph:
        return QStringLiteral("graph");
    case Kind::FocusSelfLife:
        return QStringLiteral("Self life");
    case Kind::AskSelf:
        return QStringLiteral("ask Self");
    case Kind::OpenSelf:
        return QStringLiteral("open Self");
    case Kind::OpenNote:
        return QStringLiteral("open note");
    case Kind::SaveNote:
        return QStringLiteral("save note");
    case Kind::RecordVoiceNote:
        return QStringLiteral("voice note");
    case Kind::OpenNotes:
        return QStringLiteral("open Notes");
    case Kind::SaveToMind:
        return QStringLiteral("save to Mind");
    case Kind::OpenMind:
        return QStringLiteral("open Mind");
    }
    return {};
}

// The kinds for which an empty text leaves nothing to do; handle() drops such links before any
// question is asked.
bool carriesText(Kind kind)
{
    return kind == Kind::AskSelf || kind == Kind::SaveToMind || kind == Kind::SaveNote;
}

} // namespace

DeepLinkRouter::DeepLinkRouter(DeepLinkTargets targets, QObject *parent)
    : QObject(parent)
    , m_targets(std::move(targets))
{
}

void DeepLinkRouter::openTexts(const QStringList &texts, LinkOrigin origin)
{
    QList<QUrl> urls;
    for (const QString &text : texts) {
        const QUrl url(text);
        // Everything that is not a link of this scheme is passed over silently, so callers may
        // hand in a whole argument list.
        if (url.scheme().compare(QLatin1String(DeepLinks::scheme), Qt::CaseInsensitive) == 0)
            urls.append(url);
    }
    open(urls, origin);
}

void DeepLinkRouter::open(const QList<QUrl> &urls, LinkOrigin origin)
{
    qsizetype dropped = 0;
    for (const QUrl &url : urls) {
        // The limit counts links still waiting from earlier calls too. Those beyond it are lost,
        // newest first to go, and reported in one log line with their number.
        if (qsizetype(m_links.size()) < kMaxWaitingLinks)
            m_links.emplace_back(url, origin);
        else
            ++dropped;
    }
    if (dropped > 0)
        MurmelaLog::error(QStringLiteral("Deep links: %1 dropped, too many at once").arg(dropped));
    // The first few are handled within this call, the rest in later turns.
    handleSome();
}

void DeepLinkRouter::handleSome()
{
    m_turnScheduled = false;
    for (int i = 0; i < kLinksPerTurn && !m_links.empty(); ++i) {
        // Copied, not referenced: pop_front destroys the element, and handle() still needs both
        // values.
        const auto [url, origin] = m_links.front();
        m_links.pop_front();
        handle(url, origin);
    }
    // The rest in later turns, behind what these queued, so that the order holds and the main
    // thread stays free for everything else.
    if (!m_links.empty() && !m_turnScheduled) {
        // The flag was cleared on entry, but a sign-in target runs inside the loop and may open
        // further links, which can schedule a turn already; then no second one is needed.
        m_turnScheduled = true;
        QMetaObject::invokeMethod(this, &DeepLinkRouter::handleSome, Qt::QueuedConnection);
    }
}

void DeepLinkRouter::handle(const QUrl &url, LinkOrigin origin)
{
    const std::optional<DeepLinkAction> action = DeepLinks::parse(url);
    // A URL that does not parse into an action ends here without a log entry or a notice.
    if (!action)
        return;
    MurmelaLog::info(QStringLiteral("Deep link: %1 (%2)").arg(kindName(action->kind), DeepLinks::logged(url)));
    // Sign-in runs at once while the others are queued below, so it overtakes them: of a graph
    // link and a sign-in link handled in the same turn, the sign-in acts first.
    if (action->kind == Kind::ShowLogin) {
        perform(*action);
        return;
    }
    // A text of white space only is dropped by its receiver: nothing to ask about.
    if (carriesText(action->kind) && action->text.isEmpty()) {
        MurmelaLog::info(QStringLiteral("Deep link: empty text, nothing to do"));
        return;
    }
    QPointer<DeepLinkRouter> self(this);
    // A copy for the queued call, which runs after this method and its local action are gone.
    const DeepLinkAction act = *action;
    QMetaObject::invokeMethod(
        this,
        [self, act, origin] {
            if (!self)
                return;
            // Nothing to agree to where nothing would happen: the user is told so at once.
            if (origin == LinkOrigin::OwnWindow || !act.needsConfirmation() || !self->canPerform(act)) {
                self->perform(act);
                return;
            }
            // With nobody to ask, the answer is no: the action is logged and left undone.
            if (!self->m_targets.confirm) {
                MurmelaLog::error(
                    QStringLiteral("Deep link: no way to ask the user; %1 not done").arg(kindName(act.kind)));
                return;
            }
            self->ask(act);
        },
        Qt::QueuedConnection);
}

// False only for the two kinds that need a pipeline and have no fallback. Opening Self or Mind
// counts as possible without one, because perform() then posts a notice. A kind added with such a
// need must be listed here, or the user would be asked about something that cannot happen.
bool DeepLinkRouter::canPerform(const DeepLinkAction &action) const
{
    switch (action.kind) {
    case Kind::AskSelf:
        return bool(m_targets.dispatchSelf);
    case Kind::SaveToMind:
        return bool(m_targets.dispatchMind);
    default:
        return true;
    }
}

// Expects that m_targets.confirm is set, which handle() checks beforehand.
void DeepLinkRouter::ask(const DeepLinkAction &action)
{
    // The question on screen has already left the queue, so one more than this limit can be
    // pending in all.
    if (qsizetype(m_questions.size()) >= kMaxWaitingQuestions) {
        // Logs the first drop only. The flag stays set until the queue has run empty, so a flood
        // of links gives one line and not one for each.
        if (!std::exchange(m_droppingQuestions, true))
            MurmelaLog::error(
                QStringLiteral("Deep links: %1 questions waiting; further links that need one are dropped")
                    .arg(kMaxWaitingQuestions));
        return;
    }
    m_questions.push_back(action);
    askNext();
}

void DeepLinkRouter::askNext()
{
    // Called after each new question and after each answer; while a dialog is open it does
    // nothing, and the answer to that dialog calls it again.
    if (m_asking || m_questions.empty())
        return;
    const DeepLinkAction act = m_questions.front();
    m_questions.pop_front();
    if (m_questions.empty())
        m_droppingQuestions = false;
    // Set before confirm is called, so that an answer given within the call clears it and is not
    // overwritten afterwards.
    m_asking = true;
    MurmelaLog::info(QStringLiteral("Deep link: asking before %1").arg(kindName(act.kind)));
    QPointer<DeepLinkRouter> self(this);
    // The callback must run exactly once for each question: without it m_asking stays true and no
    // later question is shown. The dialog may outlive the router, hence the QPointer.
    m_targets.confirm(act, [self, act](bool allowed) {
        if (!self)
            return;
        self->m_asking = false;
        if (allowed)
            self->perform(act);
        // Comes after perform(), so an allowed action is started before the next dialog opens, and
        // after m_asking is cleared, without which the call would return at once.
        self->askNext();
    });
}

void DeepLinkRouter::perform(const DeepLinkAction &action)
{
    // For the log alone; tellUnavailable below also informs the user and is kept for requests
    // whose text would otherwise vanish unnoticed.
    const auto unavailable = [&action] {
        MurmelaLog::error(QStringLiteral("Deep link: %1 has no pipeline open yet").arg(kindName(action.kind)));
    };
    const auto tellUnavailable = [this, &action, &unavailable] {
        unavailable();
        if (m_targets.tellUnavailable)
            m_targets.tellUnavailable(action.kind);
    };
    switch (action.kind) {
    case Kind::ShowLogin:
        m_targets.showLogin ? m_targets.showLogin() : unavailable();
        return;
    case Kind::ShowGraph:
        m_targets.showGraph ? m_targets.showGraph() : unavailable();
        return;
    case Kind::FocusSelfLife:
        // Navigation comes first, then the notice, which is posted even when there is no
        // navigation target.
        if (m_targets.navigate)
            m_targets.navigate(NavigationSection::SelfSection);
        postNotice(QStringLiteral("murmela.focusSelfLife"));
        return;
    case Kind::AskSelf:
    case Kind::OpenSelf: {
        SelfCaptureRequest request;
        request.source = SelfCaptureRequest::Source::deepLink;
        // OpenSelf leaves action, text and mode at the request's defaults.
        if (action.kind == Kind::AskSelf) {
            request.action = SelfCaptureRequest::Action::askText;
            request.text = action.text;
            request.mode = action.mode;
        }
        // Without the pipeline, opening Self can still be asked for by a notice. AskSelf cannot
        // take that way, as the notice carries no text and the question would be lost.
        if (m_targets.dispatchSelf)
            m_targets.dispatchSelf(request);
        else if (action.kind == Kind::OpenSelf)
            postNotice(QStringLiteral("murmela.openSelf"));
        else
            tellUnavailable();
        return;
    }
    case Kind::SaveToMind:
    case Kind::OpenMind: {
        MindCaptureRequest request;
        request.source = MindCaptureRequest::Source::DeepLink;
        if (action.kind == Kind::SaveToMind) {
            request.action = MindCaptureRequest::Action::SaveText;
            request.text = action.text;
            request.notebookTitle = action.notebookTitle;
        }
        // Set for both kinds, whereas the notebook's title goes along only with a text to save.
        request.notebookID = action.notebookID;
        // The same fallback as for Self, except that the notice passes on the notebook when the
        // link named one.
        if (m_targets.dispatchMind)
            m_targets.dispatchMind(request);
        else if (action.kind == Kind::OpenMind)
            postNotice(QStringLiteral("murmela.openMind"),
                action.notebookID ? QVariantMap {{QStringLiteral("notebookID"), *action.notebookID}} : QVariantMap());
        else
            tellUnavailable();
        return;
    }
    case Kind::OpenNote:
    case Kind::SaveNote: {
        // Notes need no target from m_targets: the request goes to the pipeline's static dispatch,
        // so there is no unavailable case here.
        NotesCaptureRequest request;
        request.source = NotesCaptureSource::deepLink;
        if (action.kind == Kind::OpenNote) {
            request.action = NotesCaptureAction::openNotes;
            request.noteID = action.noteID;
        } else {
            // No folder: the receiver saves into the Inbox.
            request.action = NotesCaptureAction::saveText;
            request.text = action.text;
        }
        NotesCapturePipeline::dispatch(request);
        return;
    }
    case Kind::RecordVoiceNote:
        postNotice(QStringLiteral("murmela.notesQuickCapture"));
        return;
    case Kind::OpenNotes:
        postNotice(QStringLiteral("murmela.openNotes"));
        return;
    }
}

} // namespace murmela

#include "moc_DeepLinkRouter.cpp"
