#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/RawValues.h"
#include "foundation/config/AppConfig.h"

namespace murmela {

// The account service's preference domains; the raw value is the last path segment.
enum class PreferenceDomain { dictation, privacy, notes, mind, self, ui, notify };
MURMELA_RAW_VALUES(PreferenceDomain, {PreferenceDomain::dictation, "dictation"}, {PreferenceDomain::privacy, "privacy"},
    {PreferenceDomain::notes, "notes"}, {PreferenceDomain::mind, "mind"}, {PreferenceDomain::self, "self"},
    {PreferenceDomain::ui, "ui"}, {PreferenceDomain::notify, "notify"})

// Writes the user's settings to the account service's preference domains, each a partial JSON
// object under <base>/sync/preferences/domains/<domain>. Stateless; failures are answers, not
// throws, except for pushAllDomains.
class PreferenceDomainsClient final
{
public:
    PreferenceDomainsClient() = delete;

    using Domain = PreferenceDomain;

    // The notes domain's four values, read from the reminder and smart-notes preference stores
    // as raw texts. Installed by the notes subsystem; must be safe to call from any thread.
    struct NotesPreferences
    {
        QString remindersTarget;
        bool remindersAutoFromVoice = true;
        QString notesAutoFolder;
        QString notesDefaultType;
    };
    using NotesPreferencesReader = std::function<NotesPreferences()>;
    // Without a reader the notes patch is empty, so the notes domain is not written.
    static void setNotesPreferencesReader(NotesPreferencesReader reader);

    // Every domain, in declaration order.
    static QList<Domain> allDomains();
    // The domain a field key is written to; none for keys outside the routing table.
    static std::optional<Domain> domainFor(const QString &fieldKey);

    // Writes the dictation, privacy, notes, ui, notify and mind domains at once; throws
    // UrlError::badServerResponse once all have answered when any of them was refused.
    static QCoro::Task<void> pushAllDomains(
        AppConfig config, QString mindEnvironmentID, QString baseURL, QString token);
    // Waits for all of `writes` (started together); true when every one was accepted.
    static QCoro::Task<bool> allAccepted(std::vector<QCoro::Task<bool>> writes);
    // True when the service accepted `patch` (any 2xx) or the patch is empty. Never throws.
    static QCoro::Task<bool> putDomain(Domain domain, QJsonObject patch, QString baseURL, QString token);
    // Routes each key of `fields` to its domain and writes the domains one after another,
    // stopping at the first refusal. False when no key routes anywhere. Never throws.
    static QCoro::Task<bool> putFields(QJsonObject fields, QString baseURL, QString token);

    // The patch pushAllDomains writes to `domain`; empty for "self".
    static QJsonObject domainPatch(Domain domain, const AppConfig &config, const QString &mindEnvironmentID);
    static QJsonObject dictationPatch(const AppConfig &config);
    static QJsonObject privacyPatch(const AppConfig &config);
    static QJsonObject notesPatch();
    static QJsonObject uiPatch(const AppConfig &config);
};

} // namespace murmela
