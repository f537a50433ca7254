/*
 * Drives one compose window over the shared draft: it prefills the form, loads persona and
 * history, requests a text and offers it for copying or mail. The form's text stays in the
 * controller; the model keeps the result, the history, the error and the progress flags, and emits
 * changed() after updating them. show() starts an opening by storing, restoring, prefilling and
 * reloading, in that order. Network work runs in coroutines that first obtain credentials through
 * session(). A result is kept with the thread it was made for, and the mail action depends on that
 * pairing.
 */
#include "compose/window/ComposeModel.h"

#include <QPointer>

#include <QCoro/QCoroFuture>

#include "account/UrlError.h"
#include "base/Coro.h"
#include "base/FutureAwait.h"
#include "base/Graphemes.h"
#include "base/MurmelaLog.h"
#include "base/UserDefaults.h"
#include "compose/client/ComposePersona.h"
#include "compose/mail/ComposeMailto.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "compose/window/ComposeDraftController.h"
#include "self/errors/SelfApiErrors.h"

namespace murmela {

namespace {

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// Turns blank form fields into absent request fields: "  " gives no value, " Hi " gives "Hi".
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The intents that work on the text field instead of the thread or the instruction. A new intent
// must be added here or get its own case in canGenerate, which otherwise refuses it.
bool isTextIntent(const QString &intent)
{
    return intent == QLatin1String("rewrite") || intent == QLatin1String("shorten")
        || intent == QLatin1String("expand");
}

} // namespace

ComposeModel::ComposeModel(ComposeDraftController &draft, std::optional<ComposeContextPrefill> prefill,
    Environment environment, QObject *parent)
    : QObject(parent)
    , m_controller(draft)
    , m_prefill(std::move(prefill))
    , m_environment(std::move(environment))
{
    // reload() calls personaBio without a check and relies on this fallback. The other callbacks
    // may stay unset and are tested where they are used.
    if (!m_environment.personaBio)
        m_environment.personaBio = &fetchPersonaBio;
    // Each draft change restarts the timer, so a run of keystrokes leads to one write,
    // kStoreDelayMs after the last of them.
    m_storeTimer.setSingleShot(true);
    m_storeTimer.setInterval(kStoreDelayMs);
    connect(&m_storeTimer, &QTimer::timeout, this, [this] { m_controller.persistToDefaults(); });
    connect(&m_controller, &ComposeDraftController::draftChanged, this, [this] { m_storeTimer.start(); });
}

ComposeModel::~ComposeModel()
{
    // A pending write would be lost with the timer, so it is done here. The controller must
    // therefore outlive the model.
    if (m_storeTimer.isActive())
        m_controller.persistToDefaults();
}

bool ComposeModel::isLoggedIn() const
{
    return m_environment.isLoggedIn && m_environment.isLoggedIn();
}

bool ComposeModel::canGenerate() const
{
    const ComposeDraft form = m_controller.draft();
    if (form.intent == QLatin1String("reply"))
        return !form.thread.trimmed().isEmpty();
    if (form.intent == QLatin1String("compose"))
        return !form.instruction.trimmed().isEmpty();
    if (isTextIntent(form.intent))
        return !form.text.trimmed().isEmpty();
    // An intent outside the known ones, which stored defaults or a history entry could bring in,
    // cannot be generated.
    return false;
}

bool ComposeModel::needsText() const
{
    return isTextIntent(m_controller.draft().intent);
}

std::optional<QUrl> ComposeModel::mailtoURL() const
{
    // A result goes only to the sender of the thread it answers.
    if (!m_draft || m_controller.draft().thread.trimmed() != m_draftThread.trimmed())
        return std::nullopt;
    return ComposeMailto::buildURL(m_draft->draft, m_controller.draft().thread);
}

// Tests the thread the result was made from, not the one in the form. After the user edits the
// thread this can still be true while mailtoURL() gives nothing.
bool ComposeModel::offersMail() const
{
    return m_draft && ComposeMailto::buildURL(m_draft->draft, m_draftThread);
}

void ComposeModel::show()
{
    // The form as it stands is the user's latest: it is stored before the restore, so an edit made
    // before the window last closed comes back instead of an older save.
    m_controller.persistToDefaults();
    m_controller.restoreAsBaseline();
    // The prefill follows the restore, which would otherwise overwrite it with the stored texts.
    // Since the baseline is already taken, a prefill that differs from the stored draft leaves the
    // section dirty.
    applyPrefillIfNeeded();
    detach(reload(), QStringLiteral("compose reload"));
}

void ComposeModel::windowClosed()
{
    storeForm();
}

QFuture<bool> ComposeModel::storeForm()
{
    // The write below covers whatever the timer was waiting to save, and a stopped timer leaves
    // the destructor nothing to write.
    m_storeTimer.stop();
    m_controller.persistToDefaults();
    return UserDefaults::shared().written();
}

void ComposeModel::edit(const ComposeDraft &draft)
{
    m_controller.setDraft(draft);
    Q_EMIT changed();
}

void ComposeModel::applyPrefillIfNeeded()
{
    // m_prefillSource doubles as the mark that the prefill has been applied, so a later show() of
    // the same model does not overwrite the user's edits with it.
    if (!m_prefill || m_prefillSource)
        return;
    ComposeDraft form = m_controller.draft();
    form.intent = m_prefill->intent;
    form.profile = m_prefill->profile;
    form.thread = m_prefill->thread;
    form.text = m_prefill->text;
    if (m_prefill->intent == QLatin1String("reply"))
        form.instruction = t(u"compose.prefillInstructionReply");
    else if (isTextIntent(m_prefill->intent))
        form.instruction = t(u"compose.prefillInstructionRewrite");
    else
        form.instruction = t(u"compose.prefillInstructionCompose");
    m_prefillSource = m_prefill->source;
    m_controller.setDraft(form);
    Q_EMIT changed();
}

// Without a session callback there are no credentials. The callers then end quietly, setting no
// error message.
QCoro::Task<std::optional<ComposeSession>> ComposeModel::session() const
{
    if (!m_environment.session)
        co_return std::nullopt;
    auto task = m_environment.session();
    co_return co_await task;
}

// Only sets the message; the caller has to emit changed(). The label in what goes to the log and
// is not part of the user's message.
void ComposeModel::fail(const std::exception &error, const char *what)
{
    // The status only: a service text may quote the user's words.
    MurmelaLog::error(QStringLiteral("Compose %1 failed: %2").arg(QLatin1String(what), SelfApiErrors::logText(error)));
    m_errorMessage = composeErrorText(error);
}

QCoro::Task<void> ComposeModel::reload()
{
    // The model can be destroyed while the coroutine is suspended. The pointer then turns null, so
    // it is tested after each wait before a member is touched.
    QPointer<ComposeModel> self(this);
    m_loading = true;
    Q_EMIT changed();
    auto sessionTask = session();
    const std::optional<ComposeSession> credentials = co_await sessionTask;
    if (!self)
        co_return;
    if (!credentials) {
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }
    // Both requests go at once; their results apply in order, persona first.
    auto persona = m_environment.personaBio(credentials->baseURL, credentials->token);
    auto history = ComposeClient::fetchHistory(credentials->baseURL, credentials->token, kHistoryLimit);
    std::optional<QList<ComposeClient::HistoryEntry>> entries;
    bool failed = false;
    try {
        QString bio = co_await persona;
        if (!self)
            co_return;
        // Kept even if the history request fails afterwards.
        m_personaBio = std::move(bio);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        fail(error, "persona");
        failed = true;
    }
    try {
        entries = co_await history;
    } catch (const std::exception &error) {
        // Only the first failure is reported, so a history error does not replace the persona
        // error. The self test is needed here because this handler can run after the model is
        // gone.
        if (self && !failed) {
            fail(error, "history");
            failed = true;
        }
    }
    if (!self)
        co_return;
    // entries holds a value here, because a failed history request sets failed. After a persona
    // failure the previous list and the error message both stay.
    if (!failed) {
        m_history = std::move(*entries);
        m_errorMessage.reset();
    }
    m_loading = false;
    Q_EMIT changed();
}

ComposeClient::Request ComposeModel::request() const
{
    const ComposeDraft form = m_controller.draft();
    ComposeClient::Request request;
    request.intent = form.intent;
    request.profile = form.profile;
    request.instruction = trimmedOrNone(form.instruction);
    request.thread = trimmedOrNone(form.thread);
    request.text = trimmedOrNone(form.text);
    request.locale = m_environment.localeCode ? m_environment.localeCode() : QStringLiteral("en");
    return request;
}

QCoro::Task<void> ComposeModel::generate()
{
    QPointer<ComposeModel> self(this);
    auto sessionTask = session();
    const std::optional<ComposeSession> credentials = co_await sessionTask;
    if (!self || !credentials)
        co_return;
    m_busy = true;
    m_copied = false;
    Q_EMIT changed();
    // On disk before it leaves: a process killed while the service writes keeps what was sent.
    // A refused write is told by the settings' notice; the form is still in the window.
    const ComposeClient::Request sent = request();
    // Copied along with the request, since the user can edit the form during the waits below. The
    // result must be paired with the thread that was sent, not with the one in the form when the
    // answer arrives.
    const QString thread = m_controller.draft().thread;
    QFuture<bool> stored = storeForm();
    co_await awaitFromLoop(stored);
    if (!self)
        co_return;
    try {
        auto task = ComposeClient::generate(credentials->baseURL, credentials->token, sent);
        ComposeClient::Response response = co_await task;
        if (!self)
            co_return;
        m_draft = std::move(response);
        m_draftThread = thread;
        // Shows the result before the history is fetched again; m_busy stays set until that ends.
        // If the fetch fails, the result remains beside the error.
        Q_EMIT changed();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // m_draft is untouched, so an earlier result stays visible after a failed generation.
        fail(error, "generation");
        m_busy = false;
        Q_EMIT changed();
        co_return;
    }
    try {
        auto task = ComposeClient::fetchHistory(credentials->baseURL, credentials->token, kHistoryLimit);
        QList<ComposeClient::HistoryEntry> entries = co_await task;
        if (!self)
            co_return;
        m_history = std::move(entries);
        m_errorMessage.reset();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        fail(error, "history");
    }
    m_busy = false;
    Q_EMIT changed();
}

// Brings back both the inputs and the result of an entry without a new request. The whole form is
// replaced, and fields absent from the entry become empty.
void ComposeModel::restoreHistory(const ComposeClient::HistoryEntry &entry)
{
    ComposeDraft form;
    form.intent = entry.intent;
    form.profile = entry.profile;
    form.instruction = entry.instruction.value_or(QString());
    form.thread = entry.thread.value_or(QString());
    form.text = entry.text.value_or(QString());
    m_controller.setDraft(form);
    ComposeClient::Response shown;
    shown.draft = entry.draft;
    shown.intent = entry.intent;
    shown.profile = entry.profile;
    m_draft = std::move(shown);
    // The form now holds the same thread, so mailtoURL() accepts the restored result at once.
    m_draftThread = form.thread;
    m_copied = false;
    Q_EMIT changed();
}

// The id is taken by value because the coroutine still needs it after its waits, when a caller's
// string may be gone.
QCoro::Task<void> ComposeModel::deleteHistory(QString id)
{
    QPointer<ComposeModel> self(this);
    auto sessionTask = session();
    const std::optional<ComposeSession> credentials = co_await sessionTask;
    if (!self || !credentials)
        co_return;
    try {
        auto task = ComposeClient::deleteHistoryEntry(credentials->baseURL, credentials->token, id);
        co_await task;
        if (!self)
            co_return;
        // The entry leaves the list only after the request has succeeded, and no new fetch is
        // made. On failure it stays and the error is shown.
        m_history.removeIf([&id](const ComposeClient::HistoryEntry &entry) { return entry.id == id; });
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        fail(error, "history delete");
    }
    Q_EMIT changed();
}

void ComposeModel::copyDraft()
{
    if (!m_draft)
        return;
    // Without a copy callback, or when it reports false, the result is not marked as copied.
    m_copied = m_environment.copyText && m_environment.copyText(m_draft->draft);
    Q_EMIT changed();
}

void ComposeModel::openMailto()
{
    // The address is worked out at the moment of the call, so a thread edited since the result
    // appeared opens nothing.
    if (const std::optional<QUrl> address = mailtoURL(); address && m_environment.openUrl)
        m_environment.openUrl(*address);
}

const QStringList &ComposeModel::intents()
{
    // These strings are used as they are in the draft, in the request and in the comparisons
    // above; only intentLabel() turns them into display text.
    static const QStringList values {QStringLiteral("reply"), QStringLiteral("compose"), QStringLiteral("rewrite"),
        QStringLiteral("shorten"), QStringLiteral("expand")};
    return values;
}

const QStringList &ComposeModel::profiles()
{
    static const QStringList values {
        QStringLiteral("email"), QStringLiteral("work"), QStringLiteral("personal"), QStringLiteral("client")};
    return values;
}

QString ComposeModel::intentLabel(const QString &intent)
{
    // The table keeps translation keys, not translated texts, so each call looks the label up
    // afresh. An unknown intent is shown as its raw value.
    static const QHash<QString, const char16_t *> keys {{QStringLiteral("reply"), u"compose.intentReply"},
        {QStringLiteral("compose"), u"compose.intentCompose"}, {QStringLiteral("rewrite"), u"compose.intentRewrite"},
        {QStringLiteral("shorten"), u"compose.intentShorten"}, {QStringLiteral("expand"), u"compose.intentExpand"}};
    const auto key = keys.constFind(intent);
    return key == keys.cend() ? intent : t(*key);
}

QString ComposeModel::profileLabel(const QString &profile)
{
    static const QHash<QString, const char16_t *> keys {{QStringLiteral("email"), u"compose.profileEmail"},
        {QStringLiteral("work"), u"compose.profileWork"}, {QStringLiteral("personal"), u"compose.profilePersonal"},
        {QStringLiteral("client"), u"compose.profileClient"}};
    const auto key = keys.constFind(profile);
    return key == keys.cend() ? profile : t(*key);
}

QString ComposeModel::historyPreview(const ComposeClient::HistoryEntry &entry)
{
    QString preview = entry.draft.trimmed();
    // An entry with a blank draft falls back to its instruction, then to its thread. If all three
    // are blank the preview is empty.
    if (preview.isEmpty()) {
        const QString instruction = entry.instruction.value_or(QString()).trimmed();
        preview = !instruction.isEmpty() ? instruction : entry.thread.value_or(QString()).trimmed();
    }
    // Counting graphemes keeps an emoji or an accented letter made of several code units whole. A
    // text of exactly kPreviewCharacters is returned uncut; one grapheme more gives the first
    // kPreviewCharacters followed by an ellipsis.
    if (graphemeCount(preview) <= kPreviewCharacters)
        return preview;
    return leadingGraphemes(preview, kPreviewCharacters) + QChar(0x2026);
}

QString composeErrorText(const std::exception &error)
{
    return SelfApiErrors::plainFailureText(error, u"compose.error.unauthorized");
}

} // namespace murmela

#include "moc_ComposeModel.cpp"
