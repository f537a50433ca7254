#pragma once

#include <optional>

#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// Where secrets of this machine live: one value per service and key. Failures are not reported;
// a value that cannot be read is absent.
class MindSecretBackend
{
public:
    virtual ~MindSecretBackend() = default;
    virtual QCoro::Task<std::optional<QByteArray>> read(QString service, QString key) = 0;
    // Replaces the value; false when it could not be written.
    virtual QCoro::Task<bool> write(QString service, QString key, QByteArray value) = 0;
    virtual QCoro::Task<void> remove(QString service, QString key) = 0;
};

// The Secret Service through QtKeychain. Where none answers in time a read is absent and a
// write fails: these tokens have no plain-text fallback, the user enters the password again.
class MindQtKeychainBackend final : public MindSecretBackend
{
public:
    static constexpr int kTimeoutMs = 5000;
    QCoro::Task<std::optional<QByteArray>> read(QString service, QString key) override;
    QCoro::Task<bool> write(QString service, QString key, QByteArray value) override;
    QCoro::Task<void> remove(QString service, QString key) override;
};

// The unlock tokens of password-protected notebooks, one secret per notebook. Tokens seen in
// this run are remembered so that the window's lock gate can ask without waiting.
class MindNotebookKeychain final
{
public:
    static constexpr const char *kService = "io.murmela.mind.notebook-unlock";

    // Not owned; the Secret Service one when none is given.
    explicit MindNotebookKeychain(MindSecretBackend *backend = nullptr);
    static MindNotebookKeychain &shared();
    static QString account(const QString &notebookID) { return QStringLiteral("mind-notebook-") + notebookID; }

    QCoro::Task<void> saveUnlockToken(QString notebookID, QString token);
    // None when there is none, it cannot be read or it is not UTF-8.
    QCoro::Task<std::optional<QString>> loadUnlockToken(QString notebookID);
    QCoro::Task<void> deleteUnlockToken(QString notebookID);
    // The token as last saved or loaded in this run.
    std::optional<QString> known(const QString &notebookID) const;

private:
    MindSecretBackend *m_backend;
    QHash<QString, QString> m_known;
};

} // namespace murmela
