#pragma once

#include <tuple>

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "base/JsonCodec.h"

namespace murmela {

// The context of one dictation as the cloud service receives it (also reused by the voice
// library): every member is always written, absent information as an empty text or list,
// "unknown"/"Unknown" or false. The other defaults are the configuration's.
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
        bool operator==(const AppInfo &) const = default;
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
        bool operator==(const Textbox &) const = default;
    };

    AppInfo app;
    Textbox textbox;
    QStringList dictionary;
    QString style = QStringLiteral("formal");
    QString autoCleanupLevel = QStringLiteral("standard");
    bool autoPolishEnabled = true;
    QString punctEngine = QStringLiteral("rules_pause");
    bool whisperMode = false;
    QStringList nameHints;
    // What capture rules match on: the window's desktop-file id, else `app.bundleId`. Not sent.
    QString captureAppId;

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

    bool operator==(const DictationContextPayload &) const = default;

    QJsonObject toJson() const { return json::encode(*this); }
    // Compact JSON text, as the multipart upload sends it.
    QByteArray toJsonText() const;
};

} // namespace murmela
