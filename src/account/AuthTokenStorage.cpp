#include "account/AuthTokenStorage.h"

#include <cerrno>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include "base/Coro.h"
#include "base/JsonCodec.h"
#include "base/AtomicFile.h"
#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/WriteFailureReason.h"

namespace murmela {

auto StoredAuthTokens::jsonFields()
{
    using namespace json;
    return std::tuple {field("accessToken", &StoredAuthTokens::accessToken),
        field("refreshToken", &StoredAuthTokens::refreshToken), field("email", &StoredAuthTokens::email)};
}

namespace {

const QString kSecretsName = QStringLiteral("org.freedesktop.secrets");

std::mutex g_hookLock;
std::function<void(const QString &)> g_beforeWrite;
std::atomic<qint64> g_secretServiceTimeoutMs = 30000;
std::atomic<bool> g_saidFileFallback = false;
std::atomic<bool> g_toldNotKept = false;

// Whether the sign-in reached a store that outlives the run. One that did not is told once, in
// the log and to the user with why (`error`, its errno), until a later write keeps it again.
void noteKept(bool kept, int error = 0)
{
    if (kept) {
        g_toldNotKept = false;
        return;
    }
    if (g_toldNotKept.exchange(true))
        return;
    MurmelaLog::error(QStringLiteral("Auth: the sign-in could not be stored; the next start is signed out"));
    const AppLanguageStore &language = AppLanguageStore::shared();
    MurmelaNotifier::post(MurmelaNotificationCategory::Critical, language.t(u"notify.signInNotKept.title"),
        AppLanguageStore::fillPlaceholders(
            language.t(u"notify.signInNotKept.body"), {WriteFailureReason::ofErrno(error)}));
}

QString serviceName()
{
    return QLatin1String(AuthTokenStorage::kService);
}

// True when a session bus is configured at all; without one nothing is asked, so that no bus is
// launched on the user's behalf.
bool sessionBusConfigured()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

bool secretServiceAnswers()
{
    if (!sessionBusConfigured())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(kSecretsName).value())
        return true;
    return bus.interface()->activatableServiceNames().value().contains(kSecretsName);
}

// The folder of the token file, 0700 whether it was just made or already there.
bool preparePrivateFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        Paths::ensureDir(QFileInfo(folder).absolutePath());
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return ::chmod(path.constData(), 0700) == 0;
}

} // namespace

AuthTokenStorage::AuthTokenStorage(Backend backend)
    : m_backend(backend)
{
}

AuthTokenStorage::Backend AuthTokenStorage::detectBackend()
{
    return secretServiceAnswers() ? Backend::SecretService : Backend::File;
}

QString AuthTokenStorage::filePath()
{
    return Paths::dataDir() + QStringLiteral("/auth-tokens.json");
}

void AuthTokenStorage::setBeforeWriteHook(std::function<void(const QString &path)> hook)
{
    std::lock_guard guard(g_hookLock);
    g_beforeWrite = std::move(hook);
}

bool AuthTokenStorage::saveToFile(const StoredAuthTokens &tokens)
{
    const QByteArray bytes = QJsonDocument(json::encode(tokens)).toJson(QJsonDocument::Compact);
    const QString target = filePath();
    QString failure;
    int error = 0;
    if (!preparePrivateFolder(QFileInfo(target).absolutePath())) {
        error = errno;
        failure = QString::fromLocal8Bit(std::strerror(error));
    } else {
        // The temporary file is 0600 from its creation, whatever the umask; the rename then
        // replaces the file in one step, so no reader ever sees a partial or open file.
        AtomicFile file(target, 0600);
        bool ok = file.open();
        if (ok) {
            std::function<void(const QString &)> hook;
            {
                std::lock_guard guard(g_hookLock);
                hook = g_beforeWrite;
            }
            if (hook)
                hook(file.temporaryName());
            ok = file.write(bytes) && file.commit();
        }
        if (!ok) {
            failure = file.errorString();
            error = file.errorNumber();
        }
    }
    if (failure.isEmpty()) {
        noteKept(true);
        return true;
    }
    MurmelaLog::error(QStringLiteral("Auth file save failed: ") + failure);
    noteKept(false, error);
    return false;
}

void AuthTokenStorage::deleteFile()
{
    QFile::remove(filePath());
}

std::optional<StoredAuthTokens> AuthTokenStorage::readFile()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto object = json::parseObject(file.readAll());
    if (!object)
        return std::nullopt;
    auto record = json::decode<StoredAuthTokens>(*object);
    if (!record || record->accessToken.isEmpty())
        return std::nullopt;
    return record;
}

void AuthTokenStorage::saveKeychain(const QString &token, const QString &account)
{
    // QtKeychain runs its jobs one after another in the order they were started, so the delete
    // lands before the write and a later read sees both.
    deleteKeychain(account);
    auto *job = new QKeychain::WritePasswordJob(serviceName());
    job->setKey(account);
    job->setTextData(token);
    job->start();
}

void AuthTokenStorage::setSecretServiceTimeout(std::chrono::milliseconds timeout)
{
    g_secretServiceTimeoutMs = timeout.count();
}

QCoro::Task<bool> AuthTokenStorage::writeKeychain(QString token, QString account)
{
    deleteKeychain(account);
    auto *job = new QKeychain::WritePasswordJob(serviceName());
    job->setAutoDelete(false);
    job->setKey(account);
    job->setTextData(token);
    job->start();
    const QPointer<QKeychain::WritePasswordJob> guard(job);
    auto pendingQCoro
        = qCoro(job, &QKeychain::Job::finished, std::chrono::milliseconds(g_secretServiceTimeoutMs.load()));
    const auto finished = co_await std::move(pendingQCoro);
    if (!guard)
        co_return false;
    if (!finished) {
        // Still waiting (on a prompt, say): it goes once it ends, whatever it answers then.
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        co_return false;
    }
    const bool written = job->error() == QKeychain::NoError;
    job->deleteLater();
    co_return written;
}

