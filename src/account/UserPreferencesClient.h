#pragma once

#include <optional>
#include <tuple>

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"

namespace murmela {

// The account-level preferences of the assistant and the meetings features: one read of the
// whole object, and saves of changed fields through the preference domains.
class UserPreferencesClient final
{
public:
    UserPreferencesClient() = delete;

    // Every field optional; an empty field means the service has no value for it.
    struct Preferences
    {
        std::optional<bool> self_cloud_sync;
        std::optional<QString> self_companion_mode;
        std::optional<bool> self_life_enabled;
        std::optional<bool> self_email_brief;
        std::optional<bool> self_persona_evolution;
        std::optional<bool> self_context_calendar;
        std::optional<bool> self_context_mail;
        std::optional<bool> self_context_slack;
        std::optional<bool> self_context_github;
        std::optional<QString> meetings_system_audio_pref;

        bool operator==(const Preferences &) const = default;

        static auto jsonFields()
        {
            using namespace json;
            using P = Preferences;
            return std::tuple {field("self_cloud_sync", &P::self_cloud_sync),
                field("self_companion_mode", &P::self_companion_mode),
                field("self_life_enabled", &P::self_life_enabled), field("self_email_brief", &P::self_email_brief),
                field("self_persona_evolution", &P::self_persona_evolution),
                field("self_context_calendar", &P::self_context_calendar),
                field("self_context_mail", &P::self_context_mail), field("self_context_slack", &P::self_context_slack),
                field("self_context_github", &P::self_context_github),
                field("meetings_system_audio_pref", &P::meetings_system_audio_pref)};
        }
    };

    // GET <base>/sync/preferences; none on any failure or a status other than 200. Never throws.
    static QCoro::Task<std::optional<Preferences>> fetch(QString baseURL, QString token);
    // Writes `fields` per domain; when that fails, PUTs the whole object to <base>/sync/preferences
    // once, which must answer exactly 200. True when stored. Never throws.
    static QCoro::Task<bool> savePreferences(QJsonObject fields, QString baseURL, QString token);
};

} // namespace murmela
