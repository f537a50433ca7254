#pragma once

#include <tuple>

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "base/JsonCodec.h"

namespace murmela {

// The context of one dictation as the cloud service receives it: every member is always written,
// absent information as an empty text or list, "unknown"/"Unknown" or false.
struct DictationContextPayload
{
    struct AppInfo
    {
        QString bundleId = QStringLiteral("unknown");
        QString name = QStringLiteral("Unknown");
        QString category = QStringLiteral("other");

        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {field("bundle_id", &AppInfo::bundleId), field("name", &AppInfo::name),
                field("category", &AppInfo::category)};
        }
    };

    struct Textbox
    {
        QString before;
        QString selected;
        QString after;

        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {field("before", &Textbox::before), field("selected", &Textbox::selected),
                field("after", &Textbox::after)};
        }
    };

    AppInfo app;
    Textbox textbox;
    QStringList dictionary;
    QString style = QStringLiteral("casual");
    QString autoCleanupLevel = QStringLiteral("standard");
    bool autoPolishEnabled = false;
    QString punctEngine = QStringLiteral("rules");
    bool whisperMode = false;
    QStringList nameHints;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("app", &DictationContextPayload::app),
            field("textbox", &DictationContextPayload::textbox),
            field("dictionary", &DictationContextPayload::dictionary), field("style", &DictationContextPayload::style),
            field("auto_cleanup_level", &DictationContextPayload::autoCleanupLevel),
            field("auto_polish_enabled", &DictationContextPayload::autoPolishEnabled),
            field("punct_engine", &DictationContextPayload::punctEngine),
            field("whisper_mode", &DictationContextPayload::whisperMode),
            field("name_hints", &DictationContextPayload::nameHints)};
    }

    QJsonObject toJson() const { return json::encode(*this); }
    // Compact JSON text, as the multipart upload sends it.
    QByteArray toJsonText() const;
};

} // namespace murmela
