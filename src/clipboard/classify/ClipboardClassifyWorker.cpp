#include "clipboard/classify/ClipboardClassifyWorker.h"

#include <QPointer>

#include "base/Coro.h"
#include "base/Error.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "clipboard/ClipboardDatabase.h"
#include "clipboard/classify/ClipboardClassifyService.h"
#include "foundation/MurmelaResilienceGuard.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela {

namespace {

const QString kDidChange = QStringLiteral("murmela.clipboardDidChange");
const QString kSenderKey = QStringLiteral("sender");

} // namespace

const QString ClipboardClassifyWorker::kSender = QStringLiteral("ClipboardClassifyWorker");

ClipboardClassifyWorker::ClipboardClassifyWorker(
    ClipboardDatabase &database, ClipboardCloudAccess access, std::function<QString()> locale, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_access(std::move(access))
    , m_locale(std::move(locale))
{
}

void ClipboardClassifyWorker::install()
{
    NotificationCenter::shared().observe(
        kDidChange, this, [this](const QVariantMap &userInfo) { onClipboardChanged(userInfo); });
    detach(classifyPending(kLaunchLimit), QStringLiteral("Clipboard classify"));
}

void ClipboardClassifyWorker::onClipboardChanged(const QVariantMap &userInfo)
{
    // Our own notice would send an entry left without a summary straight back.
    if (userInfo.value(kSenderKey).toString() == kSender)
        return;
    detach(classifyPending(kChangeLimit), QStringLiteral("Clipboard classify"));
}

QCoro::Task<void> ClipboardClassifyWorker::classifyPending(int limit)
{
    using Guard = MurmelaResilienceGuard;
    if (m_isRunning || Guard::isCircuitOpen(ResilienceSubsystem::clipboardClassify))
        co_return;
    if (!m_access.isLoggedIn || !m_access.accessToken || !m_access.isLoggedIn())
        co_return;
    // Everything runs on the main thread, so the test above and this set are one step.
    m_isRunning = true;
    QPointer<ClipboardClassifyWorker> self(this);
    auto pass = runPass(limit);
    co_await std::move(pass);
    if (!self)
        co_return;
    m_isRunning = false;
    Q_EMIT passEnded();
}

QCoro::Task<void> ClipboardClassifyWorker::runPass(int limit)
{
    ClipboardDatabase *database = &m_database;
    auto read = MurmelaSQLiteGate::awaitSync([database, limit] { return database->unclassified(limit); });
    const QList<ClipboardEntry> pending = co_await std::move(read);
    if (pending.isEmpty())
        co_return;
    try {
        const QString baseURL = m_access.baseURL ? m_access.baseURL() : QString();
        const QString locale = m_locale ? m_locale() : QStringLiteral("en");
        auto tokenTask = m_access.accessToken(baseURL);
        const QString token = co_await std::move(tokenTask);
        for (const ClipboardEntry &entry : pending) {
            if (entry.isSensitive)
                continue;
            auto call = ClipboardClassifyService::classify(entry.text, locale, baseURL, token);
            const ClipboardClassifyService::Result answer = co_await std::move(call);
            auto write = MurmelaSQLiteGate::awaitSync([database, entry, answer] {
                const std::optional<QString> collection = database->upsertAutoCollection(answer.suggestedCollection);
                const std::optional<QString> language
                    = answer.language.isEmpty() ? entry.detectedLang : std::optional<QString>(answer.language);
                database->applyClassification(entry.id, answer.summary, answer.tags, collection, language);
            });
            co_await std::move(write);
        }
    } catch (const std::exception &failure) {
        const QString description = describe(failure);
        MurmelaResilienceGuard::recordFailure(ResilienceSubsystem::clipboardClassify, description);
        MurmelaLog::info(QStringLiteral("Clipboard classify skipped: ") + description);
        co_return;
    }
    MurmelaResilienceGuard::recordSuccess(ResilienceSubsystem::clipboardClassify);
    NotificationCenter::shared().post(kDidChange, {{kSenderKey, kSender}});
}

} // namespace murmela

#include "moc_ClipboardClassifyWorker.cpp"
