#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// The stored session: compact JSON {"accessToken", "refreshToken"?, "email"?}.
struct StoredAuthTokens
{
    QString accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> email;

    static auto jsonFields();
    bool operator==(const StoredAuthTokens &) const = default;
};

// Where the session tokens survive restarts: the Secret Service (through QtKeychain, service
// "app.murmela.mac", accounts "access_token" and "refresh_token") when one answers on the session
// bus, otherwise ~/.murmela/auth-tokens.json, created 0600 before any byte is written. Loading
// moves tokens found in the other place into the one in use. A Secret Service write counts only
// once the service has confirmed it; when it fails or gets no answer in time (a keyring prompt
// nobody answers), the tokens go to the file instead, and the log says so once. Nothing here
// throws; no token is ever logged.
class AuthTokenStorage final
{
public:
    enum class Backend { SecretService, File };

    static constexpr const char *kService = "app.murmela.mac";
    static constexpr const char *kAccessAccount = "access_token";
    static constexpr const char *kRefreshAccount = "refresh_token";

    explicit AuthTokenStorage(Backend backend);

    // SecretService when org.freedesktop.secrets is owned or activatable on the session bus.
    static Backend detectBackend();

    Backend backend() const { return m_backend; }

    // The stored record, after moving one found only in the other place into this backend's. With
    // the Secret Service, a file is read first: it holds what the service failed to store.
    QCoro::Task<std::optional<StoredAuthTokens>> load() const;
    // Writes `tokens` to this backend (the Secret Service keeps no e-mail; an absent refresh
    // token deletes its item), without waiting. Secret Service writes run in the order they were
    // asked for; a confirmed one removes the fallback file, a failed one writes it. False when
    // the file backend's write failed; the Secret Service's outcome comes later. Whichever write
    // leaves the sign-in stored nowhere tells the user so, once until one keeps it again.
    bool save(const StoredAuthTokens &tokens) const;
    // Deletes the file and both Secret Service items, whatever the backend.
    void clear() const;

    // ~/.murmela/auth-tokens.json
    static QString filePath();
    // False when the file could not be written; it then holds what it held.
    static bool saveToFile(const StoredAuthTokens &tokens);
    static void deleteFile();
    // The file's record when it decodes and has a non-empty access token.
    static std::optional<StoredAuthTokens> readFile();

    static void saveKeychain(const QString &token, const QString &account);
    // True once the Secret Service has confirmed the write within the time limit.
    static QCoro::Task<bool> writeKeychain(QString token, QString account);
    // How long a Secret Service write may take before it counts as failed (30 s at start).
    static void setSecretServiceTimeout(std::chrono::milliseconds timeout);
    // The item's text; absent when missing, unreadable or when no Secret Service answers.
    static QCoro::Task<std::optional<QString>> readKeychain(QString account);
    static void deleteKeychain(const QString &account);

    // Called with the path of the token file's temporary twin once it exists and before any byte
    // is written to it, so that a test can hold the write and look at the file.
    static void setBeforeWriteHook(std::function<void(const QString &path)> hook);

private:
    // The Secret Service's items, or the file when the service does not confirm them; true for the former.
    static QCoro::Task<bool> storeInSecretService(StoredAuthTokens tokens);
    QCoro::Task<std::optional<StoredAuthTokens>> loadForFile() const;
    QCoro::Task<std::optional<StoredAuthTokens>> loadForSecretService() const;

    Backend m_backend;
};

} // namespace murmela
