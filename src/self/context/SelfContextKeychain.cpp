/*
 * Stores, reads and deletes context tokens as UTF-8 bytes through a MindSecretBackend, with one
 * service name and the account as the key.
 */
#include "self/context/SelfContextKeychain.h"

#include "mind/library/MindNotebookKeychain.h"

namespace murmela {

SelfContextKeychain::SelfContextKeychain(MindSecretBackend *backend)
    : m_backend(backend)
{
    // The fallback backend is a function-local static, so instances built without one share it and
    // the pointer stays valid until the program exits.
    if (!m_backend) {
        static MindQtKeychainBackend secretService;
        m_backend = &secretService;
    }
}

SelfContextKeychain &SelfContextKeychain::shared()
{
    static SelfContextKeychain keychain;
    return keychain;
}

QCoro::Task<bool> SelfContextKeychain::save(QString token, QString account)
{
    auto writing = m_backend->write(QString::fromLatin1(kService), account, token.toUtf8());
    co_return co_await writing;
}

QCoro::Task<std::optional<QString>> SelfContextKeychain::load(QString account)
{
    auto reading = m_backend->read(QString::fromLatin1(kService), account);
    const std::optional<QByteArray> bytes = co_await reading;
    if (!bytes)
        co_return std::nullopt;
    const QString text = QString::fromUtf8(*bytes);
    // fromUtf8 replaces malformed bytes with U+FFFD, so encoding back shows the damage: a lone FF
    // byte returns as EF BF BD and the token is refused.
    if (text.toUtf8() != *bytes)
        co_return std::nullopt;
    co_return text;
}

QCoro::Task<void> SelfContextKeychain::remove(QString account)
{
    auto removing = m_backend->remove(QString::fromLatin1(kService), account);
    co_await removing;
}

} // namespace murmela
