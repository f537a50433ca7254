#pragma once

#include <optional>

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

class MindSecretBackend;

// The tokens the user gives the Slack and GitHub context sources, one Secret Service item per
// account under one service. A save writes over the item in place, so a keyring that fails a
// write leaves the token that was there; without a Secret Service nothing is kept.
class SelfContextKeychain final
{
public:
    static constexpr const char *kService = "app.murmela.self.context";
    static constexpr const char *kSlackAccount = "slack_bot_token";
    static constexpr const char *kGitHubAccount = "github_pat";

    // Not owned; the Secret Service through QtKeychain when none is given.
    explicit SelfContextKeychain(MindSecretBackend *backend = nullptr);
    static SelfContextKeychain &shared();

    // True when the keyring answered that it holds `token` for `account`.
    QCoro::Task<bool> save(QString token, QString account);
    // The stored text unchanged, or none when there is no item, it cannot be read or it is not UTF-8.
    QCoro::Task<std::optional<QString>> load(QString account);
    QCoro::Task<void> remove(QString account);

private:
    MindSecretBackend *m_backend;
};

} // namespace murmela
