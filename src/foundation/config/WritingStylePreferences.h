#pragma once

#include <tuple>

#include "base/JsonCodec.h"
#include "base/RawValues.h"

namespace murmela {

enum class WritingStyleTone { Formal, Casual, VeryCasual, Excited };
MURMELA_RAW_VALUES(WritingStyleTone, {WritingStyleTone::Formal, "formal"}, {WritingStyleTone::Casual, "casual"},
    {WritingStyleTone::VeryCasual, "very_casual"}, {WritingStyleTone::Excited, "excited"})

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
};

} // namespace murmela
