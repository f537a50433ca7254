/*
 * Keeps notebook unlock tokens in a secret backend, with an in-memory copy of those seen in this
 * run. Saving, loading and deleting await the backend and keep m_known in step, so that known()
 * can answer at once. The QtKeychain backend makes one job per operation and passes it to
 * finished(), which limits the wait and sees to the job's deletion.
 */
#include "mind/library/MindNotebookKeychain.h"

#include <QPointer>

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

namespace murmela {

namespace {

// Waits for `job` (which deletes itself afterwards); false when it did not finish in time.
QCoro::Task<bool> finished(QKeychain::Job *job)
{
    // read() still needs the job's data after it has finished, so deletion is left to
    // deleteLater(), which waits for the event loop.
    job->setAutoDelete(false);
    QPointer<QKeychain::Job> guard(job);
    job->start();
    auto pendingQCoro
        = qCoro(job, &QKeychain::Job::finished, std::chrono::milliseconds(MindQtKeychainBackend::kTimeoutMs));
    const auto done = co_await std::move(pendingQCoro);
    if (!guard)
        co_return false;
    if (!done) {
        // The job may still be running after the timeout, so it is deleted only once it finishes.
        // A write reported as false here may therefore still go through later.
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        co_return false;
    }
    job->deleteLater();
    // Any keychain error gives false, so a missing entry and a refused one look alike to read().
    co_return job->error() == QKeychain::NoError;
}

} // namespace

QCoro::Task<std::optional<QByteArray>> MindQtKeychainBackend::read(QString service, QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(key);
    QPointer<QKeychain::ReadPasswordJob> guard(job);
    auto pendingFinished = finished(job);
    if (!co_await std::move(pendingFinished) || !guard)
        co_return std::nullopt;
    co_return job->binaryData();
}

QCoro::Task<bool> MindQtKeychainBackend::write(QString service, QString key, QByteArray value)
{
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setKey(key);
    job->setBinaryData(value);
    auto pendingFinished = finished(job);
    co_return co_await std::move(pendingFinished);
}

QCoro::Task<void> MindQtKeychainBackend::remove(QString service, QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setKey(key);
    auto pendingFinished = finished(job);
    // The result is dropped: callers cannot tell a removed entry from a failed removal.
    co_await std::move(pendingFinished);
}

MindNotebookKeychain::MindNotebookKeychain(MindSecretBackend *backend)
    : m_backend(backend)
{
    if (!m_backend) {
        // One backend serves every keychain built without its own. A backend passed in must
        // outlive the keychain.
        static MindQtKeychainBackend secretService;
        m_backend = &secretService;
    }
}

MindNotebookKeychain &MindNotebookKeychain::shared()
{
    static MindNotebookKeychain keychain;
    return keychain;
}

QCoro::Task<void> MindNotebookKeychain::saveUnlockToken(QString notebookID, QString token)
{
    // Forgotten before the write, so that known() does not return the old token during the wait or
    // after a failure.
    m_known.remove(notebookID);
    auto pendingWrite = m_backend->write(QString::fromLatin1(kService), account(notebookID), token.toUtf8());
    if (co_await std::move(pendingWrite))
        m_known.insert(notebookID, token);
}

QCoro::Task<std::optional<QString>> MindNotebookKeychain::loadUnlockToken(QString notebookID)
{
    auto pendingRead = m_backend->read(QString::fromLatin1(kService), account(notebookID));
    const auto bytes = co_await std::move(pendingRead);
    std::optional<QString> token;
    if (bytes) {
        const QString text = QString::fromUtf8(*bytes);
        // Invalid bytes decode to replacement characters and do not encode back to themselves: a
        // lone FF returns as EF BF BD, differs, and gives no token.
        if (text.toUtf8() == *bytes)
            token = text;
    }
    if (token)
        m_known.insert(notebookID, *token);
    else
        m_known.remove(notebookID);
    co_return token;
}

QCoro::Task<void> MindNotebookKeychain::deleteUnlockToken(QString notebookID)
{
    // known() stops returning the token at once, whatever the backend does.
    m_known.remove(notebookID);
    auto pendingRemove = m_backend->remove(QString::fromLatin1(kService), account(notebookID));
    co_await std::move(pendingRemove);
}

std::optional<QString> MindNotebookKeychain::known(const QString &notebookID) const
{
    const auto it = m_known.constFind(notebookID);
    return it == m_known.cend() ? std::nullopt : std::optional(*it);
}

} // namespace murmela