QCoro::Task<bool> AuthTokenStorage::storeInSecretService(StoredAuthTokens tokens)
{
    const QString accessAccount = QLatin1String(kAccessAccount);
    const QString refreshAccount = QLatin1String(kRefreshAccount);
    auto pendingWriteKeychain2 = writeKeychain(tokens.accessToken, accessAccount);
    bool stored = co_await std::move(pendingWriteKeychain2);
    if (stored && tokens.refreshToken) {
        auto pendingWriteKeychain = writeKeychain(*tokens.refreshToken, refreshAccount);
        stored = co_await std::move(pendingWriteKeychain);
    } else if (stored)
        deleteKeychain(refreshAccount);
    if (stored) {
        // The service holds them now: the fallback file has had its day.
        if (QFileInfo::exists(filePath()))
            deleteFile();
        noteKept(true);
        co_return true;
    }
    saveToFile(tokens);
    if (!g_saidFileFallback.exchange(true))
        MurmelaLog::error(QStringLiteral("Auth: the Secret Service did not store the sign-in (refused or no answer); "
                                         "it is kept in ~/.murmela/auth-tokens.json (0600) instead"));
    co_return false;
}

QCoro::Task<std::optional<QString>> AuthTokenStorage::readKeychain(QString account)
{
    std::unique_ptr<QKeychain::ReadPasswordJob, void (*)(QKeychain::ReadPasswordJob *)> job(
        new QKeychain::ReadPasswordJob(serviceName()), [](QKeychain::ReadPasswordJob *j) { j->deleteLater(); });
    job->setAutoDelete(false);
    job->setKey(account);
    // The job starts from the event loop, so the wait below is in place before it can finish.
    job->start();
    auto pendingQCoro = qCoro(job.get(), &QKeychain::Job::finished);
    co_await std::move(pendingQCoro);
    if (job->error() != QKeychain::NoError)
        co_return std::nullopt;
    const QByteArray bytes = job->binaryData();
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        co_return std::nullopt;
    co_return text;
}

void AuthTokenStorage::deleteKeychain(const QString &account)
{
    auto *job = new QKeychain::DeletePasswordJob(serviceName());
    job->setKey(account);
    job->start();
}

QCoro::Task<std::optional<StoredAuthTokens>> AuthTokenStorage::load() const
{
    if (m_backend == Backend::File) {
        auto pendingLoadForFile = loadForFile();
        co_return co_await std::move(pendingLoadForFile);
    }
    auto pendingLoadForSecretService = loadForSecretService();
    co_return co_await std::move(pendingLoadForSecretService);
}

QCoro::Task<std::optional<StoredAuthTokens>> AuthTokenStorage::loadForFile() const
{
    if (auto record = readFile())
        co_return record;
    // Items left in a Secret Service that answers again move into the file.
    if (!secretServiceAnswers())
        co_return std::nullopt;
    auto pendingReadKeychain2 = readKeychain(QLatin1String(kAccessAccount));
    const std::optional<QString> access = co_await std::move(pendingReadKeychain2);
    if (!access)
        co_return std::nullopt;
    auto pendingReadKeychain = readKeychain(QLatin1String(kRefreshAccount));
    const std::optional<QString> refresh = co_await std::move(pendingReadKeychain);
    const StoredAuthTokens record {*access, refresh, std::nullopt};
    saveToFile(record);
    deleteKeychain(QLatin1String(kAccessAccount));
    deleteKeychain(QLatin1String(kRefreshAccount));
    MurmelaLog::info(QStringLiteral("Migrated auth tokens from the Secret Service to ~/.murmela/auth-tokens.json"));
    co_return record;
}

QCoro::Task<std::optional<StoredAuthTokens>> AuthTokenStorage::loadForSecretService() const
{
    // A file is newer than any item: it was written while no Secret Service answered, or when
    // one failed to store the tokens. It moves into the service and goes once the service has
    // confirmed them.
    if (std::optional<StoredAuthTokens> record = readFile()) {
        auto pendingStoreInSecretService = storeInSecretService(*record);
        if (co_await std::move(pendingStoreInSecretService))
            MurmelaLog::info(
                QStringLiteral("Migrated auth tokens from ~/.murmela/auth-tokens.json to the Secret Service"));
        co_return record;
    }
    auto pendingReadKeychain2 = readKeychain(QLatin1String(kAccessAccount));
    if (const std::optional<QString> access = co_await std::move(pendingReadKeychain2)) {
        auto pendingReadKeychain = readKeychain(QLatin1String(kRefreshAccount));
        const std::optional<QString> refresh = co_await std::move(pendingReadKeychain);
        co_return StoredAuthTokens {*access, refresh, std::nullopt};
    }
    co_return std::nullopt;
}

bool AuthTokenStorage::save(const StoredAuthTokens &tokens) const
{
    if (m_backend == Backend::File)
        return saveToFile(tokens);
    const auto store = [](StoredAuthTokens record) -> QCoro::Task<void> {
        auto pendingStoreInSecretService = storeInSecretService(std::move(record));
        co_await std::move(pendingStoreInSecretService);
    };
    detach(store(tokens), QStringLiteral("Secret Service write"));
    return true;
}

void AuthTokenStorage::clear() const
{
    deleteFile();
    // Only a Secret Service that answers is asked; a file-only store never starts one.
    if (m_backend == Backend::SecretService || secretServiceAnswers()) {
        deleteKeychain(QLatin1String(kAccessAccount));
        deleteKeychain(QLatin1String(kRefreshAccount));
    }
}

} // namespace murmela
