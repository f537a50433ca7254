#pragma once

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
// moves tokens found in the other place into the one in use. Nothing here throws or reports a
// failure to its caller; no token is ever logged.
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

    // The stored record, after moving one found only in the other place into this backend's.
    QCoro::Task<std::optional<StoredAuthTokens>> load() const;
    // Writes `tokens` to this backend (the Secret Service keeps no e-mail; an absent refresh
    // token deletes its item). Secret Service writes run in the order they were asked for.
    void save(const StoredAuthTokens &tokens) const;
    // Deletes the file and both Secret Service items, whatever the backend.
    void clear() const;

    // ~/.murmela/auth-tokens.json
    static QString filePath();
    static void saveToFile(const StoredAuthTokens &tokens);
    static void deleteFile();
    // The file's record when it decodes and has a non-empty access token.
    static std::optional<StoredAuthTokens> readFile();

    static void saveKeychain(const QString &token, const QString &account);
    // The item's text; absent when missing, unreadable or when no Secret Service answers.
    static QCoro::Task<std::optional<QString>> readKeychain(QString account);
    static void deleteKeychain(const QString &account);

    // Called with the path of the token file's temporary twin once it exists and before any byte
    // is written to it, so that a test can hold the write and look at the file.
    static void setBeforeWriteHook(std::function<void(const QString &path)> hook);

private:
    QCoro::Task<std::optional<StoredAuthTokens>> loadForFile() const;
    QCoro::Task<std::optional<StoredAuthTokens>> loadForSecretService() const;

    Backend m_backend;
};

} // namespace murmela
