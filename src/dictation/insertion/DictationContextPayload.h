#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace murmela {

// The context of one dictation sent with the audio to the cloud engine (and reused by the voice
// library). Encoded only; every key is always present and no value is null.
struct DictationContextPayload
{
    struct AppInfo
    {
        QString bundleId = QStringLiteral("unknown");
        QString name = QStringLiteral("Unknown");
        QString category = QStringLiteral("other");

        bool operator==(const AppInfo &) const = default;
    };

    struct Textbox
    {
        QString before;
        QString selected;
        QString after;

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

    bool operator==(const DictationContextPayload &) const = default;

    QJsonObject toJson() const;
};

} // namespace murmela
