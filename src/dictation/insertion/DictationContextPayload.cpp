#include "dictation/insertion/DictationContextPayload.h"

#include <QJsonArray>

namespace murmela {

QJsonObject DictationContextPayload::toJson() const
{
    return QJsonObject {
        {QStringLiteral("app"),
            QJsonObject {{QStringLiteral("bundle_id"), app.bundleId}, {QStringLiteral("name"), app.name},
                {QStringLiteral("category"), app.category}}},
        {QStringLiteral("textbox"),
            QJsonObject {{QStringLiteral("before"), textbox.before}, {QStringLiteral("selected"), textbox.selected},
                {QStringLiteral("after"), textbox.after}}},
        {QStringLiteral("dictionary"), QJsonArray::fromStringList(dictionary)},
        {QStringLiteral("style"), style},
        {QStringLiteral("auto_cleanup_level"), autoCleanupLevel},
        {QStringLiteral("auto_polish_enabled"), autoPolishEnabled},
        {QStringLiteral("punct_engine"), punctEngine},
        {QStringLiteral("whisper_mode"), whisperMode},
        {QStringLiteral("name_hints"), QJsonArray::fromStringList(nameHints)},
    };
}

} // namespace murmela
