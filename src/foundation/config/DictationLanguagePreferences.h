#pragma once

#include <tuple>

#include <QString>
#include <QStringList>

#include "base/JsonCodec.h"

namespace murmela {

// Whether the spoken language is detected and which language codes are expected, most
// preferred first, stored as entered. Both keys are required when decoding.
struct DictationLanguagePreferences
{
    bool autoDetect = true;
    QStringList languages {QStringLiteral("ru"), QStringLiteral("en")};

    bool operator==(const DictationLanguagePreferences &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using D = DictationLanguagePreferences;
        return std::tuple {field("autoDetect", &D::autoDetect), field("languages", &D::languages)};
    }
};

} // namespace murmela
