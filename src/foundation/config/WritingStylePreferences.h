#pragma once

#include <tuple>

#include <QJsonObject>
#include <QMap>
#include <QString>

#include "base/JsonCodec.h"
#include "base/RawValues.h"

namespace murmela {

enum class WritingStyleTone { Formal, Casual, VeryCasual, Excited };
MURMELA_RAW_VALUES(WritingStyleTone, {WritingStyleTone::Formal, "formal"}, {WritingStyleTone::Casual, "casual"},
    {WritingStyleTone::VeryCasual, "very_casual"}, {WritingStyleTone::Excited, "excited"})

// The four settings rows of writing styles (not the context's application category, which also
// knows "code").
enum class WritingStyleCategory { Personal, Work, Email, Other };
MURMELA_RAW_VALUES(WritingStyleCategory, {WritingStyleCategory::Personal, "personal"},
    {WritingStyleCategory::Work, "work"}, {WritingStyleCategory::Email, "email"},
    {WritingStyleCategory::Other, "other"})

// The writing tone per application category. All four keys are required when decoding.
struct WritingStylePreferences
{
    WritingStyleTone personal = WritingStyleTone::Casual;
    WritingStyleTone work = WritingStyleTone::Formal;
    WritingStyleTone email = WritingStyleTone::Formal;
    WritingStyleTone other = WritingStyleTone::Formal;

    bool operator==(const WritingStylePreferences &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using W = WritingStylePreferences;
        return std::tuple {field("personal", &W::personal), field("work", &W::work), field("email", &W::email),
            field("other", &W::other)};
    }

    // The context's style for an application category, compared exactly: "code" stays "code";
    // "email", "personal" or "chat", "work" give that row's tone; anything else the other row's.
    QString styleKey(const QString &appCategory) const;
    // The four tones under "style_personal", "style_work", "style_email" and "style_other".
    QMap<QString, QString> remotePayload() const;
    // The record the account service sent back in that form; a missing or unknown tone takes
    // its row's default.
    static WritingStylePreferences fromRemotePayload(const QJsonObject &payload);
};

} // namespace murmela
